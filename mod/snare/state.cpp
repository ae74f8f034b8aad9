// The device's state: every field with its value at load, the host functions Init
// resolves, and the reset on a game reload or restart.
#include "assets/glb_mesh.h"
#include "game/bindings.h"
#include "render/render.h"
#include "shell/aml.h"
#include "shell/logger.h"
#include "snare/host_calls.h"
#include "snare/korvex_system.h"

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
float g_fButtonX = 570.0f;
float g_fButtonY = 220.0f;
float g_fButtonSize = 52.0f;
bool g_bLayoutEditMode = false;
int32_t g_nDragTouch = -1;
bool g_bButtonPressed = false;
TouchPoint g_aTouchPoints[kTouchSlots] = {};
RwTexture* g_pButtonTexture = nullptr;
bool g_bButtonTextureTried = false;

// ---------------------------------------------------------------------------------------
// Host functions
// ---------------------------------------------------------------------------------------
// The pointers themselves are defined in snare/host_calls.cpp.

namespace {

struct HostFunctionRow {
    void** pointer;
    const char* symbol;
    const char* plainName;  // null: no second try
    uintptr_t offset;       // Thumb entry point from the load base
};

#define KORVEX_ROW(fn) reinterpret_cast<void**>(&fn)
const HostFunctionRow kHostFunctions[] = {
    {KORVEX_ROW(g_pfnRwIm3DRenderIndexedPrimitive),
     "_Z28RwIm3DRenderIndexedPrimitive15RwPrimitiveTypePti", "RwIm3DRenderIndexedPrimitive",
     0x1DD104},
    {KORVEX_ROW(g_pfnRwIm3DTransform), "_Z15RwIm3DTransformP18RxObjSpace3DVertexjP11RwMatrixTagj",
     "RwIm3DTransform", 0x1DD02C},
    {KORVEX_ROW(g_pfnRwIm3DEnd), "_Z9RwIm3DEndv", "RwIm3DEnd", 0x1DD0BC},
    {KORVEX_ROW(g_pfnRwRenderStateSet), "_Z16RwRenderStateSet13RwRenderStatePv",
     "RwRenderStateSet", 0x1E2914},
    {KORVEX_ROW(g_pfnRwRasterCreate), "_Z14RwRasterCreateiiii", "RwRasterCreate", 0x1DAA50},
    {KORVEX_ROW(g_pfnRwRasterLock), "_Z12RwRasterLockP8RwRasterhi", "RwRasterLock", 0x1DAAF4},
    {KORVEX_ROW(g_pfnRwRasterUnlock), "_Z14RwRasterUnlockP8RwRaster", "RwRasterUnlock", 0x1DA738},
    {KORVEX_ROW(g_pfnRwRasterDestroy), "_Z15RwRasterDestroyP8RwRaster", "RwRasterDestroy",
     0x1DA850},
    {KORVEX_ROW(g_pfnRwTextureCreate), "_Z15RwTextureCreateP8RwRaster", "RwTextureCreate",
     0x1DB83C},
    {KORVEX_ROW(g_pfnRwTextureDestroy), "_Z16RwTextureDestroyP9RwTexture", "RwTextureDestroy",
     0x1DB764},
    {KORVEX_ROW(g_pfnRwTextureSetName), "_Z16RwTextureSetNameP9RwTexturePKc", "RwTextureSetName",
     0x1DB8A0},
    {KORVEX_ROW(g_pfnFindGroundZFor3DCoord), "_ZN6CWorld21FindGroundZFor3DCoordEfffPbPP7CEntity",
     nullptr, 0x42A7C0},
    {KORVEX_ROW(g_pfnFindGroundZForCoord), "_ZN6CWorld19FindGroundZForCoordEff", nullptr,
     0x42A774},
    {KORVEX_ROW(g_pfnRenderLineWithClipping), "_ZN6CLines22RenderLineWithClippingEffffffjj",
     nullptr, 0x5ADB68},
};
#undef KORVEX_ROW

template <typename F>
void* P(F fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void KorvexSystem::Init(void* handle, unsigned int base) {
    for (const HostFunctionRow& row : kHostFunctions) {
        uintptr_t address = aml->FindSymbol(handle, row.symbol);
        if (!address && row.plainName) address = aml->FindSymbol(handle, row.plainName);
        if (!address) address = (uintptr_t(base) | 1) + row.offset;
        *row.pointer = reinterpret_cast<void*>(address);
    }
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
