// The device model on the carrier's bumper, and its deploy pose.
//
//   HookOf_CVehicle_Render -> RenderModel -> CarriesDevice -> BuildModelMatrix -> DrawMeshes
//   Update / reset / double click / model load -> ApplyDeployPose
//
// Sections: which vehicle carries the device, the model matrix, drawing, the deploy pose.
// Nothing here allocates: RenderModel runs for every vehicle the game draws, and the pose
// rewrites the meshes' own arrays in place.
#include <cmath>
#include <cstdint>

#include "assets/glb_mesh.h"
#include "game/bindings.h"
#include "render/render.h"
#include "snare/host_calls.h"
#include "snare/korvex_system.h"

namespace {

// ---------------------------------------------------------------------------------------
// Which vehicle carries the device
// ---------------------------------------------------------------------------------------
// 12 m, strict: how close an always-mounted vehicle must be to the player on foot.
constexpr float kNearbyDistanceSq = 144.0f;

// Applies the carrier rule for this vehicle; may adopt it as m_pPoliceVeh.
bool CarriesDevice(CVehicle* vehicle) {
    if (KorvexSystem::m_State == SNARED && vehicle == KorvexSystem::m_pSuspectVeh) return false;

    CPed* ped = FocusPlayerPed();
    if (!ped) return vehicle == KorvexSystem::m_pPoliceVeh;

    const bool inVehicle = PedInVehicle(ped);
    const bool players = inVehicle && ped->vehicle == vehicle;

    bool nearby = false;
    if (KorvexSystem::m_bAlwaysMounted && !inVehicle && KorvexSystem::m_State != SNARED) {
        const CVector p = EntityPosition(AsEntity(ped));
        const CVector v = EntityPosition(AsEntity(vehicle));
        const float dx = p.x - v.x, dy = p.y - v.y, dz = p.z - v.z;
        nearby = dx * dx + dy * dy + dz * dz < kNearbyDistanceSq;
    }
    if (nearby) {
        if (!KorvexSystem::m_pPoliceVeh) KorvexSystem::m_pPoliceVeh = vehicle;
        return true;
    }
    return players || vehicle == KorvexSystem::m_pPoliceVeh;
}

// ---------------------------------------------------------------------------------------
// The model matrix
// ---------------------------------------------------------------------------------------
// 0.02: the model sits 3 cm behind the contact point (which uses 0.05).
constexpr float kModelForwardPad = 0.02f;
constexpr float kModelHeightPad = 0.35f;
// Offsets for a vehicle without a collision model.
constexpr float kNoColForward = 2.45f;
constexpr float kNoColHeight = -0.1f;
constexpr float kRotationEpsilon = 0.001f;  // degrees; below this no trigonometry
constexpr float kDegToRad = 0.017453292f;

inline CVector Combine(const CVector& a, float fa, const CVector& b, float fb, const CVector& c,
                       float fc) {
    return {a.x * fa + b.x * fb + c.x * fc, a.y * fa + b.y * fb + c.y * fc,
            a.z * fa + b.z * fb + c.z * fc};
}

void BuildModelMatrix(CVehicle* vehicle, const CMatrix& m, RwMatrixTag* out) {
    const CVector& R = m.right;
    const CVector& F = m.forward;
    const CVector& U = m.up;

    float f = kNoColForward, h = kNoColHeight;
    CColModel* col =
        CEntity::FuncProxy_GetColModel ? CEntity::FuncProxy_GetColModel(AsEntity(vehicle)) : nullptr;
    if (col) {
        f = col->bboxMax.y + kModelForwardPad;
        h = col->bboxMin.z + kModelHeightPad;
    }

    // O + R*x + F*(f + y) + U*(h + z), summed from the vehicle's position outwards.
    const float x = KorvexSystem::m_fBumperOffsetX;
    const float fy = f + KorvexSystem::m_fBumperOffsetY;
    const float hz = h + KorvexSystem::m_fBumperOffsetZ;
    out->pos = {m.pos.x + R.x * x + F.x * fy + U.x * hz, m.pos.y + R.y * x + F.y * fy + U.y * hz,
                m.pos.z + R.z * x + F.z * fy + U.z * hz};

    const float rx = KorvexSystem::m_fBumperRotX;
    const float ry = KorvexSystem::m_fBumperRotY;
    const float rz = KorvexSystem::m_fBumperRotZ;
    if (std::fabs(rx) <= kRotationEpsilon && std::fabs(ry) <= kRotationEpsilon &&
        std::fabs(rz) <= kRotationEpsilon) {
        out->right = R;
        out->up = F;
        out->at = U;
    } else {
        // Columns of Rz(rz) * Ry(ry) * Rx(rx), in the vehicle's axes.
        const float a = rx * kDegToRad, b = ry * kDegToRad, g = rz * kDegToRad;
        const float sa = std::sin(a), ca = std::cos(a);
        const float sb = std::sin(b), cb = std::cos(b);
        const float sg = std::sin(g), cg = std::cos(g);
        out->right = Combine(R, cb * cg, F, cb * sg, U, -sb);
        out->up = Combine(R, sa * sb * cg - ca * sg, F, ca * cg + sa * sb * sg, U, sa * cb);
        out->at = Combine(R, ca * sb * cg + sa * sg, F, ca * sb * sg - sa * cg, U, ca * cb);
    }
    out->flags = 0;
    out->pad1 = out->pad2 = out->pad3 = 0;
}

// ---------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------
constexpr uint32_t kFlagsUntextured = 24;  // positions and colours
constexpr uint32_t kFlagsTextured = 25;    // plus texture coordinates

inline void SetState(int state, uintptr_t value) {
    if (g_pfnRwRenderStateSet) g_pfnRwRenderStateSet(state, reinterpret_cast<void*>(value));
}

void DrawMeshes(RwMatrixTag* matrix) {
    SetState(rwRENDERSTATEZTESTENABLE, 1);
    SetState(rwRENDERSTATEZWRITEENABLE, 1);
    SetState(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    SetState(rwRENDERSTATESRCBLEND, 5);   // source alpha
    SetState(rwRENDERSTATEDESTBLEND, 6);  // inverse source alpha
    SetState(rwRENDERSTATECULLMODE, 1);   // none
    SetState(rwRENDERSTATETEXTUREFILTER, 2);  // linear

    for (GlbMesh& mesh : g_BumperMeshes) {
        if (mesh.vertices.empty() || mesh.indices.empty()) continue;
        RwRaster* raster = mesh.texture ? mesh.texture->raster : nullptr;
        SetState(rwRENDERSTATETEXTURERASTER, reinterpret_cast<uintptr_t>(raster));
        if (!g_pfnRwIm3DTransform) continue;
        void* accepted = g_pfnRwIm3DTransform(mesh.vertices.data(),
                                              static_cast<uint32_t>(mesh.vertices.size()), matrix,
                                              raster ? kFlagsTextured : kFlagsUntextured);
        if (accepted && g_pfnRwIm3DRenderIndexedPrimitive)
            g_pfnRwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, mesh.indices.data(),
                                              static_cast<int32_t>(mesh.indices.size()));
        if (g_pfnRwIm3DEnd) g_pfnRwIm3DEnd();
    }

    SetState(rwRENDERSTATECULLMODE, 2);  // back faces
    SetState(rwRENDERSTATETEXTURERASTER, 0);
}

}  // namespace

// Per frame, per vehicle drawn: allocates nothing.
void KorvexSystem::RenderModel(CVehicle* vehicle) {
    if (!vehicle) return;
    if (!m_bModelLoaded || g_BumperMeshes.empty()) {
        RetryKorvexModel();
        if (!m_bModelLoaded || g_BumperMeshes.empty()) return;
    }
    if (m_bAlwaysMounted) m_bBumperAttached = true;
    if (!CarriesDevice(vehicle)) return;
    if (!IsPoliceVehicle(vehicle)) return;
    const CMatrix* m = AsEntity(vehicle)->matrix;
    if (!m_bBumperAttached || !m) return;

    RwMatrixTag matrix;
    BuildModelMatrix(vehicle, *m, &matrix);
    DrawMeshes(&matrix);
}

// ---------------------------------------------------------------------------------------
// The deploy pose
// ---------------------------------------------------------------------------------------
namespace {

constexpr float kArmSwingPerProgress = -1.5358897f;  // -88 degrees at full deploy
constexpr float kFlipPerProgress = 3.14159265f;      // 180 degrees at full deploy
constexpr float kFlipLift = 0.56f;                   // along the GLB Y axis

// A turn on the GLB (Y, Z) plane: y' = c*y - s*z, z' = s*y + c*z.
struct PlaneTurn {
    float c, s;
};

// Arm parts: turned by the arm's angle. GLB (x, y, z) becomes model (x, -z, y).
void PoseArmMesh(GlbMesh& mesh, const PlaneTurn& arm) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = mesh.restVertices.size() < mesh.vertices.size() ? mesh.restVertices.size()
                                                                     : mesh.vertices.size();
    const float c = arm.c, s = arm.s;
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex& r = rest[i];
        // Model Y is minus the turned GLB Z, written as such (negation is exact).
        out[i].pos = {r.x, -s * r.y - c * r.z, c * r.y - s * r.z};
        out[i].normal = {r.nx, -s * r.ny - c * r.nz, c * r.ny - s * r.nz};
    }
}

// Flipping parts: turned by the flip's angle and lifted along GLB Y, then turned with the arm.
void PoseFlipMesh(GlbMesh& mesh, const PlaneTurn& flip, const PlaneTurn& arm) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = mesh.restVertices.size() < mesh.vertices.size() ? mesh.restVertices.size()
                                                                     : mesh.vertices.size();
    const float cb = flip.c, sb = flip.s, ca = arm.c, sa = arm.s;
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex& r = rest[i];
        const float y1 = r.y * cb - r.z * sb + kFlipLift;
        const float z1 = r.y * sb + r.z * cb;
        const float ny1 = r.ny * cb - r.nz * sb;
        const float nz1 = r.ny * sb + r.nz * cb;
        out[i].pos = {r.x, -sa * y1 - ca * z1, ca * y1 - sa * z1};
        out[i].normal = {r.nx, -sa * ny1 - ca * nz1, ca * ny1 - sa * nz1};
    }
}

void CopyMesh(GlbMesh& mesh) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = mesh.restVertices.size() < mesh.vertices.size() ? mesh.restVertices.size()
                                                                     : mesh.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex& r = rest[i];
        out[i].pos = {r.x, -r.z, r.y};
        out[i].normal = {r.nx, -r.nz, r.ny};
    }
}

}  // namespace

// Per frame while the arm moves: rewrites positions and normals in place, allocates nothing.
void ApplyDeployPose(float progress) {
    const float a = progress * kArmSwingPerProgress;
    const float b = progress * kFlipPerProgress;
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);

    const PlaneTurn arm{ca, sa};
    const PlaneTurn flip{cb, sb};

    for (GlbMesh& mesh : g_BumperMeshes) {
        if (mesh.restVertices.empty()) continue;
        switch (mesh.kind) {
            case Arm: PoseArmMesh(mesh, arm); break;
            case ArmFlip: PoseFlipMesh(mesh, flip, arm); break;
            default: CopyMesh(mesh); break;
        }
    }
}
