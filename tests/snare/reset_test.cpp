// Game re-initialisation and restart return the device to STOWED with no vehicles.
#include "snare_scene.h"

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
