// The rope between the two vehicles: a sagging eight-sided tube from the police bumper to
// the snared wheel, resting on the ground where the ground is close below it.
//
//   HookOf_RenderEffects (while SNARED) -> RenderTether
//     -> endpoints -> curve (sag, ground band, floor) -> frames -> GetRopeTexture
//     -> rings -> render states -> RwIm3DTransform -> RwIm3DRenderIndexedPrimitive -> RwIm3DEnd
//
// Per frame: the only allocation is the vertex array, freed before returning. The index
// array and the ring table never change and are built once.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "assets/rope_texture.h"
#include "game/host_calls.h"
#include "game/korvex_system.h"
#include "game/vector_math.h"

namespace {

// ---------------------------------------------------------------------------------------
// Shape of the rope
// ---------------------------------------------------------------------------------------
constexpr float kTubeRadius = 0.034f;
constexpr float kInvTubeRadius = 29.411762f;  // 1 / 0.034
constexpr int kSegments = 20;
constexpr int kPoints = kSegments + 1;
constexpr int kSides = 8;
constexpr int kRing = kSides + 1;  // the last vertex closes the texture seam
constexpr int kVertexCount = kPoints * kRing;          // 189
constexpr int kIndexCount = kSegments * kSides * 6;    // 960

constexpr float kBumperLift = 0.05f;
constexpr float kShortestRope = 0.2f;
constexpr float kSlackSagFactor = 0.55f;
constexpr float kTautSag = 0.04f;  // a taut rope still droops a little at its middle
constexpr float kNoSag = 0.001f;
constexpr float kFloorBelowLowerEnd = 0.25f;
constexpr float kProbeAbove = 0.4f;
constexpr float kBandBelow = 2.5f;   // deeper ground (a drop) is ignored
constexpr float kBandAbove = 0.15f;  // higher ground (a kerb) is ignored
constexpr float kGroundClearance = 0.015f;  // above the tube's radius
constexpr float kZeroLength = 0.0001f;
constexpr float kNearVertical = 0.85f;
constexpr float kPi = 3.14159265f;

constexpr float kVPerMetre = 3.5f;
constexpr float kUPerSide = 0.25f;  // the texture wraps twice around the tube

constexpr uint32_t kTransformFlags = 25;  // texture coordinates, positions and colours

// Unit vector, or the fall-back when the length is 0.0001 or less.
inline CVector NormalOr(const CVector& v, const CVector& fallback) {
    const float len = std::sqrt(Dot(v, v));
    if (len <= kZeroLength) return fallback;
    return v * (1.0f / len);
}

// ---------------------------------------------------------------------------------------
// Tables built once
// ---------------------------------------------------------------------------------------
struct RopeTables {
    float cosTheta[kRing];
    float sinTheta[kRing];
    uint16_t indices[kIndexCount];
    RwMatrixTag identity;

    RopeTables() {
        for (int m = 0; m < kRing; ++m) {
            const float theta = static_cast<float>(m) * (2.0f * kPi / kSides);
            cosTheta[m] = std::cos(theta);
            sinTheta[m] = std::sin(theta);
        }
        int n = 0;
        for (int k = 0; k < kSegments; ++k) {
            for (int m = 0; m < kSides; ++m) {
                const uint16_t a = static_cast<uint16_t>(kRing * k + m);
                const uint16_t b = static_cast<uint16_t>(a + 1);
                const uint16_t c = static_cast<uint16_t>(kRing * (k + 1) + m + 1);
                const uint16_t e = static_cast<uint16_t>(kRing * (k + 1) + m);
                indices[n++] = a, indices[n++] = b, indices[n++] = c;
                indices[n++] = a, indices[n++] = c, indices[n++] = e;
            }
        }
        identity = RwMatrixTag{{1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};
    }
};

RopeTables& Tables() {
    static RopeTables tables;  // set up on the first rope drawn
    return tables;
}

inline void SetState(int state, uintptr_t value) {
    g_pfnRwRenderStateSet(state, reinterpret_cast<void*>(value));
}

}  // namespace

void KorvexSystem::RenderTether() {
    if (m_State != SNARED || !m_pPoliceVeh || !m_pSuspectVeh) return;
    if (!g_pfnRwIm3DTransform || !g_pfnRwIm3DRenderIndexedPrimitive) return;

    // Endpoints.
    CVector A = GetBumperWorldPos(m_pPoliceVeh);
    A.z += kBumperLift;
    const CVector W = GetSuspectWheelWorldPos(m_pSuspectVeh, m_nSnaredWheel);
    const CVector AW = W - A;
    const float d = std::sqrt(Dot(AW, AW));
    if (!(d >= kShortestRope) || !std::isfinite(d)) return;  // also a length that is no number

    // Sag and floor.
    const float sag = d < m_fRestLength ? kSlackSagFactor * (m_fRestLength - d) : kTautSag;
    const float floorZ = (A.z < W.z ? A.z : W.z) - kFloorBelowLowerEnd;

    // Curve.
    CVector P[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        const float t = static_cast<float>(i) / kSegments;
        const CVector L = A * (1.0f - t) + W * t;
        CVector p = L;
        if (sag > kNoSag) p.z = L.z - sag * std::sin(kPi * t);
        bool onGround = false;
        if (g_pfnFindGroundZFor3DCoord) {
            bool found = false;
            const float g = g_pfnFindGroundZFor3DCoord(p.x, p.y, L.z + kProbeAbove, &found, nullptr);
            if (found && g >= L.z - kBandBelow && g <= L.z + kBandAbove) {
                onGround = true;
                const float rest = g + kTubeRadius + kGroundClearance;
                if (p.z < rest) p.z = rest;
            }
        }
        if (!onGround && p.z < floorZ) p.z = floorZ;
        P[i] = p;
    }

    // Frames, carried along the curve by projection.
    CVector T[kPoints], N[kPoints], B[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        const CVector raw = i == 0 ? P[1] - P[0]
                        : i == kSegments ? P[kSegments] - P[kSegments - 1]
                                         : P[i + 1] - P[i - 1];
        T[i] = NormalOr(raw, {0, 1, 0});
    }
    const CVector reference = std::fabs(T[0].z) > kNearVertical ? CVector{1, 0, 0} : CVector{0, 0, 1};
    N[0] = NormalOr(Cross(T[0], reference), {1, 0, 0});
    for (int i = 1; i < kPoints; ++i) {
        const CVector prev = N[i - 1];
        N[i] = NormalOr(prev - T[i] * Dot(prev, T[i]), prev);
    }
    for (int i = 0; i < kPoints; ++i) B[i] = NormalOr(Cross(T[i], N[i]), {0, 0, 1});

    // Texture: its presence decides the vertex colours.
    RwTexture* texture = GetRopeTexture();
    RwRaster* raster = texture ? texture->raster : nullptr;
    const float baseR = raster ? 255.0f : 235.0f;
    const float baseG = raster ? 255.0f : 175.0f;
    const float baseB = raster ? 255.0f : 45.0f;

    RopeTables& tables = Tables();
    auto* vertices =
        static_cast<RxObjSpace3DVertex*>(std::malloc(sizeof(RxObjSpace3DVertex) * kVertexCount));
    if (!vertices) return;

    const float vPerRing = kVPerMetre * d;
    for (int k = 0; k < kPoints; ++k) {
        const float v = vPerRing * (static_cast<float>(k) / kSegments);
        for (int m = 0; m < kRing; ++m) {
            const CVector o = (N[k] * tables.cosTheta[m] + B[k] * tables.sinTheta[m]) * kTubeRadius;
            const CVector n = o * kInvTubeRadius;
            float shade = 0.6f + 0.4f * (0.35f * n.x + 0.35f * n.y + 0.87f * n.z);
            if (shade < 0.25f) shade = 0.25f;
            if (shade > 1.0f) shade = 1.0f;

            RxObjSpace3DVertex& out = vertices[kRing * k + m];
            const CVector pos = P[k] + o;
            out.pos = {pos.x, pos.y, pos.z};
            out.normal = {0, 0, 0};
            out.color[0] = static_cast<uint8_t>(baseR * shade);
            out.color[1] = static_cast<uint8_t>(baseG * shade);
            out.color[2] = static_cast<uint8_t>(baseB * shade);
            out.color[3] = 255;
            out.u = kUPerSide * static_cast<float>(m);
            out.v = v;
        }
    }

    if (g_pfnRwRenderStateSet) {
        SetState(rwRENDERSTATEZTESTENABLE, 1);
        SetState(rwRENDERSTATEZWRITEENABLE, 1);
        SetState(rwRENDERSTATEVERTEXALPHAENABLE, 0);
        SetState(rwRENDERSTATESRCBLEND, 5);
        SetState(rwRENDERSTATEDESTBLEND, 6);
        SetState(rwRENDERSTATECULLMODE, 1);
        SetState(rwRENDERSTATETEXTUREFILTER, 2);
        SetState(rwRENDERSTATETEXTUREADDRESS, 1);  // wrap
        SetState(rwRENDERSTATETEXTURERASTER, reinterpret_cast<uintptr_t>(raster));
    }

    if (g_pfnRwIm3DTransform(vertices, kVertexCount, &tables.identity, kTransformFlags))
        g_pfnRwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, tables.indices, kIndexCount);
    if (g_pfnRwIm3DEnd) g_pfnRwIm3DEnd();

    if (g_pfnRwRenderStateSet) {
        SetState(rwRENDERSTATECULLMODE, 2);
        SetState(rwRENDERSTATETEXTURERASTER, 0);
    }
    std::free(vertices);
}
