// The host functions KorvexSystem::Init resolves: null until it has run.
#include "snare/host_calls.h"

// The single definitions behind the header's extern declarations. Being constant-initialised, they
// are null before any constructor in the library runs, so a check made too early finds null and
// not a stray address.
RwIm3DRenderIndexedPrimitiveFn g_pfnRwIm3DRenderIndexedPrimitive = nullptr;
RwIm3DTransformFn g_pfnRwIm3DTransform = nullptr;
RwIm3DEndFn g_pfnRwIm3DEnd = nullptr;
RwRenderStateSetFn g_pfnRwRenderStateSet = nullptr;
RwRasterCreateFn g_pfnRwRasterCreate = nullptr;
RwRasterLockFn g_pfnRwRasterLock = nullptr;
RwRasterUnlockFn g_pfnRwRasterUnlock = nullptr;
RwRasterDestroyFn g_pfnRwRasterDestroy = nullptr;
RwTextureCreateFn g_pfnRwTextureCreate = nullptr;
RwTextureDestroyFn g_pfnRwTextureDestroy = nullptr;
RwTextureSetNameFn g_pfnRwTextureSetName = nullptr;
FindGroundZFor3DCoordFn g_pfnFindGroundZFor3DCoord = nullptr;
FindGroundZForCoordFn g_pfnFindGroundZForCoord = nullptr;
RenderLineWithClippingFn g_pfnRenderLineWithClipping = nullptr;
