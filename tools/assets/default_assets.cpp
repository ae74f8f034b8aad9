// The default models and the button image, written with the fixture writers.
//
//   DeviceGlb -> Box (frame bar, brackets, arm bars, claw tines) -> one mesh per part
//             -> named nodes in one scene -> GLB with POSITION bounds
//   RopeGlb   -> Tube + braid texture;  ButtonPng -> Badge, 4 x 4 samples per pixel
#include "assets/default_assets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/gltf_builder.h"
#include "support/image_writer.h"

namespace assets {

namespace {

// ---------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------
struct V3 {
    float x, y, z;
};
float At(const V3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// An axis-aligned box as 6 faces of 4 vertices (flat normals), appended to `p`. Texture
// coordinates, when `uvPerMetre` is not 0, are the face's own two axes in metres times it
// (v grows downward). With `rgba`, every vertex carries that colour.
void Box(fixture::Primitive& p, V3 lo, V3 hi, float uvPerMetre = 0, const float* rgba = nullptr) {
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const uint32_t first = uint32_t(p.positions.size() / 3);
            const float us[4] = {At(lo, ua), At(hi, ua), At(hi, ua), At(lo, ua)};
            const float vs[4] = {At(lo, va), At(lo, va), At(hi, va), At(hi, va)};
            for (int c = 0; c < 4; ++c) {
                float pos[3], normal[3] = {0, 0, 0};
                pos[axis] = side ? At(hi, axis) : At(lo, axis);
                pos[ua] = us[c];
                pos[va] = vs[c];
                normal[axis] = side ? 1.0f : -1.0f;
                p.positions.insert(p.positions.end(), pos, pos + 3);
                p.normals.insert(p.normals.end(), normal, normal + 3);
                if (uvPerMetre != 0)
                    p.texcoords.insert(p.texcoords.end(), {us[c] * uvPerMetre, -vs[c] * uvPerMetre});
                if (rgba) p.colours.insert(p.colours.end(), rgba, rgba + 4);
            }
            // Corners run counter-clockwise seen from +axis; the near side turns them round.
            if (side)
                p.indices.insert(p.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            else
                p.indices.insert(p.indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
        }
}

// ---------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------
fixture::Image Pixels(int w, int h, uint8_t (*colour)(int x, int y, int c)) {
    fixture::Image image{w, h, 4, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) image.pixels.push_back(colour(x, y, c));
    return image;
}

// Diagonal yellow and black stripes, 8 px wide, seamless when repeated.
uint8_t Hazard(int x, int y, int c) {
    static const uint8_t kYellow[4] = {245, 190, 20, 255}, kBlack[4] = {30, 30, 32, 255};
    return ((x + y) / 8) % 2 ? kBlack[c] : kYellow[c];
}

// A braid: strands crossing at 45 degrees, lighter on their crowns.
uint8_t Braid(int x, int y, int c) {
    static const float kTan[3] = {205, 150, 70};
    if (c == 3) return 255;
    const float a = std::fabs(std::sin(float(x + y) * 0.3927f)), b = std::fabs(std::sin(float(x - y) * 0.3927f));
    return uint8_t(kTan[c] * (0.55f + 0.45f * std::max(a, b)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------------------
std::string DeviceGlb() {
    fixture::GltfBuilder b;
    b.SetValidatorMetadata(true);
    std::vector<int> roots;

    // Body: a bar across the car's nose, striped, centred on the arm's pivot line; two
    // brackets back into the car.
    fixture::Material stripes;
    stripes.name = "hazard_stripes";
    stripes.baseColourTexture =
        b.AddTexture(b.AddImage(fixture::EncodePng(Pixels(32, 16, Hazard)), "hazard_stripes"));
    fixture::Material steel;
    steel.name = "steel";
    steel.baseColour[0] = 0.22f, steel.baseColour[1] = 0.22f, steel.baseColour[2] = 0.24f;
    fixture::Primitive bar, brackets;
    bar.material = b.AddMaterial(stripes);
    brackets.material = b.AddMaterial(steel);
    Box(bar, {-0.85f, -0.12f, -0.05f}, {0.85f, 0.06f, 0.05f}, 2.0f);
    for (float x : {-0.5f, 0.5f}) Box(brackets, {x - 0.05f, -0.08f, 0.05f}, {x + 0.05f, 0.02f, 0.15f});
    roots.push_back(b.AddNode("bumper_frame", b.AddMesh("frame", {bar, brackets})));

    // Arm: two bars up from the pivot to the crossbar at 0.56 m, where the claw turns.
    // Vertex colours: yellow bars, an amber crossbar.
    const float yellow[4] = {0.96f, 0.76f, 0.10f, 1.0f}, amber[4] = {0.90f, 0.50f, 0.08f, 1.0f};
    fixture::Primitive arm;
    for (float x : {-0.32f, 0.32f}) Box(arm, {x - 0.03f, 0.0f, -0.03f}, {x + 0.03f, 0.535f, 0.03f}, 0, yellow);
    Box(arm, {-0.35f, 0.535f, -0.025f}, {0.35f, 0.585f, 0.025f}, 0, amber);
    fixture::Material painted;
    painted.name = "arm_paint";
    arm.material = b.AddMaterial(painted);
    roots.push_back(b.AddNode("korvex_net", b.AddMesh("arm", {arm})));

    // Claw, about its own hinge (the library lifts it 0.56 m up the arm and flips it half a
    // turn as the arm lowers): a hinge bar round the arm's crossbar, and three tines 0.3 m
    // long lying back toward the car when stowed, hanging down once flipped, each with a
    // tip that then curls forward.
    fixture::Material red;
    red.name = "claw_red";
    red.baseColour[0] = 0.82f, red.baseColour[1] = 0.16f, red.baseColour[2] = 0.10f;
    fixture::Primitive claw;
    claw.material = b.AddMaterial(red);
    Box(claw, {-0.28f, -0.04f, -0.04f}, {0.28f, 0.04f, 0.04f});
    for (float x : {-0.25f, 0.0f, 0.25f}) {
        Box(claw, {x - 0.02f, -0.02f, 0.04f}, {x + 0.02f, 0.02f, 0.30f});
        Box(claw, {x - 0.02f, -0.10f, 0.26f}, {x + 0.02f, -0.02f, 0.30f});
    }
    roots.push_back(b.AddNode("korvex_net.004", b.AddMesh("claw", {claw})));

    b.SetDefaultScene(b.AddScene(roots));
    return b.Glb();
}

// ---------------------------------------------------------------------------------------
// The rope and the button
// ---------------------------------------------------------------------------------------
std::string RopeGlb() {
    fixture::GltfBuilder b;
    b.SetValidatorMetadata(true);
    // An 8-sided tube 1 m long up +Y, 0.034 m across; the seam has its own column of
    // vertices so the braid wraps whole.
    constexpr int kSides = 8;
    constexpr float kRadius = 0.034f;
    fixture::Primitive tube;
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m <= kSides; ++m) {
            const float a = float(m) * 6.2831853f / kSides;
            const float c = m == kSides ? 1.0f : std::cos(a), s = m == kSides ? 0.0f : std::sin(a);
            tube.positions.insert(tube.positions.end(), {kRadius * c, float(k), kRadius * s});
            tube.normals.insert(tube.normals.end(), {c, 0.0f, s});
            tube.texcoords.insert(tube.texcoords.end(), {0.25f * float(m), 3.5f * float(k)});
        }
    for (uint32_t m = 0; m < kSides; ++m) {
        const uint32_t a = m, c = m + 1, d = kSides + 1 + m, e = kSides + 2 + m;
        tube.indices.insert(tube.indices.end(), {a, e, c, a, d, e});
    }
    fixture::Material braid;
    braid.name = "braid";
    braid.baseColourTexture = b.AddTexture(b.AddImage(fixture::EncodePng(Pixels(16, 16, Braid)), "braid"));
    tube.material = b.AddMaterial(braid);
    b.SetDefaultScene(b.AddScene({b.AddNode("rope", b.AddMesh("rope", {tube}))}));
    return b.Glb();
}

namespace {

// The badge at one point of a 128 px square: RGBA in 0..1.
void Badge(float x, float y, float out[4]) {
    const float dx = x - 64, dy = y - 64, r = std::sqrt(dx * dx + dy * dy);
    out[0] = out[1] = out[2] = out[3] = 0;
    if (r > 60) return;
    out[3] = 1;
    if (r > 53) {  // white rim
        out[0] = out[1] = out[2] = 1;
        return;
    }
    // Police blue, darker toward the bottom.
    const float shade = 1.0f - 0.35f * (y - 11) / 106;
    out[0] = 0.10f * shade, out[1] = 0.30f * shade, out[2] = 0.80f * shade;
    // The claw sign: a stem, a bar, and three tines hooked at their ends.
    const bool stem = std::fabs(dx) < 5 && y > 26 && y < 62;
    const bool bar = std::fabs(dx) < 30 && y >= 62 && y < 72;
    bool tine = false;
    for (float tx : {-26.0f, 0.0f, 26.0f}) {
        tine |= std::fabs(x - 64 - tx) < 4 && y >= 72 && y < 96;
        tine |= x - 64 - tx > -4 && x - 64 - tx < 12 && y >= 90 && y < 96;
    }
    if (stem || bar || tine) out[0] = out[1] = out[2] = 1;
}

}  // namespace

std::string ButtonPng() {
    constexpr int kSize = 128, kSamples = 4;
    fixture::Image image{kSize, kSize, 4, {}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    float c[4];
                    Badge(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples, c);
                    for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3];  // premultiplied
                    sum[3] += c[3];
                }
            const float alpha = sum[3] / (kSamples * kSamples);
            for (int i = 0; i < 3; ++i)
                image.pixels.push_back(uint8_t(sum[3] > 0 ? 255.0f * sum[i] / sum[3] + 0.5f : 0));
            image.pixels.push_back(uint8_t(255.0f * alpha + 0.5f));
        }
    return fixture::EncodePng(image);
}

}  // namespace assets
