// The project's default assets, as the players' package ships them, through the real
// library: the device loads with its body, arm and flipping claw, draws, and lowers its
// arm; the rope model and the button image load too.
#include "render_fixture.h"

#include <set>

#include "assets/default_assets.h"

using namespace render_test;

namespace {

// The package's folder: the second place the model search tries, the first of the
// button's.
const std::string kFolder = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/";

// The asset files go into storage before InitGame, because that call reads the device and rope
// models. The car with the player seated is added afterwards, ready for Render and the frame loop.
struct DefaultScene {
    host::Host h;
    host::Vehicle* car = nullptr;

    DefaultScene() {
        h.PutStorageFile(kFolder + assets::kDeviceFile, assets::DeviceGlb());
        h.PutStorageFile(kFolder + assets::kRopeFile, assets::RopeGlb());
        h.PutStorageFile(kFolder + assets::kButtonFile, assets::ButtonPng());
        h.Start();
        h.game.InitGame();
        car = h.game.AddVehicle({});
        h.game.SeatPlayer(car);
    }
    // Clearing the records first leaves only this call's batches. They are returned by value, so a
    // stowed result survives a later Render and can be compared with the lowered one.
    std::vector<host::Im3DBatch> Render() {
        h.game.ClearDrawRecords();
        h.game.RenderVehicle(car);
        return h.game.batches;
    }
};

}  // namespace

TEST(DefaultAssets, LoadWithoutAnErrorFromThePackagesFolder) {
    DefaultScene s;
    EXPECT_TRUE(s.h.Korvex<bool>("m_bModelLoaded"));
    EXPECT_TRUE(s.h.Var<bool>("g_bRopeLoaded"));
    EXPECT_EQ(s.h.CountLogged("Korvex: Loading 3D model from '" + kFolder + "korvex.glb'..."), 1);
    EXPECT_EQ(s.h.CountLogged("Korvex: Found animated node 'korvex_net'"), 1);
    // The mesh count is taken from the loaded list and put into the expected log line, so the rope
    // asset may change its number of meshes without breaking the test.
    const auto& rope = s.h.Var<std::vector<GlbMesh>>("g_RopeMeshes");
    ASSERT_FALSE(rope.empty());
    EXPECT_EQ(s.h.CountLogged("Korvex: rope.glb loaded successfully! Meshes=" +
                              std::to_string(rope.size()) + ", hasTexture=1"),
              1);
    s.h.game.DrawHud();
    EXPECT_EQ(s.h.CountLogged("Korvex: Loaded button texture from " + kFolder + "korvex_button.png"), 1);
    // The assertion stops the test before sprites[0] is read from an empty list.
    ASSERT_EQ(s.h.game.sprites.size(), 1u);
    EXPECT_NE(s.h.game.sprites[0].texture, nullptr);
    // Priority 6 is Android's error level. The loop comes last so that it also covers lines logged
    // by the HUD draw.
    for (const auto& line : log_host::Lines()) EXPECT_NE(line.prio, 6) << line.text;
}

TEST(DefaultAssets, TheDeviceHasABodyAnArmAndAFlippingClaw) {
    DefaultScene s;
    // A set drops duplicates, so several meshes may share a kind, while a missing kind or an
    // unexpected one still fails the comparison.
    std::set<int> kinds;
    for (const GlbMesh& m : BumperMeshes(s.h)) {
        kinds.insert(m.kind);
        EXPECT_FALSE(m.indices.empty());
        // The pose writes each rest vertex to the drawable vertex at the same index, so both lists
        // need the same length.
        EXPECT_EQ(m.vertices.size(), m.restVertices.size());
    }
    EXPECT_EQ(kinds, (std::set<int>{Static, Arm, ArmFlip}));
}

TEST(DefaultAssets, TheDeviceDrawsAndItsArmAndClawMoveWhenLowered) {
    DefaultScene s;
    const std::vector<GlbMesh>& meshes = BumperMeshes(s.h);
    const std::vector<host::Im3DBatch> stowed = s.Render();
    // One batch per mesh is what lets index i pair a batch with its mesh's kind in the last loop.
    ASSERT_EQ(stowed.size(), meshes.size());
    for (const host::Im3DBatch& b : stowed) {
        EXPECT_TRUE(b.rendered);
        EXPECT_FALSE(b.vertices.empty());
    }

    s.h.Korvex<int32_t>("m_State") = 1;  // lowering
    // The cap of 60 frames ends the loop even if the arm never moves. The exact comparison after
    // it then demands that progress stops on 1, neither short of it nor past it.
    for (int f = 0; f < 60 && s.h.Korvex<float>("m_fDeployProgress") < 1.0f; ++f) s.h.game.Frame();
    ASSERT_EQ(s.h.Korvex<float>("m_fDeployProgress"), 1.0f);
    const std::vector<host::Im3DBatch> lowered = s.Render();
    ASSERT_EQ(lowered.size(), meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) {
        // The largest shift in the mesh is used because points near the swing axis hardly move. A
        // point of an Arm mesh at distance r from the axis shifts by 2 * r * sin(44 degrees),
        // about 1.39 * r, so 0.2 is passed from roughly 0.15 outwards.
        double moved = 0;
        for (size_t v = 0; v < stowed[i].vertices.size(); ++v)
            moved = std::max(moved, Length(Sub(lowered[i].vertices[v].pos, stowed[i].vertices[v].pos)));
        if (meshes[i].kind == Static)
            EXPECT_NEAR(moved, 0.0, 1e-6) << "mesh " << i;
        else
            EXPECT_GT(moved, 0.2) << "mesh " << i;  // the arm swings by tens of centimetres
    }
}
