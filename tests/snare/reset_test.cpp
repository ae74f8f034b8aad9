// Game re-initialisation and restart return the device to STOWED with no vehicles.
#include "snare_scene.h"

#include "assets/asset_helpers.h"
#include "render/render_fixture.h"

using namespace snare_test;

TEST(Reset, ReloadOrRestartWhileSnared) {
    struct Case {
        bool restart;
        bool alwaysMounted;
        const char* line;
    } cases[] = {
        {false, true, "Police Korvex: reInitGameEvent fired! Resetting session state..."},
        {true, true, "Police Korvex: restartGameEvent fired! Resetting session state..."},
        {false, false, "Police Korvex: reInitGameEvent fired! Resetting session state..."},
    };
    for (const Case& c : cases) {
        Scene s;
        Vehicle* police = s.DrivePoliceCar();
        VehicleSpec spec;
        spec.pos = {0, 4.6f, 0};
        Vehicle* suspect = s.g.AddVehicle(spec);
        s.SetSnared(police, suspect, 3);
        s.K<bool>("m_bAlwaysMounted") = c.alwaysMounted;
        s.K<bool>("m_bBumperAttached") = true;
        s.TapAt(1000);  // a press left pending
        ASSERT_TRUE(s.V<bool>("g_bClickPending"));
        suspect->wheelStatus[3] = 1;

        if (c.restart)
            s.g.RestartGame();
        else
            s.g.ReInitGame();

        EXPECT_EQ(s.Count(c.line), 1) << c.line;
        EXPECT_EQ(s.State(), kStowed);
        EXPECT_EQ(s.PoliceVeh(), nullptr);
        EXPECT_EQ(s.SuspectVeh(), nullptr);
        EXPECT_EQ(s.Wheel(), 1);
        EXPECT_EQ(s.Progress(), 0.0f);
        EXPECT_EQ(s.K<bool>("m_bBumperAttached"), c.alwaysMounted);
        EXPECT_FALSE(s.V<bool>("g_bClickPending"));
        EXPECT_FALSE(s.Logged("Korvex: Single-click -> Tali dilepas!"));
        EXPECT_EQ(suspect->wheelStatus[3], 1);  // nothing the rope did is undone

        // The pending press is gone: nothing fires later, and the rope stays off.
        s.g.forces.clear();
        s.FrameAt(2000);
        EXPECT_EQ(s.State(), kStowed);
        EXPECT_TRUE(s.g.forces.empty());
        EXPECT_EQ(s.PoliceVeh(), police);  // the player's car is the carrier again
    }
}

// A reset shows a loaded arm folded at once, with no animation.
TEST(Reset, ALoadedModelIsPosedFoldedAtOnce) {
    Scene s;
    // GLB point (0, 1, 0) of an arm part: folded it sits at (0, 0, 1) in the game's axes,
    // fully lowered at (0, sin 88°, cos 88°).
    render_test::InstallModel(s.h, {render_test::MakeMesh(Arm, {{0, 1, 0}})});
    render_test::Pose(s.h, 1.0f);
    s.Progress() = 1.0f;
    s.State() = kActive;
    const auto& vertex = render_test::BumperMeshes(s.h)[0].vertices[0];
    const double lowered = 88.0 * render_test::kDeg;
    ASSERT_NEAR(vertex.pos.z, std::cos(lowered), 1e-6);

    s.g.ReInitGame();
    EXPECT_VEC_NEAR(vertex.pos, 0.0f, 0.0f, 1.0f, 1e-6);
    EXPECT_EQ(s.Progress(), 0.0f);
}

// A reset before the model has loaded loads it.
TEST(Reset, AModelNotLoadedYetIsLoaded) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "reload");
        Scene s;  // no model on storage when the game started
        s.g.InitGame();
        ASSERT_FALSE(s.K<bool>("m_bModelLoaded"));
        s.h.PutStorageFile(assets_test::kModelPaths[3],
                           assets_test::SingleMeshModel(assets_test::Triangle()));
        if (restart)
            s.g.RestartGame();
        else
            s.g.ReInitGame();
        EXPECT_TRUE(s.K<bool>("m_bModelLoaded"));
        EXPECT_TRUE(s.Logged(assets_test::LoadedLine(1)));
        EXPECT_EQ(assets_test::Meshes(s.h).size(), 1u);
    }
}
