// Snare acquisition through the host: which wheel of which vehicle the lowered arm takes.
#include <cmath>
#include <cstdio>

#include "snare_scene.h"

using namespace snare_test;

namespace {

// A vehicle without a matrix sits at its placement position, and so do its wheel points:
// distances from the exact contact point (0, 2.45, -0.1) come out exact.
Vehicle* PointVehicle(Scene& s, Vec3 pos, uint32_t kind = 0) {
    VehicleSpec spec;
    spec.pos = pos;
    spec.hasMatrix = false;
    spec.kind = kind;
    return s.g.AddVehicle(spec);
}

// A car facing +Y straight ahead of the police car: its rear wheels are 0.90 m from the
// contact point, both the same distance.
Vehicle* CarAhead(Scene& s, float x = 0.0f, int slot = -1) {
    VehicleSpec spec;
    spec.pos = {x, 4.6f, 0.0f};
    return slot < 0 ? s.g.AddVehicle(spec) : s.g.AddVehicleAt(slot, spec);
}

std::string SnareLine(int wheel, float dist) {
    char text[96];
    std::snprintf(text, sizeof text, "Korvex: SNARED TARGET VEHICLE! (Wheel: %d, Dist: %.2fm)",
                  wheel, dist);
    return text;
}

}  // namespace

TEST(SnareSearch, ArmMustBeHalfLowered) {
    struct Case {
        float progress;
        bool attached;
        bool snared;
    } cases[] = {{0.49f, true, false}, {0.5f, true, true}, {1.0f, false, false}};
    for (const Case& c : cases) {
        Scene s;
        s.DrivePoliceCar(true);
        Vehicle* car = CarAhead(s);
        s.K<bool>("m_bBumperAttached") = c.attached;
        s.SetArmed(c.progress);
        s.g.Frame();
        EXPECT_EQ(s.State(), c.snared ? kSnared : kActive) << c.progress;
        EXPECT_EQ(s.SuspectVeh(), c.snared ? car : nullptr) << c.progress;
    }
}

TEST(SnareSearch, SnaresClosestRearWheelAndLogsIt) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar(true);
    Vehicle* car = CarAhead(s, -0.1f);  // shifted left: its right wheel (3) is nearer
    s.SetArmed(1.0f);
    s.g.Frame();
    ASSERT_EQ(s.State(), kSnared);
    EXPECT_EQ(s.PoliceVeh(), police);
    EXPECT_EQ(s.SuspectVeh(), car);
    EXPECT_EQ(s.Wheel(), 3);
    const float d = Length(Sub(ExpectedWheel(s.g, car, 3), ExpectedContact(s.g, police)));
    EXPECT_TRUE(s.Logged(SnareLine(3, d))) << SnareLine(3, d);
}

TEST(SnareSearch, CentreRangeIsInclusive) {
    // Snare radius far larger than the centre range: only the 4.5 m rule decides. The
    // centre 4.5 m ahead along x, with a z a hair off the contact point's making the
    // squared distance one float past 20.25 (its root still rounds to 4.5: snared) or two
    // (the root rounds past 4.5: not).
    const float step = std::nextafter(20.25f, 30.0f) - 20.25f;
    struct Case {
        float x, dz;
        int stepsPast2025;  // of the squared distance, -1: not checked
        bool snared;
    } cases[] = {
        {4.5f, 0.0f, 0, true},
        {std::nextafter(4.5f, 5.0f), 0.0f, -1, false},
        {4.5f, 0.0013810679f, 1, true},
        {4.5f, 0.001953125f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " dz " << c.dz);
        Scene s;
        s.DrivePoliceCar();
        s.K<float>("m_fSnareRadius") = 10.0f;
        const Vec3 centre{c.x, 2.45f, -0.1f + c.dz};
        const Vec3 d = Sub(centre, {0.0f, 2.45f, -0.1f});
        if (c.stepsPast2025 >= 0) {
            ASSERT_EQ(Dot(d, d), 20.25f + c.stepsPast2025 * step);
        }
        ASSERT_EQ(Length(d) <= 4.5f, c.snared);
        PointVehicle(s, centre);
        s.SetArmed(1.0f);
        s.g.Frame();
        EXPECT_EQ(s.State(), c.snared ? kSnared : kActive);
        if (c.snared) {
            EXPECT_TRUE(s.Logged(SnareLine(3, Length(d))));
        }
    }
}

TEST(SnareSearch, MustHeadTheSameWay) {
    // Forward dot products 1, cos 72 = 0.309, cos 73 = 0.292 and -1 (head-on); then a car
    // whose forward row gives a dot product of exactly 0.3 (snared) and the float below it.
    struct Case {
        float degrees;
        bool snared;
        float forwardY = 0;  // when set, the car's forward row is (sqrt(1 - y^2), y, 0)
    } cases[] = {{0, true},  {72, true}, {-72, true}, {73, false}, {180, false},
                 {0, true, 0.3f}, {0, false, nextafterf(0.3f, 0.0f)}};
    for (const Case& c : cases) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar(true);
        s.K<float>("m_fSnareRadius") = 4.0f;  // every wheel of the car is in reach
        VehicleSpec spec;
        spec.pos = {0.0f, 5.0f, 0.0f};
        spec.heading = c.degrees * 3.14159265f / 180.0f;
        Vehicle* car = s.g.AddVehicle(spec);
        if (c.forwardY != 0) {
            car->matrix->forward = {sqrtf(1.0f - c.forwardY * c.forwardY), c.forwardY, 0.0f};
            ASSERT_EQ(Dot(s.g.Forward(police), s.g.Forward(car)), c.forwardY);
        }
        ASSERT_EQ(Dot(s.g.Forward(police), s.g.Forward(car)) >= 0.3f, c.snared) << c.degrees;
        s.SetArmed(1.0f);
        s.g.Frame();
        EXPECT_EQ(s.State(), c.snared ? kSnared : kActive) << c.degrees;
    }
}

TEST(SnareSearch, SkipsUnusableVehicles) {
    struct Case {
        const char* what;
        uint8_t status;
        float health;
    } cases[] = {{"status bit 5", 0x20, 1000.0f}, {"health 0", 0, 0.0f}, {"health -1", 0, -1.0f}};
    for (const Case& c : cases) {
        Scene s;
        s.DrivePoliceCar(true);
        Vehicle* car = CarAhead(s);
        car->statusFlags |= c.status;
        car->health = c.health;
        s.SetArmed(1.0f);
        s.g.Frame();
        EXPECT_EQ(s.State(), kActive) << c.what;
    }
}

TEST(SnareSearch, KindsDecideSnareAndTyreBurst) {
    struct Case {
        uint32_t kind;
        bool snared;
        bool burst;
    } cases[] = {
        {0, true, true},    {1, true, false},   {2, true, false},  {3, false, false},
        {4, false, false},  {5, false, false},  {6, true, false},  {9, false, false},
        {10, false, false}, {11, true, false},
        {0x103, true, false},       // low byte 3: the whole word counts
        {0xFFFFFFFDu, true, false},  // -3 as a signed word: still not kind 3
    };
    for (const Case& c : cases) {
        Scene s;
        s.DrivePoliceCar(true);
        Vehicle* car = CarAhead(s);
        car->kind = c.kind;
        s.SetArmed(1.0f);
        s.g.Frame();
        EXPECT_EQ(s.State(), c.snared ? kSnared : kActive) << c.kind;
        ASSERT_EQ(s.g.bursts.size(), c.burst ? 1u : 0u) << c.kind;
        if (!c.snared) continue;
        EXPECT_EQ(car->wheelStatus[s.Wheel()], c.burst ? 1 : 0) << c.kind;
    }
}

TEST(SnareSearch, TyreStatusIsWrittenBeforeTheBurstCall) {
    Scene s;
    s.DrivePoliceCar(true);
    Vehicle* car = CarAhead(s, 0.1f);  // shifted right: wheel 1 is nearer
    s.SetArmed(1.0f);
    s.g.Frame();
    ASSERT_EQ(s.Wheel(), 1);
    ASSERT_EQ(s.g.bursts.size(), 1u);
    EXPECT_EQ(s.g.bursts[0].vehicle, car);
    EXPECT_EQ(s.g.bursts[0].wheel, 1);
    EXPECT_TRUE(s.g.bursts[0].flag);
    EXPECT_EQ(s.g.bursts[0].statusAtCall, 1);
}

TEST(SnareSearch, NoBurstWhenTheSettingIsOff) {
    Scene s;
    s.DrivePoliceCar(true);
    Vehicle* car = CarAhead(s);
    s.K<bool>("m_bBurstTyre") = false;
    s.SetArmed(1.0f);
    s.g.Frame();
    ASSERT_EQ(s.State(), kSnared);
    EXPECT_TRUE(s.g.bursts.empty());
    EXPECT_EQ(car->wheelStatus[s.Wheel()], 0);
}

TEST(SnareSearch, TieBreaks) {
    // One car centred: both wheels equally far, wheel 3 wins.
    {
        Scene s;
        s.DrivePoliceCar(true);
        CarAhead(s);
        s.SetArmed(1.0f);
        s.g.Frame();
        ASSERT_EQ(s.State(), kSnared);
        EXPECT_EQ(s.Wheel(), 3);
    }
    // Two mirrored cars, equally near (the right one by wheel 1, the left by wheel 3):
    // the lower pool slot wins, whichever side it is on.
    for (bool rightFirst : {true, false}) {
        Scene s;
        s.DrivePoliceCar(true);
        Vehicle* right = CarAhead(s, 0.4f, rightFirst ? 3 : 5);
        Vehicle* left = CarAhead(s, -0.4f, rightFirst ? 5 : 3);
        s.SetArmed(1.0f);
        s.g.Frame();
        ASSERT_EQ(s.State(), kSnared);
        EXPECT_EQ(s.SuspectVeh(), rightFirst ? right : left);
        EXPECT_EQ(s.Wheel(), rightFirst ? 1 : 3);
    }
}

TEST(SnareSearch, WheelExactlyAtTheRadiusIsNotSnared) {
    const float radius = 1.25f;
    for (float x : {radius, std::nextafter(radius, 0.0f)}) {
        Scene s;
        s.DrivePoliceCar();
        PointVehicle(s, {x, 2.45f, -0.1f});
        s.SetArmed(1.0f);
        s.g.Frame();
        EXPECT_EQ(s.State(), x < radius ? kSnared : kActive) << x;
    }
}

TEST(SnareSearch, NeedsThePlayerAtTheWheelOfTheCarrier) {
    Scene s;
    s.DrivePoliceCar(true);
    CarAhead(s);
    s.g.PlayerOnFoot({0, -5, 0});
    s.SetArmed(1.0f);
    s.g.Frame();
    EXPECT_EQ(s.State(), kActive);
    EXPECT_EQ(s.Progress(), 1.0f);
}

TEST(SnareSearch, MissingPoolSnaresNothing) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar(true);
    CarAhead(s);
    s.SetArmed(1.0f);
    s.g.SetPoolMissing(true);
    s.g.Frame();
    EXPECT_EQ(s.State(), kActive);
    // Without a pool the carrier check loses the car, and the player's seat gives it back.
    EXPECT_EQ(s.PoliceVeh(), police);
}
