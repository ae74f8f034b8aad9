// The on-screen button through the host: presses, single and double clicks, the 280 ms
// window, and dragging the button while the layout is edited.
#include <string>

#include "snare_scene.h"

using namespace snare_test;

namespace {

// These must match the library's Indonesian log texts. In order they say: arm comes down and is
// active, arm folded up, rope released, reset to STOWED without removing the bumper, bumper
// removed, bumper shown.
const char* const kLower = "Korvex: Single-click -> Lengan turun ke bawah & AKTIF!";
const char* const kFold = "Korvex: Single-click -> Lengan dilipat naik ke atas (Standby)";
const char* const kRelease = "Korvex: Single-click -> Tali dilepas!";
const char* const kDoubleKept =
    "Korvex: Double-click (AlwaysMounted aktif) -> Reset ke STOWED tanpa menghapus bumper";
const char* const kDoubleRemoved = "Korvex: Double-click -> Object bumper dihilangkan!";
const char* const kDoubleShown = "Korvex: Double-click -> Object bumper dimunculkan!";

// Counts by the start of the line, not the full text, so a click that fires but takes an
// unexpected branch is counted too. Comparing this total with the count of one message shows that
// nothing else fired.
int Clicks(const Scene& s) {
    int n = 0;
    for (const std::string& line : s.h.LogTexts())
        if (line.rfind("Korvex: Single-click", 0) == 0 || line.rfind("Korvex: Double-click", 0) == 0)
            ++n;
    return n;
}

}  // namespace

TEST(ButtonInput, SingleClicksCycleTheArm) {
    Scene s;
    s.DrivePoliceCar();
    // TapAt runs two frames at the same time, one with the finger down and one with it lifted. The
    // press leaves a click pending with the time 1000.
    s.TapAt(1000);
    EXPECT_EQ(s.State(), kStowed);  // waits for a possible second press
    s.FrameAt(1280);
    EXPECT_EQ(s.State(), kStowed);
    // A lone press fires once more than 280 ms have passed: at 1280 the age is exactly 280 and it
    // still waits, at 1281 it fires.
    s.FrameAt(1281);
    EXPECT_EQ(s.State(), kActive);
    EXPECT_TRUE(s.Logged(kLower));

    s.TapAt(2000);
    s.FrameAt(2281);
    EXPECT_EQ(s.State(), kStowed);
    EXPECT_TRUE(s.Logged(kFold));
}

TEST(ButtonInput, SingleClickReleasesTheRope) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar();
    VehicleSpec spec;
    spec.pos = {0, 12, 0};
    Vehicle* suspect = s.g.AddVehicle(spec);
    // The snare is written straight into the device's state, so this test does not depend on the
    // capture itself working.
    s.SetSnared(police, suspect, 3);
    s.TapAt(1000);
    s.FrameAt(1281);
    EXPECT_EQ(s.State(), kStowed);
    EXPECT_EQ(s.SuspectVeh(), nullptr);
    // Releasing drops the suspect but keeps the carrier, because the player is still sitting in
    // it.
    EXPECT_EQ(s.PoliceVeh(), police);
    EXPECT_TRUE(s.Logged(kRelease));
}

TEST(ButtonInput, DoubleClickWindowIs280MsInclusive) {
    // Second press 280 ms after the first: a double click, nothing left pending.
    {
        Scene s;
        s.DrivePoliceCar();
        s.TapAt(1000);
        s.TapAt(1280);
        EXPECT_TRUE(s.Logged(kDoubleKept));
        EXPECT_FALSE(s.V<bool>("g_bClickPending"));
        // A late frame, far beyond the window, would fire any click that the double click had left
        // behind.
        s.FrameAt(5000);
        EXPECT_EQ(Clicks(s), 1);
        EXPECT_EQ(s.State(), kStowed);
    }
    // 281 ms, with a frame between in which the first fires: two single clicks.
    {
        Scene s;
        s.DrivePoliceCar();
        s.TapAt(1000);
        // This frame has to come before the second tap: it fires the first click, so the tap at
        // the same time starts a new one. That one fires at 1281 + 281 = 1562.
        s.FrameAt(1281);
        s.TapAt(1281);
        s.FrameAt(1562);
        EXPECT_EQ(s.Count(kLower), 1);
        EXPECT_EQ(s.Count(kFold), 1);
        EXPECT_EQ(Clicks(s), 2);
    }
    // 281 ms, landing in the very frame the first would fire: it replaces the first.
    {
        Scene s;
        s.DrivePoliceCar();
        s.TapAt(1000);
        s.FrameAt(1280);
        s.TapAt(1281);
        // When a new press arrives in the frame where the old one expires, the new press wins. It
        // is 281 ms late for a double click, so it becomes the first press of a new wait and the
        // old one is lost without firing.
        EXPECT_EQ(Clicks(s), 0);
        EXPECT_EQ(s.V<uint32_t>("g_nFirstClickTime"), 1281u);
        s.FrameAt(1562);
        EXPECT_EQ(s.Count(kLower), 1);
        EXPECT_EQ(Clicks(s), 1);
    }
}

TEST(ButtonInput, MillisecondCounterWraps) {
    // 0xFFFFFF00 to 0x10 is 272 ms: a double click.
    {
        Scene s;
        s.DrivePoliceCar();
        // The age has to be an unsigned difference: 0x10 - 0xFFFFFF00 wraps to 0x110, which is
        // 272. A signed or wider subtraction would not give a small age here.
        s.TapAt(0xFFFFFF00u);
        s.TapAt(0x10u);
        EXPECT_TRUE(s.Logged(kDoubleKept));
        EXPECT_EQ(Clicks(s), 1);
    }
    // A pending press just before the wrap fires 281 ms later, not at once.
    {
        Scene s;
        s.DrivePoliceCar();
        s.TapAt(0xFFFFFFF0u);
        // Only 5 ms have passed. Code that compared the time with first + 280 would fire here,
        // since 0xFFFFFFF0 + 280 wraps to 0x108 and the current time is far above that.
        s.FrameAt(0xFFFFFFF5u);
        s.FrameAt(0x5u);
        s.FrameAt(0x108u);  // 280 ms
        EXPECT_EQ(s.State(), kStowed);
        s.FrameAt(0x109u);  // 281 ms
        EXPECT_EQ(s.State(), kActive);
        EXPECT_EQ(Clicks(s), 1);
    }
}

TEST(ButtonInput, ThreeQuickPressesGiveADoubleThenAPendingPress) {
    Scene s;
    s.DrivePoliceCar();
    s.TapAt(1000);
    s.TapAt(1100);
    // The first two presses form the double click and clear the pending state. The third is
    // therefore a first press again, although it comes just 100 ms after the second, and it fires
    // alone at 1200 + 281 = 1481.
    s.TapAt(1200);
    EXPECT_EQ(s.Count(kDoubleKept), 1);
    EXPECT_TRUE(s.V<bool>("g_bClickPending"));
    EXPECT_EQ(s.V<uint32_t>("g_nFirstClickTime"), 1200u);
    s.FrameAt(1481);
    EXPECT_EQ(s.Count(kLower), 1);
    EXPECT_EQ(s.State(), kActive);
}

TEST(ButtonInput, HeldTouchIsOnePress) {
    Scene s;
    s.DrivePoliceCar();
    s.g.Touch(3, kButtonX, kButtonY);
    // The press counts in the first frame, where the button goes from up to down. It fires at
    // 1300, the first of these frames more than 280 ms later, while the finger is still on the
    // button.
    for (uint32_t t = 1000; t <= 3000; t += 100) s.FrameAt(t);
    EXPECT_EQ(Clicks(s), 1);
    EXPECT_EQ(s.State(), kActive);
    EXPECT_TRUE(s.V<bool>("g_bButtonPressed"));

    s.g.Lift(3);
    s.FrameAt(3100);
    EXPECT_FALSE(s.V<bool>("g_bButtonPressed"));
    s.g.Touch(3, kButtonX, kButtonY);  // touching again is a new press
    s.FrameAt(3200);
    // The new press dates from 3200 and is 300 ms old here. It finds the arm lowered and folds it.
    s.FrameAt(3500);
    EXPECT_EQ(s.State(), kStowed);
    EXPECT_EQ(Clicks(s), 2);
}

TEST(ButtonInput, FingerSlidingOntoTheButtonPresses) {
    Scene s;
    s.DrivePoliceCar();
    s.g.Touch(0, 100, 100);
    // The finger is down but away from the button. What counts as a press is the button becoming
    // touched, not the finger coming down.
    s.FrameAt(1000);
    EXPECT_FALSE(s.V<bool>("g_bClickPending"));
    s.g.Touch(0, kButtonX, kButtonY, 3);  // state 3 is down as well
    s.FrameAt(1033);
    EXPECT_TRUE(s.V<bool>("g_bClickPending"));
}

TEST(ButtonInput, EdgesOfTheSquareHit) {
    // 52-pixel square from (544, 194) to (596, 246).
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {544, 220, true}, {543, 220, false}, {596, 220, true}, {597, 220, false},
        {570, 194, true}, {570, 193, false}, {570, 246, true}, {570, 247, false},
        {544, 194, true}, {596, 246, true},
    };
    // Each case gets its own scene, so a press from the case before cannot hide the change from up
    // to down. The edges are 570 ± 26 and 220 ± 26, and both ends belong to the square.
    for (const Case& c : cases) {
        Scene s;
        s.DrivePoliceCar();
        s.g.Touch(0, c.x, c.y);
        s.FrameAt(1000);
        EXPECT_EQ(s.V<bool>("g_bButtonPressed"), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(s.V<bool>("g_bClickPending"), c.hit) << c.x << "," << c.y;
    }
}

TEST(ButtonInput, TouchStatesOtherThanDownAreIgnored) {
    for (uint32_t state : {0u, 1u, 4u}) {
        Scene s;
        s.DrivePoliceCar();
        s.g.Touch(0, kButtonX, kButtonY, state);
        s.FrameAt(1000);
        EXPECT_FALSE(s.V<bool>("g_bButtonPressed")) << state;
    }
}

TEST(ButtonInput, PressesIgnoredUnlessDrivingAnEligibleVehicle) {
    enum Where { kOnFoot, kIneligible, kInSnared };
    for (Where w : {kOnFoot, kIneligible, kInSnared}) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        if (w == kOnFoot) s.g.PlayerOnFoot({0, -3, 0});
        if (w == kIneligible) {
            // Without this setting an ordinary vehicle would do as well; ScalesWithTheScreen
            // presses the button from one.
            s.K<bool>("m_bPoliceOnly") = true;
            VehicleSpec spec;
            spec.pos = {-10, 0, 0};
            s.g.SeatPlayer(s.g.AddVehicle(spec));
        }
        if (w == kInSnared) {
            VehicleSpec spec;
            spec.pos = {0, 8, 0};
            Vehicle* suspect = s.g.AddVehicle(spec);
            s.SetSnared(police, suspect, 3);
            // The player sits in the towed vehicle while the police car is still the carrier, so
            // an active snare alone does not make the button usable.
            s.g.SeatPlayer(suspect);
        }
        s.g.Touch(0, kButtonX, kButtonY);
        s.FrameAt(1000);
        EXPECT_FALSE(s.V<bool>("g_bButtonPressed")) << w;
        EXPECT_FALSE(s.V<bool>("g_bClickPending")) << w;
    }
}

TEST(ButtonInput, PendingPressFiresAfterThePlayerGetsOut) {
    Scene s;
    s.DrivePoliceCar();
    s.TapAt(1000);
    s.g.PlayerOnFoot({0, -3, 0});
    s.FrameAt(1281);
    // Whether the player may use the button is checked when it is pressed, not when the click
    // fires, so getting out during the wait does not cancel it.
    EXPECT_EQ(s.State(), kActive);
}

TEST(ButtonInput, DoubleClickMountsAndRemovesTheDevice) {
    Scene s;
    s.DrivePoliceCar();
    // This setting decides what a double click does: when false it takes the device off or puts it
    // back, when true it just resets the arm.
    s.K<bool>("m_bAlwaysMounted") = false;
    s.State() = kActive;
    // A half-way value, so that the 0 expected below shows the arm being reset at once instead of
    // folding over several frames.
    s.Progress() = 0.7f;
    s.TapAt(1000);
    s.TapAt(1100);
    EXPECT_TRUE(s.Logged(kDoubleRemoved));
    EXPECT_FALSE(s.K<bool>("m_bBumperAttached"));
    EXPECT_EQ(s.State(), kStowed);
    EXPECT_EQ(s.Progress(), 0.0f);

    // Unmounted, a single click does nothing.
    s.TapAt(2000);
    // The press is 400 ms old, so its wait is over. It logs nothing either, which is why the click
    // count stays at the one double click.
    s.FrameAt(2400);
    EXPECT_EQ(s.State(), kStowed);
    EXPECT_EQ(Clicks(s), 1);

    s.TapAt(3000);
    s.TapAt(3100);
    EXPECT_TRUE(s.Logged(kDoubleShown));
    EXPECT_TRUE(s.K<bool>("m_bBumperAttached"));
    // Mounting again starts from STOWED and does not bring back the lowered state from before the
    // removal.
    EXPECT_EQ(s.State(), kStowed);
}

TEST(ButtonInput, DoubleClickWhileSnared) {
    // The rope comes off under both settings; what differs is whether the bumper stays on and
    // which line is logged.
    for (bool alwaysMounted : {true, false}) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        VehicleSpec spec;
        spec.pos = {0, 12, 0};
        s.SetSnared(police, s.g.AddVehicle(spec), 1);
        s.K<bool>("m_bAlwaysMounted") = alwaysMounted;
        s.TapAt(1000);
        s.TapAt(1200);
        EXPECT_EQ(s.State(), kStowed) << alwaysMounted;
        EXPECT_EQ(s.SuspectVeh(), nullptr) << alwaysMounted;
        EXPECT_EQ(s.Progress(), 0.0f) << alwaysMounted;
        EXPECT_EQ(s.K<bool>("m_bBumperAttached"), alwaysMounted);
        // Only the double click speaks; the release itself logs nothing.
        EXPECT_EQ(Clicks(s), 1);
        EXPECT_TRUE(s.Logged(alwaysMounted ? kDoubleKept : kDoubleRemoved));
    }
}

// ---------------------------------------------------------------------------------------
// Layout editing
// ---------------------------------------------------------------------------------------
TEST(ButtonLayout, DragCatchesWithinTwentyPixels) {
    // The square's left edge is at 544; the catch zone starts 20 pixels further left.
    struct Case {
        int x;
        bool caught;
    } cases[] = {{524, true}, {523, false}, {616, true}, {617, false}};
    // The zone runs from 570 - 46 = 524 to 570 + 46 = 616, wider than the 544 to 596 that a press
    // needs. No vehicle is added, since dragging does not need one. The drag stores the number of
    // the finger, here 2, and -1 means none.
    for (const Case& c : cases) {
        Scene s;
        s.V<bool>("g_bLayoutEditMode") = true;
        s.g.Touch(2, c.x, kButtonY);
        s.FrameAt(1000);
        EXPECT_EQ(s.V<int32_t>("g_nDragTouch"), c.caught ? 2 : -1) << c.x;
    }
}

TEST(ButtonLayout, DragMovesClampsAndSavesOnLift) {
    Scene s;
    s.DrivePoliceCar();
    s.V<bool>("g_bLayoutEditMode") = true;
    s.g.Touch(0, kButtonX, kButtonY);
    s.FrameAt(1000);  // caught; the button does not move yet
    EXPECT_EQ(s.V<float>("g_fButtonX"), 570.0f);

    s.g.Touch(0, 639, 0);  // far right, off the top
    s.FrameAt(1033);
    // The centre is kept 20 units away from the edges of the 640 x 448 layout: x stays within 20
    // to 620 and y within 20 to 428.
    EXPECT_EQ(s.V<float>("g_fButtonX"), 620.0f);
    EXPECT_EQ(s.V<float>("g_fButtonY"), 20.0f);
    s.g.Touch(0, 0, 447);  // far left, bottom
    s.FrameAt(1066);
    EXPECT_EQ(s.V<float>("g_fButtonX"), 20.0f);
    EXPECT_EQ(s.V<float>("g_fButtonY"), 428.0f);
    // The last place before the finger lifts, and so the one that must be saved. It lies inside
    // the limits and is stored unchanged.
    s.g.Touch(0, 300, 200);
    s.FrameAt(1100);
    // While editing nothing is pressed and no click waits.
    EXPECT_FALSE(s.V<bool>("g_bClickPending"));

    s.g.Lift(0);
    // The lift is noticed in the next frame, which ends the drag and writes the settings.
    s.FrameAt(1133);
    EXPECT_EQ(s.V<int32_t>("g_nDragTouch"), -1);
    const std::string ini = s.h.StoreText();
    EXPECT_NE(ini.find("ButtonX"), std::string::npos) << ini;
    EXPECT_NE(ini.find("300.000000"), std::string::npos) << ini;
    EXPECT_NE(ini.find("200.000000"), std::string::npos) << ini;
    // The size is saved along with the position, although dragging does not change it.
    EXPECT_NE(ini.find("52.000000"), std::string::npos) << ini;

    // A new start reads the saved place back.
    s.h.Restart();
    EXPECT_EQ(s.V<float>("g_fButtonX"), 300.0f);
    EXPECT_EQ(s.V<float>("g_fButtonY"), 200.0f);
}

TEST(ButtonLayout, ScalesWithTheScreen) {
    Scene s;
    s.g.PlayerOnFoot({0, 0, 0});  // editing works on foot
    s.g.SetScreen(1280, 896);
    s.V<bool>("g_bLayoutEditMode") = true;
    s.g.Touch(0, 1140, 440);  // the default centre, doubled
    s.FrameAt(1000);
    ASSERT_EQ(s.V<int32_t>("g_nDragTouch"), 0);
    s.g.Touch(0, 200, 300);
    s.FrameAt(1033);
    // The position is stored in layout units, not pixels: at twice the width and height, (200,
    // 300) becomes (100, 150). The layout therefore keeps its place when the resolution changes.
    EXPECT_EQ(s.V<float>("g_fButtonX"), 100.0f);
    EXPECT_EQ(s.V<float>("g_fButtonY"), 150.0f);

    // Out of editing, the square on this screen is 104 pixels wide around (200, 300).
    s.g.Lift(0);
    s.FrameAt(1066);
    // Editing has to be off before the next touch, because while it is on a touch drags the button
    // instead of pressing it.
    s.V<bool>("g_bLayoutEditMode") = false;
    Vehicle* police = s.g.AddVehicle(VehicleSpec{});
    s.g.SeatPlayer(police);
    // The lower left corner: 200 - 52 = 148 and 300 + 52 = 352. The next touch, at 147, is one
    // pixel outside, and moving there without lifting ends the press.
    s.g.Touch(0, 148, 352);
    s.FrameAt(1100);
    EXPECT_TRUE(s.V<bool>("g_bButtonPressed"));
    s.g.Touch(0, 147, 300);
    s.FrameAt(1133);
    EXPECT_FALSE(s.V<bool>("g_bButtonPressed"));
}
