// The per-frame update through the host: frame time, arm, carrier, rope forces, snap,
// wheel lock and the ways a snare ends.
#include <cmath>
#include <cstring>
#include <vector>

#include "snare_scene.h"

using namespace snare_test;

namespace {

const char* const kSnapPrefix = "Korvex: TETHER SNAPPED!";

// A snared vehicle without a matrix: the rope runs from (0, 2.45, -0.1) to its placement
// position, so a rope length of exactly x is possible.
Vehicle* SnaredPoint(Scene& s, Vehicle* police, float x, uint32_t kind = 0) {
    VehicleSpec spec;
    spec.pos = {x, 2.45f, -0.1f};
    spec.hasMatrix = false;
    spec.kind = kind;
    Vehicle* v = s.g.AddVehicle(spec);
    s.SetSnared(police, v, 3);
    return v;
}

// Log lines other than the asset searches: these scenes have no model (searched for again
// each frame) and no button image (searched for on the first HUD draw).
size_t LinesBesidesModelSearch(const Scene& s) {
    size_t n = 0;
    for (const std::string& line : s.h.LogTexts())
        n += line.rfind("Korvex: korvex.glb not found in storage!", 0) != 0 &&
             line.rfind("TextureManager: Failed to load image ", 0) != 0;
    return n;
}

bool AnySnap(const Scene& s) {
    for (const std::string& line : s.h.LogTexts())
        if (line.rfind(kSnapPrefix, 0) == 0) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Frame time and arm
// ---------------------------------------------------------------------------------------
TEST(Tether, FrameTimeOutOfRangeBecomesOneThirtieth) {
    const float fallback = 1.0f / 30.0f;
    // The game's step is in fiftieths of a second; this one divides to exactly 0.0001f.
    const float kStepOfShortest = 0.0001f * 50.0f;
    struct Case {
        float step;
        float dt;
    } cases[] = {
        {0.0f, fallback},   {-2.0f, fallback},  {0.004f, fallback},  // at most 0.0001 s
        {0.006f, 0.00012f}, {2.5f, 0.05f},      {25.0f, 0.5f},       // accepted, 0.5 included
        {25.5f, fallback},  {500.0f, fallback},
        {kStepOfShortest, fallback},                           // exactly 0.0001 s: refused
        {nextafterf(kStepOfShortest, 1.0f), 0.000100000005f},  // the next step up: accepted
    };
    for (const Case& c : cases) {
        Scene s;
        s.g.PlayerOnFoot({0, 0, 0});
        s.State() = kActive;
        s.K<float>("m_fDeploySpeed") = 1.0f;
        s.g.SetTimeStep(c.step);
        s.g.Frame();
        EXPECT_NEAR(s.Progress(), c.dt, 1e-6f) << c.step;
    }
}

TEST(Tether, ArmTravelsInTenFramesOfStepZero) {
    Scene s;
    s.g.PlayerOnFoot({0, 0, 0});
    s.g.SetTimeStep(0.0f);
    s.State() = kActive;
    for (int i = 1; i <= 9; ++i) {
        s.g.Frame();
        EXPECT_NEAR(s.Progress(), 0.1f * i, 1e-5f) << i;
    }
    s.g.Frame();
    EXPECT_EQ(s.Progress(), 1.0f);
    s.State() = kStowed;  // folds back the same way and stops at 0
    for (int i = 0; i < 12; ++i) s.g.Frame();
    EXPECT_EQ(s.Progress(), 0.0f);
    EXPECT_TRUE(s.V<bool>("g_bPoseApplied"));
}

TEST(Tether, SnaredWithTheArmFoldedLowersItWhileTheRopeWorks) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar();
    SnaredPoint(s, police, 10.0f);
    s.Progress() = 0.0f;
    s.g.Frame();
    EXPECT_EQ(s.State(), kSnared);
    EXPECT_NEAR(s.Progress(), 3.0f * (1.0f / 30.0f), 1e-6f);
    EXPECT_EQ(s.g.forces.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Rope forces
// ---------------------------------------------------------------------------------------
// Worked by hand from the scene: the police car's contact point (0, 2.55, -0.45), the
// suspect's left rear wheel (-0.55, ahead - 1.75, -0.45), rest length 4, spring 65, masses
// 1500 and 1200 (speed += force / mass), then the 35 % cut of a separating speed and the
// 0.965 drag on the suspect's x and y.
TEST(Tether, SpringDamperPullsBothVehicles) {
    struct Case {
        const char* what;
        float ahead;    // suspect centre ahead of the police car
        Vec3 vc0, vs0;  // speeds before the frame
        float damping;
        float force;    // rope force, 0 .. 280
        Vec3 onSuspect, onCarrier;
        Vec3 vs, vc;    // speeds after the frame
    } cases[] = {
        // d = 4.73207, separating at 0.292155
        {"separating", 9.0f, {0, 0.6f, 0}, {0.05f, 0.9f, 0.02f}, 15.0f, 51.967f,
         {6.04003f, -51.6148f, 0}, {-2.11401f, 18.0652f, 0},
         {0.0645761f, 0.728986f, 0.02f}, {-0.00140934f, 0.612043f, 0}},
        // d = 11.7129: spring alone is well past the cap
        {"capped", 16.0f, {0, 0.6f, 0}, {0.05f, 0.9f, 0.02f}, 15.0f, 280.0f,
         {13.1479f, -279.691f, 0}, {-4.60176f, 97.8919f, 0},
         {0.0635385f, 0.543272f, 0.02f}, {-0.00306784f, 0.665261f, 0}},
        // closing at 0.695256 with damping 200: below zero, held at 0; no cut, drag only
        {"closing, clamped at 0", 9.0f, {0, 0.9f, 0}, {0, 0.2f, 0}, 200.0f, 0.0f,
         {0, 0, 0}, {0, 0, 0}, {0, 0.193f, 0}, {0, 0.9f, 0}},
        // d = 7.71962, closing at 0.199492: the spring outweighs the damper
        {"closing, spring wins", 12.0f, {0, 0.7f, 0}, {0, 0.5f, 0}, 15.0f, 238.783f,
         {17.0126f, -238.176f, 0}, {-5.9544f, 83.3616f, 0},
         {0.0136809f, 0.290967f, 0}, {-0.0039696f, 0.755574f, 0}},
    };
    for (const Case& c : cases) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar(true);
        VehicleSpec spec;
        spec.pos = {0.3f, c.ahead, 0.0f};
        spec.mass = 1200.0f;
        Vehicle* suspect = s.g.AddVehicle(spec);
        police->moveSpeed = c.vc0;
        suspect->moveSpeed = c.vs0;
        s.K<float>("m_fDampingStrength") = c.damping;
        s.SetSnared(police, suspect, 1);
        s.g.SetTimeStep(0.0f);  // the host moves nothing: the rope sees the placed positions
        s.g.Frame();

        ASSERT_EQ(s.State(), kSnared) << c.what;
        ASSERT_EQ(s.g.forces.size(), 2u) << c.what;
        const float ftol = 1e-4f * std::fmax(1.0f, c.force);
        EXPECT_EQ(s.g.forces[0].vehicle, suspect) << c.what;
        EXPECT_NEAR(Length(s.g.forces[0].force), c.force, ftol) << c.what;
        ExpectNear(s.g.forces[0].force, c.onSuspect, ftol, c.what);
        EXPECT_EQ(s.g.forces[1].vehicle, police) << c.what;
        ExpectNear(s.g.forces[1].force, c.onCarrier, ftol, c.what);
        ExpectNear(suspect->moveSpeed, c.vs, 1e-5f, c.what);
        ExpectNear(police->moveSpeed, c.vc, 1e-5f, c.what);
    }
}

// n = D / d, each component divided by the length: D * (1 / d) rounds differently for
// these rope ends, in at least one component each.
TEST(Tether, RopeDirectionIsTheRopeVectorDividedByItsLength) {
    const Vec3 ends[] = {{0.32f, 9.0f, 0.1f}, {0.41f, 9.0f, 0.1f}, {-1.7f, 8.3f, 0.6f}};
    for (const Vec3& end : ends) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        VehicleSpec spec;
        spec.pos = end;
        spec.hasMatrix = false;
        Vehicle* suspect = s.g.AddVehicle(spec);
        s.SetSnared(police, suspect, 3);
        s.g.SetTimeStep(0.0f);
        s.g.Frame();
        ASSERT_EQ(s.g.forces.size(), 2u) << end.x;

        const Vec3 delta = Sub(end, ExpectedContact(s.g, police));
        const float d = Length(delta);
        const Vec3 n{delta.x / d, delta.y / d, delta.z / d};
        const Vec3 byInverse = Scale(delta, 1.0f / d);
        ASSERT_TRUE(n.x != byInverse.x || n.y != byInverse.y || n.z != byInverse.z) << end.x;
        // Nothing moves: s = 0 and F is the spring alone, well under the cap.
        const float force = s.K<float>("m_fDampingStrength") * 0.0f +
                            s.K<float>("m_fSpringStrength") * (d - s.K<float>("m_fRestLength"));
        ASSERT_LT(force, 280.0f);
        const Vec3 onSuspect = s.g.forces[0].force, onCarrier = s.g.forces[1].force;
        EXPECT_EQ(onSuspect.x, n.x * -force) << end.x;
        EXPECT_EQ(onSuspect.y, n.y * -force) << end.x;
        EXPECT_EQ(onSuspect.z, n.z * -force) << end.x;
        EXPECT_EQ(onCarrier.x, n.x * (0.35f * force)) << end.x;
        EXPECT_EQ(onCarrier.y, n.y * (0.35f * force)) << end.x;
        EXPECT_EQ(onCarrier.z, n.z * (0.35f * force)) << end.x;
    }
}

TEST(Tether, NoPullAtOrBelowTheRestLength) {
    struct Case {
        float length;
        bool pulls;
    } cases[] = {{3.0f, false}, {4.0f, false}, {4.001f, true}};
    for (const Case& c : cases) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        Vehicle* suspect = SnaredPoint(s, police, c.length);
        suspect->moveSpeed = {0.2f, 0.0f, 0.1f};  // moving away, but the host does not move
        s.g.SetTimeStep(0.0f);                     // it during a zero step
        s.g.Frame();
        ASSERT_EQ(s.State(), kSnared) << c.length;
        EXPECT_EQ(s.g.forces.size(), c.pulls ? 2u : 0u) << c.length;
        if (c.pulls) continue;
        // No force and no speed cut; the drag acts anyway, the wheel lock too.
        EXPECT_FLOAT_EQ(suspect->moveSpeed.x, 0.2f * 0.965f) << c.length;
        EXPECT_FLOAT_EQ(suspect->moveSpeed.z, 0.1f) << c.length;
        EXPECT_EQ(suspect->brakePedal, 1.0f) << c.length;
    }
}

// ---------------------------------------------------------------------------------------
// Snap
// ---------------------------------------------------------------------------------------
TEST(Tether, SnapsOnlyBeyondTheBreakLength) {
    struct Case {
        float limit;
        float length;
        bool snaps;
        const char* line;
    } cases[] = {
        {45.0f, 45.0f, false, nullptr},
        {45.0f, std::nextafter(45.0f, 46.0f), true, "Korvex: TETHER SNAPPED! Distance exceeded 45.0m"},
        // The line shows the limit, not the measured 37.56 m.
        {37.5f, 37.56f, true, "Korvex: TETHER SNAPPED! Distance exceeded 37.5m"},
    };
    for (const Case& c : cases) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        s.K<float>("m_fMaxBreakLength") = c.limit;
        SnaredPoint(s, police, c.length);
        s.g.Frame();
        if (!c.snaps) {
            EXPECT_EQ(s.State(), kSnared) << c.length;
            EXPECT_FALSE(AnySnap(s)) << c.length;
            continue;
        }
        EXPECT_EQ(s.State(), kStowed) << c.length;
        EXPECT_EQ(s.SuspectVeh(), nullptr) << c.length;
        EXPECT_EQ(s.PoliceVeh(), police) << c.length;
        EXPECT_EQ(s.Count(c.line), 1) << c.line;
        EXPECT_TRUE(s.g.forces.empty()) << c.length;
    }
}

// ---------------------------------------------------------------------------------------
// Wheel lock and drag
// ---------------------------------------------------------------------------------------
// The wheel lock acts on cars only; the pedals and the drag are left alone while the
// player drives the snared car.
TEST(Tether, WheelLockAndDrag) {
    struct Case {
        const char* what;
        uint32_t kind;
        bool lock, burst, playerInside;
        bool locked, pedalsHeld, dragged;
    } cases[] = {
        {"car", 0, true, true, false, true, true, true},
        {"car, no burst", 0, true, false, false, true, true, true},
        {"not a car", 1, true, true, false, false, false, true},
        {"lock off", 0, false, true, false, false, false, true},
        {"player in the car", 0, true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        Vehicle* suspect = SnaredPoint(s, police, 3.0f, c.kind);
        if (c.playerInside) s.g.SeatPlayer(suspect);
        s.K<bool>("m_bLockRearWheel") = c.lock;
        s.K<bool>("m_bBurstTyre") = c.burst;
        suspect->gasPedal = 0.8f;
        suspect->brakePedal = 0.0f;
        suspect->rearWheelA = suspect->rearWheelB = 5.0f;
        suspect->moveSpeed = {0.4f, -0.3f, 0.2f};
        s.g.SetTimeStep(0.0f);
        s.g.Frame();
        EXPECT_EQ(s.State(), kSnared);
        EXPECT_EQ(s.PoliceVeh(), police);
        EXPECT_EQ(suspect->rearWheelA, c.locked ? 0.0f : 5.0f);
        EXPECT_EQ(suspect->rearWheelB, c.locked ? 0.0f : 5.0f);
        EXPECT_EQ(suspect->wheelStatus[3], c.locked && c.burst ? 1 : 0);
        EXPECT_EQ(suspect->gasPedal, c.pedalsHeld ? 0.0f : 0.8f);
        EXPECT_EQ(suspect->brakePedal, c.pedalsHeld ? 1.0f : 0.0f);
        // Rope of 3 m, below the rest length: the drag alone changes the speed.
        EXPECT_FLOAT_EQ(suspect->moveSpeed.x, c.dragged ? 0.4f * 0.965f : 0.4f);
        EXPECT_FLOAT_EQ(suspect->moveSpeed.y, c.dragged ? -0.3f * 0.965f : -0.3f);
        EXPECT_FLOAT_EQ(suspect->moveSpeed.z, 0.2f);
    }
}

// By hand: contact (0, 2.55, -0.45), right rear wheel (0.85, 8.25, -0.45), d = 5.76303,
// separating at 0.494532, force 122.015 on 1500 kg; the 35 % cut, but no drag.
TEST(Tether, PlayerInTheSnaredVehicleStillFeelsTheSpring) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar(true);
    VehicleSpec spec;
    spec.pos = {0.0f, 10.0f, 0.0f};
    Vehicle* suspect = s.g.AddVehicle(spec);
    suspect->moveSpeed = {0.0f, 0.5f, 0.0f};
    s.SetSnared(police, suspect, 3);
    s.g.SeatPlayer(suspect);
    s.g.SetTimeStep(0.0f);
    s.g.Frame();
    ASSERT_EQ(s.g.forces.size(), 2u);
    EXPECT_NEAR(Length(s.g.forces[0].force), 122.015f, 1e-2f);
    ExpectNear(suspect->moveSpeed, {-0.0375263f, 0.248353f, 0.0f}, 1e-5f, "suspect speed");
}

// ---------------------------------------------------------------------------------------
// How a snare ends
// ---------------------------------------------------------------------------------------
TEST(Tether, ThirdEligibleVehicleTakesOverAndDropsTheRope) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar();
    SnaredPoint(s, police, 10.0f);
    VehicleSpec spec;
    spec.pos = {-20.0f, 0.0f, 0.0f};
    Vehicle* third = s.g.AddVehicle(spec);
    s.g.SeatPlayer(third);
    const size_t lines = LinesBesidesModelSearch(s);
    s.g.Frame();
    EXPECT_EQ(s.State(), kStowed);
    EXPECT_EQ(s.SuspectVeh(), nullptr);
    EXPECT_EQ(s.PoliceVeh(), third);
    EXPECT_EQ(LinesBesidesModelSearch(s), lines);  // quietly
    EXPECT_TRUE(s.g.forces.empty());
}

TEST(Tether, IneligibleVehicleOrOnFootKeepsTheRope) {
    for (bool onFoot : {true, false}) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        Vehicle* suspect = SnaredPoint(s, police, 10.0f);
        s.K<bool>("m_bPoliceOnly") = true;
        if (onFoot) {
            s.g.PlayerOnFoot({0, -3, 0});
        } else {
            VehicleSpec spec;
            spec.pos = {-20.0f, 0.0f, 0.0f};
            spec.model = 400;
            s.g.SeatPlayer(s.g.AddVehicle(spec));
        }
        s.g.Frame();
        EXPECT_EQ(s.State(), kSnared) << onFoot;
        EXPECT_EQ(s.PoliceVeh(), police) << onFoot;
        EXPECT_EQ(s.SuspectVeh(), suspect) << onFoot;
        EXPECT_EQ(s.g.forces.size(), 2u) << onFoot;
    }
}

TEST(Tether, WreckedOrMissingVehicleEndsTheSnareQuietly) {
    enum Fault { kSuspectWrecked, kSuspectUnusable, kCarrierWrecked, kCarrierRemoved };
    for (Fault f : {kSuspectWrecked, kSuspectUnusable, kCarrierWrecked, kCarrierRemoved}) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        Vehicle* suspect = SnaredPoint(s, police, 10.0f);
        s.g.PlayerOnFoot({0, -3, 0});
        if (f == kSuspectWrecked) suspect->health = 0.0f;
        if (f == kSuspectUnusable) suspect->statusFlags |= 0x20;
        if (f == kCarrierWrecked) police->health = -5.0f;
        if (f == kCarrierRemoved) s.g.RemoveVehicle(police);
        const size_t lines = LinesBesidesModelSearch(s);
        s.g.Frame();
        EXPECT_EQ(s.State(), kStowed) << f;
        EXPECT_EQ(s.SuspectVeh(), nullptr) << f;
        const bool carrierGone = f == kCarrierWrecked || f == kCarrierRemoved;
        EXPECT_EQ(s.PoliceVeh(), carrierGone ? nullptr : police) << f;
        EXPECT_EQ(LinesBesidesModelSearch(s), lines) << f;
        EXPECT_TRUE(s.g.forces.empty()) << f;
    }
}

// The game may free the snared vehicle while the rope holds it. Its slot is then not to
// be read: the snare ends quietly and nothing more is written to that memory.
TEST(Tether, SnaredVehicleFreedByTheGameEndsTheSnare) {
    enum How { kRemoved, kSlotFreedBytesLeft };
    for (How how : {kRemoved, kSlotFreedBytesLeft}) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar(true);
        VehicleSpec spec;
        spec.pos = {0.0f, 12.0f, 0.0f};
        spec.speed = {0.0f, 0.8f, 0.0f};
        Vehicle* suspect = s.g.AddVehicle(spec);
        s.SetSnared(police, suspect, 3);
        s.g.Frame();
        ASSERT_EQ(s.State(), kSnared);
        ASSERT_EQ(s.g.forces.size(), 2u);

        const int slot = s.g.SlotOf(suspect);
        if (how == kRemoved) {
            s.g.RemoveVehicle(suspect);  // scrubbed
        } else {
            // A pool frees a slot by its flag byte; the old bytes still look like a car.
            s.g.PoolObject()->flags[slot] = static_cast<int8_t>(0x80);
        }
        std::vector<uint8_t> before(sizeof(Vehicle));
        std::memcpy(before.data(), suspect, sizeof(Vehicle));
        const size_t lines = LinesBesidesModelSearch(s);
        s.g.forces.clear();
        s.g.Frame();

        EXPECT_EQ(s.State(), kStowed) << how;
        EXPECT_EQ(s.SuspectVeh(), nullptr) << how;
        EXPECT_EQ(s.PoliceVeh(), police) << how;
        EXPECT_TRUE(s.g.forces.empty()) << how;
        EXPECT_EQ(std::memcmp(before.data(), suspect, sizeof(Vehicle)), 0) << how;
        if (how == kRemoved) {
            EXPECT_FALSE(s.g.FreedSlotTouched(slot));
        }
        EXPECT_EQ(LinesBesidesModelSearch(s), lines) << how;

        // The arm folds up over the next frames, and the carrier can snare again.
        for (int i = 0; i < 12; ++i) s.g.Frame();
        EXPECT_EQ(s.Progress(), 0.0f) << how;
    }
}

// The pool holds a vehicle only at the start of a used slot below its size. A snared car
// or carrier pointer into a slot, before the first slot or past the last, or in a slot the
// pool no longer counts, is not there: the snare ends quietly, nothing of it read.
TEST(Tether, OnlyAVehicleAtTheStartOfACountedUsedSlotIsInThePool) {
    enum Where { kIntoItsSlot, kBeforeTheFirstSlot, kPastTheLastSlot, kBeyondTheSize, kCarrierIntoItsSlot };
    const char* names[] = {"into its slot", "before the first slot", "past the last slot",
                           "beyond the pool's size", "carrier into its slot"};
    for (Where where : {kIntoItsSlot, kBeforeTheFirstSlot, kPastTheLastSlot, kBeyondTheSize,
                        kCarrierIntoItsSlot}) {
        SCOPED_TRACE(names[where]);
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        Vehicle* suspect = SnaredPoint(s, police, 10.0f);
        s.g.Frame();
        ASSERT_EQ(s.State(), kSnared);
        s.g.PlayerOnFoot({0, -3, 0});

        const uintptr_t first = reinterpret_cast<uintptr_t>(s.g.PoolObject()->objects);
        const uintptr_t stride = 2604;
        auto at = [](uintptr_t address) { return reinterpret_cast<Vehicle*>(address); };
        // A whole vehicle image 4 bytes into the slot (its last 4 bytes, never read, cut).
        auto shifted = [](Vehicle* v) {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(v);
            std::memmove(bytes + 4, bytes, sizeof(Vehicle) - 4);
            return reinterpret_cast<Vehicle*>(bytes + 4);
        };
        switch (where) {
            case kIntoItsSlot: s.SuspectVeh() = shifted(suspect); break;
            case kBeforeTheFirstSlot: s.SuspectVeh() = at(first - stride); break;
            case kPastTheLastSlot: s.SuspectVeh() = at(first + host::Game::kPoolSlots * stride); break;
            case kBeyondTheSize: s.g.PoolObject()->size = s.g.SlotOf(suspect); break;
            case kCarrierIntoItsSlot: s.PoliceVeh() = shifted(police); break;
        }
        const size_t lines = LinesBesidesModelSearch(s);
        s.g.forces.clear();
        s.g.Frame();
        EXPECT_EQ(s.State(), kStowed);
        EXPECT_EQ(s.SuspectVeh(), nullptr);
        EXPECT_EQ(s.PoliceVeh(), where == kCarrierIntoItsSlot ? nullptr : police);
        EXPECT_EQ(s.g.forces.size(), 0u);
        EXPECT_EQ(LinesBesidesModelSearch(s), lines);
        s.g.PoolObject()->size = host::Game::kPoolSlots;
    }
}

TEST(Tether, WreckedCarrierWhileArmed) {
    for (bool inside : {false, true}) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        s.State() = kActive;
        s.g.Frame();
        ASSERT_EQ(s.PoliceVeh(), police);
        police->health = 0.0f;
        if (!inside) s.g.PlayerOnFoot({0, -3, 0});
        s.g.Frame();
        EXPECT_EQ(s.State(), kActive) << inside;
        // The player still at the wheel takes the same car back in the same frame.
        EXPECT_EQ(s.PoliceVeh(), inside ? police : nullptr) << inside;
    }
}
