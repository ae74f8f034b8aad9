// The generated braided rope texture: made on the first rope frame, its pattern, and what
// happens when the host refuses a step.
#include "render_fixture.h"

#include <cstring>

using namespace render_test;

namespace {

// A snared rope between two matrixless vehicles, 3 m apart.
struct RopeScene {
    host::Host h;
    // Bound to a member of h, so it has to stay declared after h: members are initialised in
    // declaration order.
    host::Game& game = h.game;

    RopeScene() {
        h.Start();
        SnareForRope(h, {0, 0, 1}, {3, 0, 1});
    }
    // The returned reference points into the game's batch list, which the next Draw clears. Read
    // it before drawing again.
    const host::Im3DBatch& Draw() {
        game.ClearDrawRecords();
        game.RenderEffects();
        EXPECT_EQ(game.batches.size(), 1u);
        return game.batches.back();
    }
    host::Texture* RopeTexture() { return h.Var<host::Texture*>("g_pRopeTexture"); }
    const uint8_t* RopePixels() { return h.Var<uint8_t*>("g_pRopePixels"); }
};

// The pattern's brightness from the formulas, in double.
double Brightness(int x, int y) {
    // Both coordinates run from 0 up to, but not including, 1. The strands and grain use whole
    // numbers of turns per axis, so those two terms meet at the edges when the texture repeats.
    const double u = x / 128.0, v = y / 128.0;
    // The absolute value gives two strands per turn, with dark lines where the sine is zero. The
    // exponent below 1 widens the bright part and narrows those lines.
    const double strands = 0.85 * std::pow(std::fabs(std::sin(2 * kPi * (3 * u + 6 * v))), 0.65);
    const double grain = 0.12 * std::sin(2 * kPi * (14 * u - 7 * v));
    // The remainder is 0 to 22, so the noise lies between -11/80 and 11/80. The cast to int comes
    // before the subtraction, since an unsigned value would wrap below zero. Pixel (1, 0) gives
    // (19 - 11) / 80 = 0.1.
    const double noise = (int((19u * x + 37u * y) % 23u) - 11) / 80.0;
    // The sum can leave the range 0 to 1 at both ends, with bounds of about -0.11 and 1.26, so the
    // caller clamps it.
    return noise + grain + strands + 0.15;
}

}  // namespace

TEST(RopeTexture, FirstRopeFrameMakesTheBraidedTexture) {
    RopeScene s;
    ASSERT_EQ(s.RopeTexture(), nullptr);
    const host::Im3DBatch& b = s.Draw();
    host::Texture* tex = s.RopeTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(b.raster, tex->raster);
    EXPECT_STREQ(tex->name, "korvex_rope_braided");
    EXPECT_EQ(tex->filterAddressing, 0x1102u);

    host::RasterInfo* r = s.game.Raster(tex->raster);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 128);
    EXPECT_EQ(r->height, 128);
    EXPECT_EQ(r->depth, 32);
    EXPECT_EQ(r->flags, 0x504);
    ASSERT_EQ(r->pixels.size(), 65536u);

    // Pixel (0, 0): no strands, no grain, noise -11/80, so brightness 1/80.
    EXPECT_EQ(r->pixels[0], 101);
    // Channels are cut down, not rounded. With brightness 1/80, red is 100 + 1.69, giving 101,
    // green is 60 + 1.44, giving 61, and blue is 20 + 0.31, giving 20.
    EXPECT_EQ(r->pixels[1], 61);
    EXPECT_EQ(r->pixels[2], 20);
    EXPECT_EQ(r->pixels[3], 255);

    int saturated = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // A row takes 128 * 4 = 512 bytes, so pixel (3, 2) starts at byte 1036.
            const uint8_t* p = &r->pixels[512 * y + 4 * x];
            const double raw = Brightness(x, y);
            const double bright = std::clamp(raw, 0.0, 1.0);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Clearly above 1 the clamp hides rounding differences, so the colours must match
            // exactly. Values within the small margin of 1 go to the tolerant branch.
            if (raw > 1.0 + 1e-4) {
                ++saturated;
                ASSERT_EQ(p[0], 235);
                ASSERT_EQ(p[1], 175);
                ASSERT_EQ(p[2], 45);
            } else {
                // One step of tolerance is needed because a tiny difference in precision can move
                // a value across a whole number before it is cut down.
                ASSERT_NEAR(p[0], std::floor(100 + 135 * bright), 1.0);
                ASSERT_NEAR(p[1], std::floor(60 + 115 * bright), 1.0);
                ASSERT_NEAR(p[2], std::floor(20 + 25 * bright), 1.0);
            }
            ASSERT_EQ(p[3], 255);
        }
    }
    // Makes sure the exact branch above really ran for some pixels.
    EXPECT_GT(saturated, 0);
}

TEST(RopeTexture, MadeOnceAndKept) {
    RopeScene s;
    s.Draw();
    host::Texture* first = s.RopeTexture();
    const int creates = s.game.rasterCreates;
    s.Draw();
    s.Draw();
    EXPECT_EQ(s.RopeTexture(), first);
    // An equal pointer alone could come from a texture destroyed and made again at the same
    // address. The unchanged create count rules that out.
    EXPECT_EQ(s.game.rasterCreates, creates);
}

TEST(RopeTexture, RefusedCreationIsRetriedEveryRopeFrameFromPixelsBuiltOnce) {
    struct Case {
        const char* name;
        bool rasterCreate, textureCreate;
    } cases[] = {{"raster refused", true, false}, {"texture refused", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RopeScene s;
        s.game.faults.rasterCreate = c.rasterCreate;
        s.game.faults.textureCreate = c.textureCreate;
        const uint8_t* kept = nullptr;
        for (int frame = 0; frame < 3; ++frame) {
            const host::Im3DBatch& b = s.Draw();
            EXPECT_EQ(b.raster, nullptr);  // drawn untextured, in tan
            EXPECT_GT(b.vertices[6].color.r, b.vertices[6].color.g);
            EXPECT_GT(b.vertices[6].color.g, b.vertices[6].color.b);
            EXPECT_EQ(s.RopeTexture(), nullptr);
            EXPECT_TRUE(s.game.rasters.empty());  // a refused texture's raster is destroyed
            EXPECT_TRUE(s.game.textures.empty());
            // The pattern is built on the first frame and kept, not built again.
            const uint8_t* pixels = s.RopePixels();
            ASSERT_NE(pixels, nullptr);
            // On the first frame there is no earlier pointer to compare. From the second on, the
            // same address shows that the pattern was kept.
            if (kept) {
                EXPECT_EQ(pixels, kept);
            }
            kept = pixels;
        }
        EXPECT_EQ(kept[0], 101);
        EXPECT_EQ(kept[1], 61);
        EXPECT_EQ(kept[2], 20);
        EXPECT_EQ(s.game.badDestroys, 0);
        if (c.textureCreate) {
            // Here each of the three frames gets a raster, fails on the texture and destroys the
            // raster again, hence three creates.
            EXPECT_EQ(s.game.rasterCreates, 3);
        }

        // The first rope frame after the host accepts is textured, with the kept pattern.
        s.game.faults = {};
        const host::Im3DBatch& b = s.Draw();
        ASSERT_NE(s.RopeTexture(), nullptr);
        EXPECT_EQ(b.raster, s.RopeTexture()->raster);
        host::RasterInfo* r = s.game.Raster(s.RopeTexture()->raster);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pixels[0], 101);
        // The offset is 508 + 65024 + 3 = 65535, the last byte of the raster, so the copy is
        // checked at its far end as well as at its start.
        EXPECT_EQ(r->pixels[4 * 127 + 512 * 127 + 3], 255);
        EXPECT_EQ(s.RopePixels(), nullptr);  // released once the texture holds them
    }
}

TEST(RopeTexture, UnloadReleasesThePatternKeptWhileRefused) {
    RopeScene s;
    s.game.faults.rasterCreate = true;
    // With the raster refused, this frame leaves pixels but no texture. The unload must free them
    // on their own, without relying on a texture being there.
    s.Draw();
    ASSERT_NE(s.RopePixels(), nullptr);
    reinterpret_cast<void (*)()>(s.h.Symbol("_ZN12KorvexSystem17UnloadKorvexModelEv"))();
    EXPECT_EQ(s.RopePixels(), nullptr);
    EXPECT_EQ(s.RopeTexture(), nullptr);
}

TEST(RopeTexture, UnlockableRasterStillGivesANamedWrappingTexture) {
    RopeScene s;
    // Only the lock fails, so raster and texture are still created. The texture is kept and used
    // for drawing, although the pattern could not be written into it.
    s.game.faults.rasterLock = true;
    const host::Im3DBatch& b = s.Draw();
    host::Texture* tex = s.RopeTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(b.raster, tex->raster);
    EXPECT_STREQ(tex->name, "korvex_rope_braided");
    EXPECT_EQ(tex->filterAddressing, 0x1102u);
    host::RasterInfo* r = s.game.Raster(tex->raster);
    ASSERT_NE(r, nullptr);
    // The first pixel must not show the pattern's colour, which confirms that the refused lock
    // really kept the pixels from being copied.
    EXPECT_FALSE(r->pixels[0] == 101 && r->pixels[1] == 61 && r->pixels[2] == 20);
}
