// The software rasteriser: where a quad lands, texture pixels, depth, blending, clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/raster.h"

namespace {

using host::ImVertex;
using host::Rgba;
using host::RwMatrix;
using host::Vec3;

constexpr Rgba kSky{10, 20, 30, 255};
const RwMatrix kIdentity{{1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};

// A camera 10 m behind the origin on -Y looking along +Y, 90 degrees high: on a 101 px
// square, a point (x, 0, z) lands at (50.5 + 5.05 x, 50.5 - 5.05 z).
picture::Camera FrontCamera() {
    picture::Camera c;
    c.eye = {0, -10, 0};
    c.target = {0, 0, 0};
    c.fovYDegrees = 90;
    return c;
}

// A quad in model space: corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) at model z,
// with texture coordinates 0..1 from the first corner (v = 0 along y1, the top).
struct Quad {
    std::vector<ImVertex> vertices;
    std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3};
    Quad(float x0, float y0, float x1, float y1, float z, Rgba colour) {
        vertices = {{{x0, y0, z}, {0, 0, 1}, colour, 0, 1},
                    {{x1, y0, z}, {0, 0, 1}, colour, 1, 1},
                    {{x1, y1, z}, {0, 0, 1}, colour, 1, 0},
                    {{x0, y1, z}, {0, 0, 1}, colour, 0, 0}};
    }
    void Draw(picture::Canvas& canvas, const picture::DrawState& state, const RwMatrix& m,
              uint32_t flags = picture::kFlagColours) const {
        picture::DrawTriangles(canvas, FrontCamera(), state, vertices.data(), vertices.size(), m,
                               indices.data(), indices.size(), flags);
    }
};

// A vertical quad in the y = `depth` plane (model y up is world z through this matrix).
RwMatrix Upright(Vec3 pos) { return {{1, 0, 0}, 0, {0, 0, 1}, 0, {0, -1, 0}, 0, pos, 0}; }

bool Same(Rgba a, Rgba b) { return a == b; }

TEST(Raster, QuadLandsOnThePixelsTheCameraGives) {
    // Model quad x -2..2, y -1..1, through the matrix: world x -1..3, z -0.5..1.5, at y 0.
    // Screen: x 45.45..65.65, y 42.925..53.025; a pixel is covered when its centre is inside.
    picture::Canvas canvas(101, 101, kSky);
    const Rgba red{200, 40, 40, 255};
    Quad(-2, -1, 2, 1, 0, red).Draw(canvas, {}, Upright({1, 0, 0.5f}));
    struct Case {
        int x, y;
        bool covered;
    } cases[] = {
        {45, 48, true},  {44, 48, false},  // left edge: centre 45.5 is past 45.45
        {65, 48, true},  {66, 48, false},  // right edge: 65.5 inside 65.65
        {55, 43, true},  {55, 42, false},  // top edge: 43.5 past 42.925
        {55, 52, true},  {55, 53, false},  // bottom edge: 52.5 inside 53.025
        {55, 48, true},  {30, 48, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        const Rgba got = canvas.At(c.x, c.y);
        EXPECT_EQ(Same(got, red), c.covered) << c.x << "," << c.y;
        if (!c.covered) {
            EXPECT_TRUE(Same(got, kSky)) << c.x << "," << c.y;
        }
    }
    const picture::Projected corner = picture::Project(FrontCamera(), 101, 101, {3, 0, 1.5f});
    EXPECT_NEAR(corner.x, 65.65f, 1e-3f);
    EXPECT_NEAR(corner.y, 42.925f, 1e-3f);
    EXPECT_NEAR(corner.depth, 10.0f, 1e-4f);
}

TEST(Raster, TexturedQuadShowsTheTexturePixelsTheRightWayUp) {
    // 2 x 2 texture: top row red, green; bottom row blue, white.
    host::RasterInfo texture{2, 2, 32, 0x504, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    picture::Canvas canvas(101, 101, kSky);
    picture::DrawState state;
    state.texture = &texture;
    // World x -4..4, z -4..4: screen 30.3..70.7 both ways; texel centres at +-2 -> 40.4, 60.6.
    const Rgba white{255, 255, 255, 255};
    Quad(-4, -4, 4, 4, 0, white).Draw(canvas, state, Upright({0, 0, 0}), picture::kFlagColours | picture::kFlagTexCoords);
    struct Case {
        int x, y;
        Rgba want;
    } cases[] = {{40, 40, {255, 0, 0, 255}}, {60, 40, {0, 255, 0, 255}},
                 {40, 60, {0, 0, 255, 255}}, {60, 60, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        const Rgba got = canvas.At(c.x, c.y);
        EXPECT_NEAR(got.r, c.want.r, 8) << c.x << "," << c.y;
        EXPECT_NEAR(got.g, c.want.g, 8) << c.x << "," << c.y;
        EXPECT_NEAR(got.b, c.want.b, 8) << c.x << "," << c.y;
    }
    // Without the texture-coordinate flag the raster is not used.
    picture::Canvas plain(101, 101, kSky);
    Quad(-4, -4, 4, 4, 0, white).Draw(plain, state, Upright({0, 0, 0}));
    EXPECT_TRUE(Same(plain.At(40, 40), white));
}

TEST(Raster, NearerOfTwoOverlappingQuadsWinsInEitherOrder) {
    const Rgba nearColour{0, 200, 0, 255}, farColour{0, 0, 200, 255};
    const Quad nearQuad(-2, -2, 2, 2, 0, nearColour), farQuad(-4, -4, 4, 4, 0, farColour);
    for (bool nearFirst : {true, false}) {
        picture::Canvas canvas(101, 101, kSky);
        const RwMatrix nearAt = Upright({0, -2, 0}), farAt = Upright({0, 2, 0});
        if (nearFirst) {
            nearQuad.Draw(canvas, {}, nearAt);
            farQuad.Draw(canvas, {}, farAt);
        } else {
            farQuad.Draw(canvas, {}, farAt);
            nearQuad.Draw(canvas, {}, nearAt);
        }
        EXPECT_TRUE(Same(canvas.At(50, 50), nearColour)) << nearFirst;
        // The far quad is wider on screen (4 m at 12 m) than the near one (2 m at 8 m).
        EXPECT_TRUE(Same(canvas.At(50, 50 - 13), farColour)) << nearFirst;
    }
}

TEST(Raster, VertexAlphaBlendsOnlyWhenTheRenderStateSaysSo) {
    const Rgba halfRed{255, 0, 0, 128}, blue{0, 0, 255, 255};
    for (bool vertexAlpha : {true, false}) {
        picture::Canvas canvas(101, 101, kSky);
        Quad(-3, -3, 3, 3, 0, blue).Draw(canvas, {}, Upright({0, 1, 0}));
        picture::DrawState state;
        state.vertexAlpha = vertexAlpha;
        Quad(-2, -2, 2, 2, 0, halfRed).Draw(canvas, state, Upright({0, 0, 0}));
        const Rgba got = canvas.At(50, 50);
        if (vertexAlpha) {
            EXPECT_NEAR(got.r, 128, 2);
            EXPECT_NEAR(got.b, 127, 2);
        } else {
            EXPECT_EQ(got.r, 255);
            EXPECT_EQ(got.b, 0);
        }
    }
}

TEST(Raster, TriangleThroughTheEyeIsClippedNotWrapped) {
    // A floor quad from behind the camera to far ahead: only the part in front shows, in
    // the lower half of the picture (the floor is below the eye).
    picture::Canvas canvas(101, 101, kSky);
    const Rgba grey{90, 90, 90, 255};
    Quad(-5, -20, 5, 30, -1, grey).Draw(canvas, {}, kIdentity);
    EXPECT_TRUE(Same(canvas.At(50, 90), grey));
    EXPECT_TRUE(Same(canvas.At(50, 40), kSky));
    EXPECT_TRUE(Same(canvas.At(50, 10), kSky));
}

TEST(Raster, IndexPastTheVerticesDrawsNothingOfItsTriangle) {
    picture::Canvas canvas(101, 101, kSky);
    Quad q(-2, -2, 2, 2, 0, {255, 255, 0, 255});
    q.indices = {0, 1, 7, 0, 2, 3};
    q.Draw(canvas, {}, Upright({0, 0, 0}));
    EXPECT_TRUE(Same(canvas.At(45, 45), {255, 255, 0, 255}));  // the second triangle (upper left)
    EXPECT_TRUE(Same(canvas.At(55, 55), kSky));                 // the first one's half
}

}  // namespace

// The HUD button over a picture: screen pixels scaled to the canvas, the texture's pixels
// the right way up, tinted by the sprite's colour and blended by its alpha.
TEST(Raster, SpriteLandsScaledFromTheScreenAndTakesItsColour) {
    host::Game& g = host::Game::Get();
    g.Reset();
    g.SetScreen(640, 448);
    static int rasterKey;
    host::RasterInfo& r = g.rasters[&rasterKey];
    r.width = 2, r.height = 2;
    r.pixels = {255, 0, 0, 255, 0, 0, 255, 255,    // top: red, blue
                0, 255, 0, 255, 255, 255, 255, 0};  // bottom: green, clear
    host::Texture texture{};
    texture.raster = &rasterKey;
    struct Case {
        Rgba colour;
        int x, y;
        Rgba want;
    } cases[] = {
        {{255, 255, 255, 255}, 52, 27, {255, 0, 0, 255}},  // top left of the square
        {{255, 255, 255, 255}, 68, 27, {0, 0, 255, 255}},
        {{255, 255, 255, 255}, 52, 43, {0, 255, 0, 255}},
        {{255, 255, 255, 255}, 68, 43, {10, 20, 30, 255}},  // a clear texel: the sky
        {{255, 255, 255, 255}, 49, 27, {10, 20, 30, 255}},  // left of the square
        {{255, 255, 255, 255}, 52, 24, {10, 20, 30, 255}},  // above it
        {{255, 215, 0, 255}, 68, 27, {0, 0, 0, 255}},       // gold on blue
        {{255, 255, 255, 128}, 52, 27, {133, 10, 15, 255}},  // half see-through red
    };
    for (const Case& c : cases) {
        picture::Canvas canvas(320, 224, kSky);
        picture::DrawSprite(canvas, g, {&texture, 100, 50, 40, 40, c.colour});  // canvas 50..70, 25..45
        const Rgba got = canvas.At(c.x, c.y);
        EXPECT_EQ(got.r, c.want.r) << c.x << "," << c.y;
        EXPECT_EQ(got.g, c.want.g) << c.x << "," << c.y;
        EXPECT_EQ(got.b, c.want.b) << c.x << "," << c.y;
    }
    g.rasters.erase(&rasterKey);
}
