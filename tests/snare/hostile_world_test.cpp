// The rope and the arm in a world that turns against them: the game's pool giving the
// snared car's slot to another car, positions that are no longer numbers, coefficients at
// the float limit, a negative deploy speed.
#include <cmath>
#include <limits>

#include "snare_scene.h"

using namespace snare_test;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatMax = 3.4e38f;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every vertex and every force the library handed the host is a number.
void ExpectAllFinite(const Scene& s) {
    for (const host::Im3DBatch& b : s.g.batches)
        for (const host::ImVertex& v : b.vertices) {
            EXPECT_TRUE(Finite(v.pos) && Finite(v.normal));
            EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
        }
    for (const host::MoveForce& f : s.g.forces) EXPECT_TRUE(Finite(f.force));
}

// A car 12 m ahead, heading the same way, held by the rope.
Vehicle* SnaredCarAhead(Scene& s, Vehicle* police) {
    VehicleSpec spec;
    spec.pos = {0.0f, 12.0f, 0.0f};
    spec.speed = {0.0f, 0.8f, 0.0f};
    Vehicle* suspect = s.g.AddVehicle(spec);
    s.SetSnared(police, suspect, 3);
    return suspect;
}

}  // namespace

// The game frees the snared car and spawns another into its slot before the next frame:
// the same address, a used slot, but another car. Its flag byte's use count tells.
TEST(HostileWorld, ACarTakingTheSnaredCarsSlotIsLetGo) {
    enum How { kSnaredBySearch, kSnaredByTheHost };
    for (How how : {kSnaredBySearch, kSnaredByTheHost}) {
        SCOPED_TRACE(how == kSnaredBySearch ? "snared by the search" : "snare written by the host");
        Scene s;
        Vehicle* police = s.DrivePoliceCar(true);
        Vehicle* suspect = nullptr;
        if (how == kSnaredBySearch) {
            VehicleSpec ahead;
            ahead.pos = {-0.1f, 4.6f, 0.0f};
            suspect = s.g.AddVehicle(ahead);
            s.SetArmed(1.0f);
            s.g.Frame();
        } else {
            suspect = SnaredCarAhead(s, police);
            s.g.Frame();
        }
        ASSERT_EQ(s.State(), kSnared);
        ASSERT_EQ(s.SuspectVeh(), suspect);

        const int slot = s.g.SlotOf(suspect);
        const int8_t usedBefore = s.g.SlotFlags(slot);
        s.g.RemoveVehicle(suspect);
        VehicleSpec newcomer;
        newcomer.pos = {0.0f, 9.0f, 0.0f};
        Vehicle* other = s.g.AddVehicleAt(slot, newcomer);
        ASSERT_EQ(other, suspect);  // the same address
        ASSERT_EQ(s.g.SlotFlags(slot), int8_t(usedBefore + 1));
        s.g.bursts.clear();
        s.g.forces.clear();
        s.g.Frame();

        EXPECT_EQ(s.State(), kStowed);
        EXPECT_EQ(s.SuspectVeh(), nullptr);
        EXPECT_EQ(s.PoliceVeh(), police);
        EXPECT_TRUE(s.g.forces.empty());
        EXPECT_TRUE(s.g.bursts.empty());
        EXPECT_EQ(other->wheelStatus[3], 0);  // its tyre not burst
        EXPECT_EQ(other->brakePedal, 0.0f);   // nor its wheels locked
        EXPECT_EQ(other->rearWheelA, 0.0f);
        s.g.ClearDrawRecords();
        s.g.RenderEffects();
        EXPECT_TRUE(s.g.batches.empty());  // no rope to it either
    }
}

// The snared car (or the carrier) thrown to infinity or to no number at all.
TEST(HostileWorld, ALengthThatIsNoNumberSnapsTheRopeAndNothingOfItIsDrawn) {
    struct Case {
        const char* what;
        bool moveCarrier;
        Vec3 pos;
    } cases[] = {
        {"snared car at NaN", false, {kNaN, 12.0f, 0.0f}},
        {"snared car at infinity", false, {0.0f, kInf, 0.0f}},
        {"snared car at minus infinity", false, {0.0f, 0.0f, -kInf}},
        {"carrier at NaN", true, {0.0f, kNaN, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        Vehicle* police = s.DrivePoliceCar(true);
        Vehicle* suspect = SnaredCarAhead(s, police);
        s.g.Frame();
        ASSERT_EQ(s.State(), kSnared);

        s.g.SetPosition(c.moveCarrier ? police : suspect, c.pos);
        s.g.ClearDrawRecords();
        s.g.forces.clear();
        s.g.Frame();
        EXPECT_EQ(s.State(), kStowed);
        EXPECT_TRUE(s.Logged("Korvex: TETHER SNAPPED! Distance exceeded 45.0m"));
        EXPECT_TRUE(s.g.forces.empty());
        ExpectAllFinite(s);

        // Drawn while still snared, the rope is left out rather than drawn from NaNs.
        s.SetSnared(police, suspect, 3);
        s.g.ClearDrawRecords();
        s.g.RenderEffects();
        EXPECT_TRUE(s.g.batches.empty());
    }
}

// Coefficients from the ini at the float limit: the force is no longer a number.
TEST(HostileWorld, AForceThatIsNotFiniteIsNeverAppliedAndSnapsTheRope) {
    struct Case {
        const char* what;
        float spring, damping;
        Vec3 suspectSpeed;
    } cases[] = {
        {"both at 3.4e38, cars closing", kFloatMax, kFloatMax, {0.0f, -0.8f, 0.0f}},
        {"both at 3.4e38, cars parting", kFloatMax, kFloatMax, {0.0f, 0.8f, 0.0f}},
        {"spring at 3.4e38", kFloatMax, 15.0f, {0.0f, 0.0f, 0.0f}},
        {"damping at infinity", 65.0f, kInf, {0.0f, 0.8f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        Vehicle* police = s.DrivePoliceCar(true);
        Vehicle* suspect = SnaredCarAhead(s, police);
        suspect->moveSpeed = c.suspectSpeed;
        s.K<float>("m_fSpringStrength") = c.spring;
        s.K<float>("m_fDampingStrength") = c.damping;
        s.g.Frame();

        EXPECT_TRUE(s.g.forces.empty());
        EXPECT_EQ(s.State(), kStowed);
        EXPECT_TRUE(s.Logged("Korvex: TETHER SNAPPED! Distance exceeded 45.0m"));
        EXPECT_TRUE(Finite(suspect->moveSpeed));
        EXPECT_TRUE(Finite(police->moveSpeed));
        for (int i = 0; i < 5; ++i) s.g.Frame();
        EXPECT_TRUE(Finite(s.g.Position(suspect)));
        EXPECT_TRUE(Finite(s.g.Position(police)));
    }
}

// A negative deploy speed from the ini: the arm's progress stays within 0 to 1.
TEST(HostileWorld, ANegativeDeploySpeedKeepsTheArmWithinItsTravel) {
    struct Case {
        float speed;
        int state;
        float start;
    } cases[] = {
        {-1.0f, kActive, 0.0f},   {-1.0f, kActive, 0.5f},  {-1.0f, kStowed, 1.0f},
        {-kFloatMax, kActive, 0.0f}, {-kFloatMax, kStowed, 0.7f}, {kNaN, kActive, 0.2f},
        {kNaN, kStowed, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " state " << c.state << " from " << c.start);
        Scene s;
        s.DrivePoliceCar(true);
        s.K<float>("m_fDeploySpeed") = c.speed;
        s.State() = c.state;
        s.Progress() = c.start;
        for (int i = 0; i < 20; ++i) {
            s.g.Frame();
            const float p = s.Progress();
            ASSERT_TRUE(p >= 0.0f && p <= 1.0f) << "frame " << i << ": " << p;
        }
    }
}
