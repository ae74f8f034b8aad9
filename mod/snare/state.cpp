// The device's state: every field with its value at load, the host functions Init
// resolves, and the reset on a game reload or restart.
#include "assets/glb_mesh.h"
#include "game/bindings.h"
#include "game/host_calls.h"
#include "game/korvex_system.h"
#include "shell/aml.h"
#include "shell/logger.h"
#include "snare/snare_world.h"  // the snared vehicle's slot

// ---------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------
float KorvexSystem::m_fRestLength = 4.0f;
float KorvexSystem::m_fMaxBreakLength = 45.0f;
float KorvexSystem::m_fSpringStrength = 65.0f;
float KorvexSystem::m_fDampingStrength = 15.0f;
float KorvexSystem::m_fSnareRadius = 1.25f;
bool KorvexSystem::m_bBurstTyre = true;
bool KorvexSystem::m_bLockRearWheel = true;
bool KorvexSystem::m_bAlwaysMounted = true;
bool KorvexSystem::m_bPoliceOnly = false;
float KorvexSystem::m_fDeploySpeed = 3.0f;
float KorvexSystem::m_fBumperOffsetX = 0.0f;
float KorvexSystem::m_fBumperOffsetY = 0.0f;
float KorvexSystem::m_fBumperOffsetZ = 0.0f;
float KorvexSystem::m_fBumperRotX = 0.0f;
float KorvexSystem::m_fBumperRotY = 0.0f;
float KorvexSystem::m_fBumperRotZ = 0.0f;

int32_t KorvexSystem::m_State = STOWED;
CVehicle* KorvexSystem::m_pPoliceVeh = nullptr;
CVehicle* KorvexSystem::m_pSuspectVeh = nullptr;
int32_t KorvexSystem::m_nSnaredWheel = 1;
bool KorvexSystem::m_bBumperAttached = true;
float KorvexSystem::m_fDeployProgress = 0.0f;
bool KorvexSystem::m_bModelLoaded = false;

bool g_bClickPending = false;
uint32_t g_nFirstClickTime = 0;
bool g_bPoseApplied = false;
float g_fButtonX = kDefaultButtonX;
float g_fButtonY = kDefaultButtonY;
float g_fButtonSize = kDefaultButtonSize;
bool g_bLayoutEditMode = false;
int32_t g_nDragTouch = -1;
bool g_bButtonPressed = false;
TouchPoint g_aTouchPoints[kTouchSlots] = {};
RwTexture* g_pButtonTexture = nullptr;
bool g_bButtonTextureTried = false;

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
    g_bClickPending = false;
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
