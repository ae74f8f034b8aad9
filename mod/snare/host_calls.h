/*
 * Lets the drawing and ground code call functions inside the game through typed pointers instead
 * of linking against them. KorvexSystem::Init fills the pointers once the game's handle and base
 * are known, and callers test each one before use. Immediate-mode drawing follows a fixed path:
 * set render states, transform the vertices, render by index, then end.
 */
#pragma once
// Host RenderWare and world functions that KorvexSystem::Init resolves (symbol, plain
// name, then a fixed Thumb offset). Null until Init has run; callers skip a null pointer.
#include <cstdint>

#include "game/host_types.h"

using RwIm3DRenderIndexedPrimitiveFn = int (*)(int primType, uint16_t* indices, int32_t count);
using RwIm3DTransformFn = void* (*)(RxObjSpace3DVertex* vertices, uint32_t count,
                                    RwMatrixTag* ltm, uint32_t flags);
using RwIm3DEndFn = int (*)();
using RwRenderStateSetFn = int (*)(int state, void* value);
using RwRasterCreateFn = RwRaster* (*)(int32_t width, int32_t height, int32_t depth,
                                       int32_t flags);
using RwRasterLockFn = uint8_t* (*)(RwRaster* raster, uint8_t level, int32_t lockMode);
using RwRasterUnlockFn = RwRaster* (*)(RwRaster* raster);
using RwRasterDestroyFn = int (*)(RwRaster* raster);
using RwTextureCreateFn = RwTexture* (*)(RwRaster* raster);
using RwTextureDestroyFn = int (*)(RwTexture* texture);
using RwTextureSetNameFn = RwTexture* (*)(RwTexture* texture, const char* name);
using FindGroundZFor3DCoordFn = float (*)(float x, float y, float z, bool* found,
                                          CEntity** entity);
using FindGroundZForCoordFn = float (*)(float x, float y);
using RenderLineWithClippingFn = void (*)(float, float, float, float, float, float, uint32_t,
                                          uint32_t);

// Each type must match the host function's real signature, because a wrong argument list would
// compile and fail only at run time.
extern RwIm3DRenderIndexedPrimitiveFn g_pfnRwIm3DRenderIndexedPrimitive;
// Returns null when the transform fails; rendering and the End call belong only after a non-null
// result.
extern RwIm3DTransformFn g_pfnRwIm3DTransform;
extern RwIm3DEndFn g_pfnRwIm3DEnd;
extern RwRenderStateSetFn g_pfnRwRenderStateSet;
extern RwRasterCreateFn g_pfnRwRasterCreate;
extern RwRasterLockFn g_pfnRwRasterLock;
extern RwRasterUnlockFn g_pfnRwRasterUnlock;
extern RwRasterDestroyFn g_pfnRwRasterDestroy;
extern RwTextureCreateFn g_pfnRwTextureCreate;
extern RwTextureDestroyFn g_pfnRwTextureDestroy;
extern RwTextureSetNameFn g_pfnRwTextureSetName;
// Reports through found whether there was any ground, so the returned height counts only when that
// flag is true.
extern FindGroundZFor3DCoordFn g_pfnFindGroundZFor3DCoord;
extern FindGroundZForCoordFn g_pfnFindGroundZForCoord;
extern RenderLineWithClippingFn g_pfnRenderLineWithClipping;

// RenderWare state numbers and values the drawing uses.
enum RwRenderStateNumber : int {
    // The host compares these raw numbers, so they cannot be renumbered. The matching value
    // travels as a void*: a raster pointer for this state, a small integer cast to a pointer for
    // the others.
    rwRENDERSTATETEXTURERASTER = 1,
    rwRENDERSTATETEXTUREADDRESS = 2,
    rwRENDERSTATEZTESTENABLE = 6,
    rwRENDERSTATEZWRITEENABLE = 8,
    rwRENDERSTATETEXTUREFILTER = 9,
    rwRENDERSTATESRCBLEND = 10,
    rwRENDERSTATEDESTBLEND = 11,
    rwRENDERSTATEVERTEXALPHAENABLE = 12,
    rwRENDERSTATECULLMODE = 20,
};
// Each triangle takes three indices of its own, so a quad needs six.
constexpr int rwPRIMTYPETRILIST = 3;
