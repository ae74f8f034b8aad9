// A game library without some of the functions the device calls: the call is skipped and
// the device goes on working.
#include "snare_scene.h"

using namespace snare_test;

TEST(MissingBindings, RopeWithoutApplyMoveForceStillCutsAndDrags) {
    Scene s(Missing({"_ZN9CPhysical14ApplyMoveForceE7CVector"}));
    Vehicle* police = s.DrivePoliceCar();
    VehicleSpec spec;
    spec.pos = {0.0f, 12.0f, -0.1f};
    spec.hasMatrix = false;  // the rope runs straight along +Y to this point
    Vehicle* suspect = s.g.AddVehicle(spec);
    suspect->moveSpeed = {0.0f, 0.5f, 0.0f};
    s.SetSnared(police, suspect, 3);
    s.g.SetTimeStep(0.0f);
    s.g.Frame();
    EXPECT_EQ(s.State(), kSnared);
    EXPECT_TRUE(s.g.forces.empty());
    // Separating at 0.5 along n = +Y: cut by 0.35 * 0.5, then the drag.
    EXPECT_NEAR(suspect->moveSpeed.y, (0.5f - 0.35f * 0.5f) * 0.965f, 1e-6f);
}

TEST(MissingBindings, WithoutColModelsTheBoxlessPointsAreUsed) {
    Scene s(Missing({"_ZN7CEntity11GetColModelEv"}));
    s.DrivePoliceCar(true);  // the host has a box, the library cannot ask for it
    // Boxless: contact (0, 2.45, -0.1); a car at y = 4.9 has its rear wheels at y = 3.3.
    VehicleSpec spec;
    spec.pos = {0.0f, 4.9f, 0.1f};
    s.g.AddVehicle(spec);
    s.SetArmed(1.0f);
    s.g.Frame();
    ASSERT_EQ(s.State(), kSnared);
    // |(0.85, 0.85, 0.0)| = 1.20 m.
    EXPECT_TRUE(s.Logged("Korvex: SNARED TARGET VEHICLE! (Wheel: 3, Dist: 1.20m)"));
}

TEST(MissingBindings, WithoutScreenSizeTheVirtualScreenIsUsed) {
    Scene s(Missing({"_Z17OS_ScreenGetWidthv", "_Z18OS_ScreenGetHeightv"}));
    s.g.SetScreen(1280, 896);
    s.DrivePoliceCar();
    s.g.Touch(0, kButtonX, kButtonY);
    s.FrameAt(1000);
    EXPECT_TRUE(s.V<bool>("g_bButtonPressed"));
}
