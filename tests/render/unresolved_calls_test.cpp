// Host calls the drawing cannot reach (a null pointer after Init): each is skipped, and the
// rest of the drawing goes on as far as it can.
#include "render_fixture.h"

using namespace render_test;
using host::RwCallKind;

namespace {

// Overwrites the module's own pointer variable, looked up by name. The scenes have already run
// Start when a test calls this, so the null is still there when the drawing runs.
void Unresolve(host::Host& h, const char* pointer) { h.Var<void*>(pointer) = nullptr; }

int Count(const host::Game& g, RwCallKind kind) {
    int n = 0;
    for (const auto& c : g.rwCalls) n += c.kind == kind;
    return n;
}

// A player's car carrying a two-mesh device, the first mesh textured.
struct ModelScene {
    host::Host h;
    host::Game& game = h.game;
    host::Vehicle* car;
    // The first mesh keeps a pointer to this member, so the scene must stay where it was built: a
    // copy or a move would leave the mesh pointing at the old object.
    host::Texture texture{};

    ModelScene() {
        h.Start();
        // The raster is a bare number cast to a pointer: it can be passed on and compared, but
        // nothing may read through it.
        texture.raster = reinterpret_cast<void*>(0x7000);
        std::vector<GlbMesh> meshes{MakeMesh(Static, Triangle()), MakeMesh(Arm, Triangle())};
        meshes[0].texture = reinterpret_cast<RwTexture*>(&texture);
        InstallModel(h, std::move(meshes));
        car = game.AddVehicle({});
        game.SeatPlayer(car);
    }
    void Draw() {
        // Old records go first, so the batches and calls a test counts come from this one draw.
        game.ClearDrawRecords();
        game.RenderVehicle(car);
    }
};

// A snared rope over flat ground 0.55 below its line.
struct RopeScene {
    host::Host h;
    host::Game& game = h.game;

    // The line lies at 1.05, since the bumper point is lifted 0.05. With 2 m of slack the middle
    // would hang at 1.05 - 1.1 = -0.05, below both limits: the ground holds it at 0.5 + 0.049 =
    // 0.549, and without ground the floor holds it at 1.05 - 0.25 = 0.80. The height of the middle
    // therefore tells which limit acted.
    RopeScene() {
        h.Start();
        SnareForRope(h, {0, 0, 1}, {4, 0, 1.05f});
        h.Korvex<float>("m_fRestLength") = 6.0f;  // slack: sags 1.1, floored or grounded
        game.SetGroundFlat(0.5f);
    }
    void Draw() {
        game.ClearDrawRecords();
        game.RenderEffects();
    }
};

}  // namespace

TEST(UnresolvedCalls, DeviceDrawing) {
    {
        SCOPED_TRACE("no render states: drawn without states or rasters");
        ModelScene s;
        Unresolve(s.h, "g_pfnRwRenderStateSet");
        s.Draw();
        EXPECT_EQ(Count(s.game, RwCallKind::RenderState), 0);
        ASSERT_EQ(s.game.batches.size(), 2u);
        EXPECT_EQ(s.game.batches[0].flags, 25u);  // still textured by its texture's raster
        EXPECT_TRUE(s.game.batches[0].rendered && s.game.batches[1].ended);
    }
    {
        SCOPED_TRACE("no transform: nothing drawn, no end");
        ModelScene s;
        Unresolve(s.h, "g_pfnRwIm3DTransform");
        s.Draw();
        // A batch is recorded by the transform call, so the list stays empty, and the end call is
        // left out because there is no transform to close.
        EXPECT_TRUE(s.game.batches.empty());
        EXPECT_EQ(Count(s.game, RwCallKind::End), 0);
    }
    {
        SCOPED_TRACE("no indexed draw: transformed and ended, not drawn");
        ModelScene s;
        Unresolve(s.h, "g_pfnRwIm3DRenderIndexedPrimitive");
        s.Draw();
        ASSERT_EQ(s.game.batches.size(), 2u);
        for (const auto& b : s.game.batches) EXPECT_TRUE(!b.rendered && b.ended);
    }
    {
        SCOPED_TRACE("no end: drawn, never ended");
        ModelScene s;
        Unresolve(s.h, "g_pfnRwIm3DEnd");
        s.Draw();
        ASSERT_EQ(s.game.batches.size(), 2u);
        for (const auto& b : s.game.batches) EXPECT_TRUE(b.rendered && !b.ended);
    }
}

TEST(UnresolvedCalls, RopeDrawing) {
    // Unlike the device, the rope is given up as a whole when either pointer is null: no render
    // state is touched and the ground is not even probed for the curve.
    for (const char* pointer : {"g_pfnRwIm3DTransform", "g_pfnRwIm3DRenderIndexedPrimitive"}) {
        SCOPED_TRACE(pointer);
        RopeScene s;
        Unresolve(s.h, pointer);
        s.Draw();
        EXPECT_TRUE(s.game.batches.empty());
        EXPECT_TRUE(s.game.rwCalls.empty());
        EXPECT_EQ(s.game.groundProbes, 0);
    }
    {
        SCOPED_TRACE("no render states");
        RopeScene s;
        Unresolve(s.h, "g_pfnRwRenderStateSet");
        s.Draw();
        EXPECT_EQ(Count(s.game, RwCallKind::RenderState), 0);
        ASSERT_EQ(s.game.batches.size(), 1u);
        EXPECT_TRUE(s.game.batches[0].rendered && s.game.batches[0].ended);
    }
    {
        SCOPED_TRACE("no end");
        RopeScene s;
        Unresolve(s.h, "g_pfnRwIm3DEnd");
        s.Draw();
        ASSERT_EQ(s.game.batches.size(), 1u);
        EXPECT_TRUE(s.game.batches[0].rendered && !s.game.batches[0].ended);
    }
    {
        SCOPED_TRACE("no ground finder: only the floor holds the rope");
        RopeScene s;
        Unresolve(s.h, "g_pfnFindGroundZFor3DCoord");
        s.Draw();
        ASSERT_EQ(s.game.batches.size(), 1u);
        EXPECT_EQ(s.game.groundProbes, 0);
        double z = 0;
        // Ring 10 of the 21 is the middle of the rope. Its ninth vertex repeats the first, so only
        // eight are averaged.
        for (int m = 0; m < 8; ++m) z += s.game.batches[0].vertices[9 * 10 + m].pos.z;
        EXPECT_NEAR(z / 8, 1.05 - 0.25, 2e-5);  // not the ground's 0.5 + 0.049
    }
}

TEST(UnresolvedCalls, RopeTexture) {
    {
        SCOPED_TRACE("no raster creation: untextured, retried");
        RopeScene s;
        Unresolve(s.h, "g_pfnRwRasterCreate");
        s.Draw();
        EXPECT_EQ(s.game.batches[0].raster, nullptr);
        EXPECT_EQ(s.h.Var<void*>("g_pRopeTexture"), nullptr);
        EXPECT_EQ(s.game.rasterCreates, 0);
    }
    {
        SCOPED_TRACE("no lock: a texture all the same");
        RopeScene s;
        Unresolve(s.h, "g_pfnRwRasterLock");
        s.Draw();
        auto* tex = s.h.Var<host::Texture*>("g_pRopeTexture");
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(s.game.batches[0].raster, tex->raster);
        EXPECT_STREQ(tex->name, "korvex_rope_braided");
    }
    {
        SCOPED_TRACE("no texture creation: the raster is destroyed");
        RopeScene s;
        Unresolve(s.h, "g_pfnRwTextureCreate");
        s.Draw();
        EXPECT_EQ(s.h.Var<void*>("g_pRopeTexture"), nullptr);
        // One raster was created and none is left, so the failed texture does not leak it.
        EXPECT_EQ(s.game.rasterCreates, 1);
        EXPECT_TRUE(s.game.rasters.empty());
    }
    {
        SCOPED_TRACE("no naming: unnamed, still linear and wrapping");
        RopeScene s;
        Unresolve(s.h, "g_pfnRwTextureSetName");
        s.Draw();
        auto* tex = s.h.Var<host::Texture*>("g_pRopeTexture");
        ASSERT_NE(tex, nullptr);
        EXPECT_STREQ(tex->name, "");
        // Filter and addressing do not depend on the naming call, so losing it leaves them as they
        // are.
        EXPECT_EQ(tex->filterAddressing, 0x1102u);
    }
}
