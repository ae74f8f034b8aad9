// The device's state: the run-time fields with their values at load, the host functions
// Init resolves, the reset on a game reload or restart, and the operations through which
// the other rooms change the state.
//
//   OnReInitGame / OnRestartGame -> OnGameReset -> DropPendingClick -> fields
//                                -> ApplyDeployPose(0) | ForgetModelOutcomes, LoadKorvexModel
//   model load -> MountDevice, FoldArmAtOnce;  drawing -> MountDevice, AdoptCarrier
#include "assets/glb_mesh.h"
#include "game/bindings.h"
#include "game/host_calls.h"
#include "game/korvex_system.h"
#include "shell/aml.h"
#include "shell/logger.h"
#include "snare/snare_world.h"  // DropPendingClick, the snared vehicle's slot

// ---------------------------------------------------------------------------------------
// Run-time fields (the settings' are made from their table, snare/device_settings.cpp)
// ---------------------------------------------------------------------------------------
int32_t KorvexSystem::m_State = STOWED;
CVehicle* KorvexSystem::m_pPoliceVeh = nullptr;
CVehicle* KorvexSystem::m_pSuspectVeh = nullptr;
int32_t KorvexSystem::m_nSnaredWheel = 1;
bool KorvexSystem::m_bBumperAttached = true;
float KorvexSystem::m_fDeployProgress = 0.0f;

// ---------------------------------------------------------------------------------------
// Host functions
// ---------------------------------------------------------------------------------------
// The pointers and their lookups are the rows of game/host_calls.h.

namespace {

template <typename F>
void* P(F fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void KorvexSystem::Init(void* handle, unsigned int base) {
    for (int i = 0; i < kHostFunctionCount; ++i)
        *kHostFunctionSlots[i].pointer = ResolveHostFunction(handle, base, *kHostFunctionSlots[i].lookup);
    logger->Info(
        "Korvex: Resolved RenderWare & World pointers:\n"
        "  Transform: %p, End: %p, Prim: %p\n"
        "  RenderStateSet: %p\n"
        "  Lines: RenderLineWithClipping=%p\n"
        "  Raster: Create=%p, Lock=%p, Unlock=%p, Destroy=%p\n"
        "  Texture: Create=%p, Destroy=%p, SetName=%p\n"
        "  GroundZ: 3D=%p, 2D=%p",
        P(g_pfnRwIm3DTransform), P(g_pfnRwIm3DEnd), P(g_pfnRwIm3DRenderIndexedPrimitive),
        P(g_pfnRwRenderStateSet), P(g_pfnRenderLineWithClipping), P(g_pfnRwRasterCreate),
        P(g_pfnRwRasterLock), P(g_pfnRwRasterUnlock), P(g_pfnRwRasterDestroy),
        P(g_pfnRwTextureCreate), P(g_pfnRwTextureDestroy), P(g_pfnRwTextureSetName),
        P(g_pfnFindGroundZFor3DCoord), P(g_pfnFindGroundZForCoord));
}

// ---------------------------------------------------------------------------------------
// Reset
// ---------------------------------------------------------------------------------------
// Back to STOWED with no vehicles. A snare in progress just ends: no release, no message,
// and nothing the rope did to the snared vehicle is undone.
void KorvexSystem::OnGameReset() {
    DropPendingClick();
    m_pPoliceVeh = nullptr;
    m_pSuspectVeh = nullptr;
    ForgetSuspectSlot();
    m_nSnaredWheel = 1;
    m_fDeployProgress = 0.0f;
    m_bBumperAttached = m_bAlwaysMounted;
    m_State = STOWED;
    // Show the arm folded at once; a model not loaded yet is searched for now (a failure
    // logged again) and poses itself when it loads.
    if (m_bModelLoaded && !g_BumperMeshes.empty()) {
        ApplyDeployPose(0.0f);
    } else {
        ForgetModelOutcomes();
        LoadKorvexModel();
    }
}

void OnReInitGame() {
    logger->Info("Police Korvex: reInitGameEvent fired! Resetting session state...");
    KorvexSystem::OnGameReset();
}

void OnRestartGame() {
    logger->Info("Police Korvex: restartGameEvent fired! Resetting session state...");
    KorvexSystem::OnGameReset();
}

// ---------------------------------------------------------------------------------------
// Operations for the other rooms
// ---------------------------------------------------------------------------------------
void KorvexSystem::MountDevice(bool mounted) { m_bBumperAttached = mounted; }

void KorvexSystem::FoldArmAtOnce() {
    m_fDeployProgress = 0.0f;
    ApplyDeployPose(0.0f);
}

void KorvexSystem::AdoptCarrier(CVehicle* vehicle) {
    if (!m_pPoliceVeh) m_pPoliceVeh = vehicle;
}
