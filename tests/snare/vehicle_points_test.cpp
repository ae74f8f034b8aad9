// Which vehicle may carry the device, and where its contact point and the rear wheels are.
#include <cmath>

#include "snare_scene.h"

using namespace snare_test;

namespace {

using PointFn = Vec3 (*)(Vehicle*);
using WheelFn = Vec3 (*)(Vehicle*, int);
using EligibleFn = bool (*)(Vehicle*);

// The mangled name encodes the parameter types but not the return type. A new parameter changes
// the string to look up, while a changed return type still resolves, so PointFn has to be kept in
// step by hand.
PointFn BumperPos(Scene& s) {
    return reinterpret_cast<PointFn>(s.h.Symbol("_ZN12KorvexSystem17GetBumperWorldPosEP8CVehicle"));
}
WheelFn WheelPos(Scene& s) {
    // The trailing "i" in the symbol is the int wheel index that WheelFn passes second.
    return reinterpret_cast<WheelFn>(
        s.h.Symbol("_ZN12KorvexSystem23GetSuspectWheelWorldPosEP8CVehiclei"));
}
EligibleFn IsPolice(Scene& s) {
    return reinterpret_cast<EligibleFn>(s.h.Symbol("_ZN12KorvexSystem15IsPoliceVehicleEP8CVehicle"));
}

}  // namespace

// Seen the way the game sees it: the vehicle the player sits in becomes the carrier only
// when it is eligible.
TEST(VehiclePoints, EligibilityDecidesTheCarrier) {
    // The models sit on both sides of the limits: 596 and 599 pass while 595 and 600 do not, and
    // 427 passes while 428 does not. The flag alone makes 595 and 400 eligible.
    struct Case {
        bool policeOnly;
        uint16_t model;
        bool flag;
        bool eligible;
    } cases[] = {
        {false, 400, false, true}, {false, 600, false, true},  // any vehicle with the setting off
        {true, 427, false, true},  {true, 490, false, true},  {true, 528, false, true},
        {true, 596, false, true},  {true, 599, false, true},  {true, 600, false, false},
        {true, 595, false, false}, {true, 595, true, true},   {true, 400, true, true},
        {true, 428, false, false},
    };
    for (const Case& c : cases) {
        // A fresh scene per case, so no carrier is left over from the case before.
        Scene s;
        s.K<bool>("m_bPoliceOnly") = c.policeOnly;
        VehicleSpec spec;
        spec.model = c.model;
        spec.policeFlag = c.flag;
        Vehicle* v = s.g.AddVehicle(spec);
        s.g.SeatPlayer(v);
        s.g.Frame();
        EXPECT_EQ(s.PoliceVeh(), c.eligible ? v : nullptr) << c.model << " flag " << c.flag;
        // The direct call shows whether a failure lies in the eligibility rule or in how the frame
        // picks the carrier.
        EXPECT_EQ(IsPolice(s)(v), c.eligible) << c.model;
    }
    Scene s;
    EXPECT_FALSE(IsPolice(s)(nullptr));
}

TEST(VehiclePoints, ContactPointFollowsBoxOffsetsAndHeading) {
    Scene s;
    // Three different sizes and mixed signs, so swapped axes or a lost sign move the point.
    const Vec3 offset{0.3f, -0.4f, 0.25f};
    s.K<float>("m_fBumperOffsetX") = offset.x;
    s.K<float>("m_fBumperOffsetY") = offset.y;
    s.K<float>("m_fBumperOffsetZ") = offset.z;
    VehicleSpec spec;
    spec.pos = {10.0f, -3.0f, 1.5f};
    spec.heading = 0.7f;
    // The box reaches 2.9 back but only 2.6 forward, so taking the wrong end shows.
    spec.col = ColModel{{-1.1f, -2.9f, -0.7f}, {1.1f, 2.6f, 0.9f}};
    Vehicle* v = s.g.AddVehicle(spec);
    ExpectNear(BumperPos(s)(v), ExpectedContact(s.g, v, offset), 1e-5f, "with box");

    spec.hasColModel = false;
    Vehicle* bare = s.g.AddVehicle(spec);
    ExpectNear(BumperPos(s)(bare), ExpectedContact(s.g, bare, offset), 1e-5f, "no box");
    // The same point written out: O + 0.3 R + (2.45 - 0.4) F + (-0.1 + 0.25) U.
    const host::Matrix& m = *bare->matrix;
    // This sum does not go through ExpectedContact, so an error in that helper cannot hide one in
    // the code.
    const Vec3 want = Add(Add(Add(m.pos, Scale(m.right, 0.3f)), Scale(m.forward, 2.05f)),
                          Scale(m.up, 0.15f));
    ExpectNear(BumperPos(s)(bare), want, 1e-5f, "no box, written out");

    // The offsets are still set here, yet the result must equal the placement position exactly.
    spec.hasMatrix = false;
    Vehicle* loose = s.g.AddVehicle(spec);
    ExpectNear(BumperPos(s)(loose), loose->placementPos, 0.0f, "no matrix");
    ExpectNear(BumperPos(s)(nullptr), {0, 0, 0}, 0.0f, "null");
}

TEST(VehiclePoints, RearWheelPoints) {
    Scene s;
    VehicleSpec spec;
    spec.pos = {-4.0f, 8.0f, 0.5f};
    spec.heading = -1.2f;
    Vehicle* v = s.g.AddVehicle(spec);
    for (int wheel : {0, 1, 2, 3, 7}) {
        // Wheel 1 is the left one; every other index means the right one.
        ExpectNear(WheelPos(s)(v, wheel), ExpectedWheel(s.g, v, wheel == 1 ? 1 : 3), 1e-5f,
                   "wheel");
    }
    // Without a box, wheel 1 is expected 0.85 left, 1.6 behind and 0.2 below the matrix position.
    spec.hasColModel = false;
    Vehicle* bare = s.g.AddVehicle(spec);
    const host::Matrix& m = *bare->matrix;
    const Vec3 want = Add(Add(Add(m.pos, Scale(m.right, -0.85f)), Scale(m.forward, -1.6f)),
                          Scale(m.up, -0.2f));
    ExpectNear(WheelPos(s)(bare, 1), want, 1e-5f, "no box, wheel 1");

    spec.hasMatrix = false;
    Vehicle* loose = s.g.AddVehicle(spec);
    ExpectNear(WheelPos(s)(loose, 3), loose->placementPos, 0.0f, "no matrix");
    ExpectNear(WheelPos(s)(nullptr, 1), {0, 0, 0}, 0.0f, "null");
}
