// The device model on the carrier's bumper.
//
//   HookOf_CVehicle_Render -> RenderModel -> CarriesDevice -> BuildModelMatrix -> DrawMeshes
//
// Sections: which vehicle carries the device, the model matrix, drawing. The meshes are
// posed by ApplyDeployPose (assets/deploy_pose.cpp). Nothing here allocates: RenderModel
// runs for every vehicle the game draws.
#include <cmath>
#include <cstdint>

#include "assets/glb_mesh.h"
#include "game/bindings.h"
#include "game/host_calls.h"
#include "game/korvex_system.h"
#include "game/vector_math.h"
#include "snare/snare_world.h"  // DevicePoint

namespace {

// ---------------------------------------------------------------------------------------
// Which vehicle carries the device
// ---------------------------------------------------------------------------------------
// 12 m, strict: how close an always-mounted vehicle must be to the player on foot.
constexpr float kNearbyDistanceSq = 144.0f;

// Applies the carrier rule for this vehicle; may adopt it as the carrier.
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
        KorvexSystem::AdoptCarrier(vehicle);
        return true;
    }
    return players || vehicle == KorvexSystem::m_pPoliceVeh;
}

// ---------------------------------------------------------------------------------------
// The model matrix
// ---------------------------------------------------------------------------------------
// 0.02: the model sits 3 cm behind the contact point (which uses 0.05).
constexpr float kModelForwardPad = 0.02f;
constexpr float kRotationEpsilon = 0.001f;  // degrees; below this no trigonometry
constexpr float kDegToRad = 0.017453292f;

void BuildModelMatrix(CVehicle* vehicle, const CMatrix& m, RwMatrixTag* out) {
    const CVector& R = m.right;
    const CVector& F = m.forward;
    const CVector& U = m.up;

    out->pos = DevicePoint(vehicle, kModelForwardPad);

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
    if (m_bAlwaysMounted) MountDevice(true);
    if (!CarriesDevice(vehicle)) return;
    if (!IsPoliceVehicle(vehicle)) return;
    const CMatrix* m = AsEntity(vehicle)->matrix;
    if (!m_bBumperAttached || !m) return;

    RwMatrixTag matrix;
    BuildModelMatrix(vehicle, *m, &matrix);
    DrawMeshes(&matrix);
}
