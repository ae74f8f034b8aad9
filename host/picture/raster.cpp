// The software rasteriser: see raster.h for the route a recorded draw takes.
//
// [SECTION] Vector maths and the camera
// [SECTION] Triangles: near clip, rasterise, texture, blend
// [SECTION] Recorded draws, the carrier and the ground
// [SECTION] Files and contact sheets
#include "picture/raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace picture {

namespace {

// ---------------------------------------------------------------------------------------
// [SECTION] Vector maths and the camera
// ---------------------------------------------------------------------------------------
Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalise(Vec3 a) {
    const float n = std::sqrt(Dot(a, a));
    return n > 1e-12f ? Scale(a, 1.0f / n) : Vec3{0, 0, 0};
}

constexpr float kNear = 0.05f;        // metres in front of the eye
constexpr float kEmptyDepth = 1e30f;  // depth of a pixel nothing has covered
const Vec3 kSun = Normalise({0.35f, -0.55f, 0.76f});

struct View {
    Vec3 eye, right, up, forward;
    float focal, cx, cy;  // pixels per unit of tangent, image centre
};

View MakeView(const Camera& c, int width, int height) {
    View v;
    v.eye = c.eye;
    v.forward = Normalise(Sub(c.target, c.eye));
    v.right = Normalise(Cross(v.forward, c.up));
    v.up = Cross(v.right, v.forward);
    v.focal = 0.5f * float(height) / std::tan(0.5f * c.fovYDegrees * 3.14159265f / 180.0f);
    v.cx = 0.5f * float(width);
    v.cy = 0.5f * float(height);
    return v;
}

// A vertex in camera space with what is interpolated across a triangle.
struct CamVertex {
    Vec3 p;             // x right, y up, z along the view
    float r, g, b, a;   // 0..1
    float u, v;
};

}  // namespace

Canvas::Canvas(int w, int h, Rgba background) : width(w), height(h) {
    rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) memcpy(&rgba[i * 4], &background, 4);
    depth.assign(size_t(w) * h, kEmptyDepth);
}

Rgba Canvas::At(int x, int y) const {
    Rgba c{0, 0, 0, 0};
    if (x >= 0 && y >= 0 && x < width && y < height) memcpy(&c, &rgba[(size_t(y) * width + x) * 4], 4);
    return c;
}

Projected Project(const Camera& camera, int width, int height, Vec3 world) {
    const View v = MakeView(camera, width, height);
    const Vec3 d = Sub(world, v.eye);
    Projected p;
    p.depth = Dot(d, v.forward);
    p.inFront = p.depth > kNear;
    if (p.inFront) {
        p.x = v.cx + v.focal * Dot(d, v.right) / p.depth;
        p.y = v.cy - v.focal * Dot(d, v.up) / p.depth;
    }
    return p;
}

namespace {

// ---------------------------------------------------------------------------------------
// [SECTION] Triangles: near clip, rasterise, texture, blend
// ---------------------------------------------------------------------------------------
CamVertex Lerp(const CamVertex& a, const CamVertex& b, float t) {
    CamVertex o;
    o.p = Add(a.p, Scale(Sub(b.p, a.p), t));
    o.r = a.r + (b.r - a.r) * t, o.g = a.g + (b.g - a.g) * t;
    o.b = a.b + (b.b - a.b) * t, o.a = a.a + (b.a - a.a) * t;
    o.u = a.u + (b.u - a.u) * t, o.v = a.v + (b.v - a.v) * t;
    return o;
}

// Bilinear, wrapping in both directions (the library asks for wrap addressing).
void Sample(const host::RasterInfo& t, float u, float v, float out[4]) {
    const float x = u * float(t.width) - 0.5f, y = v * float(t.height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    auto wrap = [](long i, int n) { return int(((i % n) + n) % n); };
    const int x0 = wrap(long(fx), t.width), x1 = wrap(long(fx) + 1, t.width);
    const int y0 = wrap(long(fy), t.height), y1 = wrap(long(fy) + 1, t.height);
    for (int c = 0; c < 4; ++c) {
        auto px = [&](int xx, int yy) { return float(t.pixels[(size_t(yy) * t.width + xx) * 4 + c]); };
        const float top = px(x0, y0) * (1 - ax) + px(x1, y0) * ax;
        const float bottom = px(x0, y1) * (1 - ax) + px(x1, y1) * ax;
        out[c] = (top * (1 - ay) + bottom * ay) / 255.0f;
    }
}

// A blend factor of RenderWare's numbering for one channel.
float Factor(int blend, float srcAlpha, float src, float dst) {
    switch (blend) {
        case 1: return 0.0f;                  // zero
        case 2: return 1.0f;                  // one
        case 3: return src;                   // source colour
        case 4: return 1.0f - src;            // inverse source colour
        case 5: return srcAlpha;              // source alpha
        case 6: return 1.0f - srcAlpha;       // inverse source alpha
        case 9: return dst;                   // destination colour
        case 10: return 1.0f - dst;           // inverse destination colour
        default: return 1.0f;
    }
}

void Rasterise(Canvas& canvas, const View& view, const DrawState& state, const CamVertex (&input)[3],
               float shade) {
    // Counter-clockwise on screen (y down: positive area), so that "inside" is one sign.
    float sx[3], sy[3], iz[3];
    for (int i = 0; i < 3; ++i) {
        iz[i] = 1.0f / input[i].p.z;
        sx[i] = view.cx + view.focal * input[i].p.x * iz[i];
        sy[i] = view.cy - view.focal * input[i].p.y * iz[i];
    }
    float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (!(std::fabs(area) > 1e-12f)) return;
    const CamVertex* tri[3] = {&input[0], &input[1], &input[2]};
    if (area < 0) {
        std::swap(sx[1], sx[2]), std::swap(sy[1], sy[2]), std::swap(iz[1], iz[2]), std::swap(tri[1], tri[2]);
        area = -area;
    }
    // An edge's function is worked out from its endpoints in one fixed order, so the two
    // triangles sharing an edge get exactly opposite values, and a pixel centre on it goes
    // to one of them only (never blended twice, never left out).
    auto edge = [&](int j, int k, float px, float py) {
        const bool forward = sy[j] < sy[k] || (sy[j] == sy[k] && sx[j] < sx[k]);
        const int a = forward ? j : k, b = forward ? k : j;
        const float e = (sx[b] - sx[a]) * (py - sy[a]) - (sy[b] - sy[a]) * (px - sx[a]);
        return forward ? e : -e;
    };
    auto owns = [&](int j, int k) { return sy[k] > sy[j] || (sy[k] == sy[j] && sx[k] > sx[j]); };
    const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    const int x1 = std::min(canvas.width - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    const int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    const int y1 = std::min(canvas.height - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float w[3];
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const int j = (i + 1) % 3, k = (i + 2) % 3;
                const float e = edge(j, k, px, py);
                inside = e > 0 || (e == 0 && owns(j, k));
                w[i] = e / area;
            }
            if (!inside) continue;
            const float invDepth = w[0] * iz[0] + w[1] * iz[1] + w[2] * iz[2];
            const float depth = 1.0f / invDepth;
            float& stored = canvas.depth[size_t(y) * canvas.width + x];
            if (state.depthTest && depth > stored) continue;
            // Perspective-correct weights for the vertex attributes.
            float q[3];
            for (int i = 0; i < 3; ++i) q[i] = w[i] * iz[i] / invDepth;
            auto mix = [&](float CamVertex::*m) { return q[0] * tri[0]->*m + q[1] * tri[1]->*m + q[2] * tri[2]->*m; };
            float src[4] = {mix(&CamVertex::r), mix(&CamVertex::g), mix(&CamVertex::b),
                            state.vertexAlpha ? mix(&CamVertex::a) : 1.0f};
            if (state.texture) {
                float texel[4];
                Sample(*state.texture, mix(&CamVertex::u), mix(&CamVertex::v), texel);
                for (int c = 0; c < 4; ++c) src[c] *= texel[c];
            }
            for (int c = 0; c < 3; ++c) src[c] *= shade;
            uint8_t* out = &canvas.rgba[(size_t(y) * canvas.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const float dst = out[c] / 255.0f;
                const float v = src[c] * Factor(state.srcBlend, src[3], src[c], dst) +
                                dst * Factor(state.destBlend, src[3], src[c], dst);
                out[c] = uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            }
            out[3] = 255;
            if (state.depthWrite) stored = depth;
        }
}

// Clips against the near plane (a triangle becomes none, one or two) and rasterises.
void ClipAndRasterise(Canvas& canvas, const View& view, const DrawState& state, const CamVertex (&tri)[3],
                      float shade) {
    CamVertex poly[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const CamVertex& a = tri[i];
        const CamVertex& b = tri[(i + 1) % 3];
        const bool aIn = a.p.z > kNear, bIn = b.p.z > kNear;
        if (aIn) poly[n++] = a;
        if (aIn != bIn) poly[n++] = Lerp(a, b, (kNear - a.p.z) / (b.p.z - a.p.z));
    }
    for (int i = 1; i + 1 < n; ++i) Rasterise(canvas, view, state, {poly[0], poly[i], poly[i + 1]}, shade);
}

}  // namespace

void DrawTriangles(Canvas& canvas, const Camera& camera, const DrawState& state,
                   const host::ImVertex* vertices, size_t vertexCount, const host::RwMatrix& m,
                   const uint16_t* indices, size_t indexCount, uint32_t flags) {
    const View view = MakeView(camera, canvas.width, canvas.height);
    DrawState s = state;
    if (!(flags & kFlagTexCoords)) s.texture = nullptr;
    if (s.texture && (s.texture->width <= 0 || s.texture->height <= 0 ||
                      s.texture->pixels.size() < size_t(s.texture->width) * s.texture->height * 4))
        s.texture = nullptr;
    for (size_t t = 0; t + 3 <= indexCount; t += 3) {
        CamVertex tri[3];
        Vec3 world[3];
        bool inRange = true;
        for (int i = 0; i < 3; ++i) {
            const uint16_t index = indices[t + i];
            if (index >= vertexCount) {
                inRange = false;
                break;
            }
            const host::ImVertex& v = vertices[index];
            world[i] = Add(Add(Add(Scale(m.right, v.pos.x), Scale(m.up, v.pos.y)), Scale(m.at, v.pos.z)), m.pos);
            const Vec3 d = Sub(world[i], view.eye);
            tri[i].p = {Dot(d, view.right), Dot(d, view.up), Dot(d, view.forward)};
            const bool coloured = flags & kFlagColours;
            tri[i].r = coloured ? v.color.r / 255.0f : 1.0f;
            tri[i].g = coloured ? v.color.g / 255.0f : 1.0f;
            tri[i].b = coloured ? v.color.b / 255.0f : 1.0f;
            tri[i].a = coloured ? v.color.a / 255.0f : 1.0f;
            tri[i].u = v.u;
            tri[i].v = v.v;
        }
        if (!inRange) continue;
        float shade = 1.0f;
        if (s.shadeFaces) {
            Vec3 n = Normalise(Cross(Sub(world[1], world[0]), Sub(world[2], world[0])));
            if (Dot(n, Sub(view.eye, world[0])) < 0) n = Scale(n, -1.0f);  // the side seen
            shade = 0.45f + 0.55f * std::max(0.0f, Dot(n, kSun));
        }
        ClipAndRasterise(canvas, view, s, tri, shade);
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Recorded draws, the carrier and the ground
// ---------------------------------------------------------------------------------------
void DrawRecorded(Canvas& canvas, const Camera& camera, const host::Game& game, bool shadeFaces) {
    // Render state numbers as the library sets them.
    enum { kRaster = 1, kDepthTest = 6, kDepthWrite = 8, kSrcBlend = 10, kDestBlend = 11, kVertexAlpha = 12 };
    DrawState state;
    state.shadeFaces = shadeFaces;
    uintptr_t raster = 0;
    for (const host::RwCall& call : game.rwCalls) {
        if (call.kind == host::RwCallKind::RenderState) {
            switch (call.state) {
                case kRaster: raster = call.value; break;
                case kDepthTest: state.depthTest = call.value != 0; break;
                case kDepthWrite: state.depthWrite = call.value != 0; break;
                case kSrcBlend: state.srcBlend = int(call.value); break;
                case kDestBlend: state.destBlend = int(call.value); break;
                case kVertexAlpha: state.vertexAlpha = call.value != 0; break;
                default: break;
            }
            continue;
        }
        if (call.kind != host::RwCallKind::RenderIndexed || call.batch >= game.batches.size()) continue;
        const host::Im3DBatch& b = game.batches[call.batch];
        if (!b.accepted || b.primType != 3) continue;  // 3: triangle list
        DrawState s = state;
        auto it = game.rasters.find(reinterpret_cast<void*>(raster));
        s.texture = it == game.rasters.end() ? nullptr : &it->second;
        DrawTriangles(canvas, camera, s, b.vertices.data(), b.vertices.size(), b.matrix,
                      b.indices.data(), b.indices.size(), b.flags);
    }
}

namespace {

void Quad(std::vector<host::ImVertex>& v, std::vector<uint16_t>& idx, const Vec3 (&corner)[4], Rgba colour) {
    const uint16_t first = uint16_t(v.size());
    for (const Vec3& c : corner) v.push_back({c, {0, 0, 0}, colour, 0, 0});
    idx.insert(idx.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2),
                           uint16_t(first + 3)});
}

const host::RwMatrix kIdentity{{1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};

}  // namespace

void DrawBox(Canvas& canvas, const Camera& camera, const host::Matrix& frame,
             const host::ColModel& box, Rgba colour) {
    std::vector<host::ImVertex> v;
    std::vector<uint16_t> idx;
    auto at = [&](float x, float y, float z) {
        return Add(Add(Add(Scale(frame.right, x), Scale(frame.forward, y)), Scale(frame.up, z)), frame.pos);
    };
    const Vec3 lo = box.bboxMin, hi = box.bboxMax;
    const Vec3 c[8] = {at(lo.x, lo.y, lo.z), at(hi.x, lo.y, lo.z), at(hi.x, hi.y, lo.z), at(lo.x, hi.y, lo.z),
                       at(lo.x, lo.y, hi.z), at(hi.x, lo.y, hi.z), at(hi.x, hi.y, hi.z), at(lo.x, hi.y, hi.z)};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    for (const auto& f : faces) Quad(v, idx, {c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, colour);
    DrawState s;
    s.shadeFaces = true;
    DrawTriangles(canvas, camera, s, v.data(), v.size(), kIdentity, idx.data(), idx.size(), kFlagColours);
}

void DrawGround(Canvas& canvas, const Camera& camera, const host::Game& game, Vec3 centre, float half,
                float step) {
    const int n = std::max(1, int(std::ceil(2 * half / step)));
    std::vector<float> z(size_t(n + 1) * (n + 1));
    std::vector<bool> found(z.size());
    host::Game& g = const_cast<host::Game&>(game);  // probing only reads the host's ground
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float gz = 0;
            const size_t k = size_t(j) * (n + 1) + i;
            found[k] = g.GroundAt(centre.x - half + i * step, centre.y - half + j * step, centre.z + 50.0f, &gz);
            z[k] = gz;
        }
    std::vector<host::ImVertex> v;
    std::vector<uint16_t> idx;
    DrawState s;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const size_t k = size_t(j) * (n + 1) + i;
            if (!found[k] || !found[k + 1] || !found[k + n + 1] || !found[k + n + 2]) continue;
            const float x = centre.x - half + i * step, y = centre.y - half + j * step;
            const Rgba colour = (i + j) % 2 ? Rgba{118, 122, 112, 255} : Rgba{134, 138, 127, 255};
            Quad(v, idx, {{x, y, z[k]}, {x + step, y, z[k + 1]}, {x + step, y + step, z[k + n + 2]},
                          {x, y + step, z[k + n + 1]}}, colour);
            if (v.size() > 60000) {  // 16-bit indices
                DrawTriangles(canvas, camera, s, v.data(), v.size(), kIdentity, idx.data(), idx.size(), kFlagColours);
                v.clear(), idx.clear();
            }
        }
    DrawTriangles(canvas, camera, s, v.data(), v.size(), kIdentity, idx.data(), idx.size(), kFlagColours);
}

void DrawScene(Canvas& canvas, const Camera& camera, const host::Game& game, const std::vector<Car>& cars,
               Vec3 groundCentre, bool shadeFaces) {
    constexpr float kGroundHalf = 60.0f, kGroundStep = 2.0f;
    DrawGround(canvas, camera, game, groundCentre, kGroundHalf, kGroundStep);
    host::Game& g = const_cast<host::Game&>(game);  // the lookups below only read
    for (const Car& car : cars) {
        const host::Vehicle* v = car.vehicle;
        if (!v || !v->matrix) continue;
        const host::VehicleExtra& extra = g.Extra(v);
        if (extra.hasColModel) DrawBox(canvas, camera, *v->matrix, extra.col, car.colour);
    }
    DrawRecorded(canvas, camera, game, shadeFaces);
}

void DrawSprite(Canvas& canvas, const host::Game& game, const host::SpriteDraw& sprite) {
    if (game.ScreenW() == 0 || game.ScreenH() == 0) return;
    const float sx = float(canvas.width) / float(game.ScreenW()), sy = float(canvas.height) / float(game.ScreenH());
    const float x0 = sprite.x * sx, y0 = sprite.y * sy, x1 = (sprite.x + sprite.w) * sx, y1 = (sprite.y + sprite.h) * sy;
    const host::RasterInfo* texture = nullptr;
    if (sprite.texture) {
        const auto it = game.rasters.find(sprite.texture->raster);
        if (it != game.rasters.end() && it->second.width > 0 && it->second.height > 0 &&
            it->second.pixels.size() >= size_t(it->second.width) * it->second.height * 4)
            texture = &it->second;
    }
    for (int y = std::max(0, int(std::floor(y0))); y < std::min(canvas.height, int(std::ceil(y1))); ++y)
        for (int x = std::max(0, int(std::floor(x0))); x < std::min(canvas.width, int(std::ceil(x1))); ++x) {
            const float u = (x + 0.5f - x0) / (x1 - x0), v = (y + 0.5f - y0) / (y1 - y0);
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            uint8_t texel[4] = {255, 255, 255, 255};
            if (texture) {
                const int tx = std::min(texture->width - 1, int(u * texture->width));
                const int ty = std::min(texture->height - 1, int(v * texture->height));
                memcpy(texel, &texture->pixels[(size_t(ty) * texture->width + tx) * 4], 4);
            }
            const uint8_t tint[4] = {sprite.colour.r, sprite.colour.g, sprite.colour.b, sprite.colour.a};
            const float alpha = texel[3] * tint[3] / (255.0f * 255.0f);
            uint8_t* out = &canvas.rgba[(size_t(y) * canvas.width + x) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(std::lround(out[c] * (1 - alpha) + texel[c] * tint[c] / 255.0f * alpha));
        }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Files and contact sheets
// ---------------------------------------------------------------------------------------
bool WritePng(const std::string& path, const Canvas& canvas) {
    if (canvas.width <= 0 || canvas.height <= 0) return false;
    return stbi_write_png(path.c_str(), canvas.width, canvas.height, 4, canvas.rgba.data(),
                          canvas.width * 4) != 0;
}

namespace {

// Columns of a 5 x 7 letter, bit 0 the top row.
struct Glyph {
    char c;
    uint8_t columns[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}}, {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}},
    {'2', {0x42, 0x61, 0x51, 0x49, 0x46}}, {'3', {0x21, 0x41, 0x45, 0x4B, 0x31}},
    {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}}, {'5', {0x27, 0x45, 0x45, 0x45, 0x39}},
    {'6', {0x3C, 0x4A, 0x49, 0x49, 0x30}}, {'7', {0x01, 0x71, 0x09, 0x05, 0x03}},
    {'8', {0x36, 0x49, 0x49, 0x49, 0x36}}, {'9', {0x06, 0x49, 0x49, 0x29, 0x1E}},
    {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}}, {'B', {0x7F, 0x49, 0x49, 0x49, 0x36}},
    {'C', {0x3E, 0x41, 0x41, 0x41, 0x22}}, {'D', {0x7F, 0x41, 0x41, 0x22, 0x1C}},
    {'E', {0x7F, 0x49, 0x49, 0x49, 0x41}}, {'F', {0x7F, 0x09, 0x09, 0x09, 0x01}},
    {'G', {0x3E, 0x41, 0x49, 0x49, 0x7A}}, {'H', {0x7F, 0x08, 0x08, 0x08, 0x7F}},
    {'I', {0x00, 0x41, 0x7F, 0x41, 0x00}}, {'J', {0x20, 0x40, 0x41, 0x3F, 0x01}},
    {'K', {0x7F, 0x08, 0x14, 0x22, 0x41}}, {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}},
    {'M', {0x7F, 0x02, 0x0C, 0x02, 0x7F}}, {'N', {0x7F, 0x04, 0x08, 0x10, 0x7F}},
    {'O', {0x3E, 0x41, 0x41, 0x41, 0x3E}}, {'P', {0x7F, 0x09, 0x09, 0x09, 0x06}},
    {'Q', {0x3E, 0x41, 0x51, 0x21, 0x5E}}, {'R', {0x7F, 0x09, 0x19, 0x29, 0x46}},
    {'S', {0x46, 0x49, 0x49, 0x49, 0x31}}, {'T', {0x01, 0x01, 0x7F, 0x01, 0x01}},
    {'U', {0x3F, 0x40, 0x40, 0x40, 0x3F}}, {'V', {0x1F, 0x20, 0x40, 0x20, 0x1F}},
    {'W', {0x3F, 0x40, 0x38, 0x40, 0x3F}}, {'X', {0x63, 0x14, 0x08, 0x14, 0x63}},
    {'Y', {0x07, 0x08, 0x70, 0x08, 0x07}}, {'Z', {0x61, 0x51, 0x49, 0x45, 0x43}},
    {'-', {0x08, 0x08, 0x08, 0x08, 0x08}}, {'.', {0x00, 0x60, 0x60, 0x00, 0x00}},
};

void Put(Canvas& canvas, int x, int y, Rgba colour) {
    if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height)
        memcpy(&canvas.rgba[(size_t(y) * canvas.width + x) * 4], &colour, 4);
}

}  // namespace

void DrawLabel(Canvas& canvas, int x, int y, const std::string& text, int scale) {
    constexpr int kAdvance = 6, kRows = 7, kPad = 2;
    const int w = int(text.size()) * kAdvance * scale + 2 * kPad, h = kRows * scale + 2 * kPad;
    for (int yy = 0; yy < h; ++yy)  // a darkened band under the text
        for (int xx = 0; xx < w; ++xx) {
            const Rgba c = canvas.At(x + xx, y + yy);
            Put(canvas, x + xx, y + yy, {uint8_t(c.r / 3), uint8_t(c.g / 3), uint8_t(c.b / 3), 255});
        }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
        for (const Glyph& g : kGlyphs) {
            if (g.c != c) continue;
            for (int col = 0; col < 5; ++col)
                for (int row = 0; row < kRows; ++row)
                    if (g.columns[col] >> row & 1)
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                Put(canvas, x + kPad + (int(i) * kAdvance + col) * scale + sx,
                                    y + kPad + row * scale + sy, {255, 255, 255, 255});
        }
    }
}

Canvas ContactSheet(const std::vector<const Canvas*>& pictures, int columns, Rgba background,
                    const std::vector<std::string>& labels) {
    constexpr int kMargin = 8;
    int cellW = 0, cellH = 0;
    for (const Canvas* p : pictures) cellW = std::max(cellW, p->width), cellH = std::max(cellH, p->height);
    columns = std::max(1, std::min(columns, int(pictures.size())));
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    Canvas sheet(kMargin + columns * (cellW + kMargin), kMargin + rows * (cellH + kMargin), background);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Canvas& p = *pictures[i];
        const int ox = kMargin + int(i % columns) * (cellW + kMargin);
        const int oy = kMargin + int(i / columns) * (cellH + kMargin);
        for (int y = 0; y < p.height; ++y)
            memcpy(&sheet.rgba[(size_t(oy + y) * sheet.width + ox) * 4], &p.rgba[size_t(y) * p.width * 4],
                   size_t(p.width) * 4);
        if (i < labels.size() && !labels[i].empty()) DrawLabel(sheet, ox + 4, oy + 4, labels[i]);
    }
    return sheet;
}

}  // namespace picture
