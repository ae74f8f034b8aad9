#pragma once
// Host RenderWare and world functions reached through pointers. Each is looked up by its
// symbol, then by its plain name, then taken at a fixed Thumb offset from the load base.
//
//   KorvexSystem::Init -> each row of KORVEX_HOST_FUNCTIONS -> ResolveHostFunction
//   TextureManager::LoadTexture -> its own two pointers, from the same rows
//   late bindings (RwTextureCreate, RwRasterUnlock) -> the rows' symbols
//
// The g_pfn pointers are null until Init has run; callers skip a null pointer.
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

// Where a host function is found: its symbol, its plain name (null: no second try) and
// its Thumb entry point from the load base.
struct HostFunction {
    const char* symbol;
    const char* plainName;
    uintptr_t offset;
};

// One row per host function, in the order Init resolves them: X(name, symbol, plain name,
// offset) gives g_pfn<name> of type <name>Fn and its lookup kHost<name>.
#define KORVEX_HOST_FUNCTIONS(X)                                                              \
    X(RwIm3DRenderIndexedPrimitive, "_Z28RwIm3DRenderIndexedPrimitive15RwPrimitiveTypePti",    \
      "RwIm3DRenderIndexedPrimitive", 0x1DD104)                                               \
    X(RwIm3DTransform, "_Z15RwIm3DTransformP18RxObjSpace3DVertexjP11RwMatrixTagj",              \
      "RwIm3DTransform", 0x1DD02C)                                                            \
    X(RwIm3DEnd, "_Z9RwIm3DEndv", "RwIm3DEnd", 0x1DD0BC)                                       \
    X(RwRenderStateSet, "_Z16RwRenderStateSet13RwRenderStatePv", "RwRenderStateSet", 0x1E2914) \
    X(RwRasterCreate, "_Z14RwRasterCreateiiii", "RwRasterCreate", 0x1DAA50)                    \
    X(RwRasterLock, "_Z12RwRasterLockP8RwRasterhi", "RwRasterLock", 0x1DAAF4)                  \
    X(RwRasterUnlock, "_Z14RwRasterUnlockP8RwRaster", "RwRasterUnlock", 0x1DA738)              \
    X(RwRasterDestroy, "_Z15RwRasterDestroyP8RwRaster", "RwRasterDestroy", 0x1DA850)           \
    X(RwTextureCreate, "_Z15RwTextureCreateP8RwRaster", "RwTextureCreate", 0x1DB83C)           \
    X(RwTextureDestroy, "_Z16RwTextureDestroyP9RwTexture", "RwTextureDestroy", 0x1DB764)       \
    X(RwTextureSetName, "_Z16RwTextureSetNameP9RwTexturePKc", "RwTextureSetName", 0x1DB8A0)    \
    X(FindGroundZFor3DCoord, "_ZN6CWorld21FindGroundZFor3DCoordEfffPbPP7CEntity", nullptr,     \
      0x42A7C0)                                                                               \
    X(FindGroundZForCoord, "_ZN6CWorld19FindGroundZForCoordEff", nullptr, 0x42A774)            \
    X(RenderLineWithClipping, "_ZN6CLines22RenderLineWithClippingEffffffjj", nullptr, 0x5ADB68)

#define KORVEX_HOST_FUNCTION_DECLARE(name, symbol, plainName, offset) \
    extern name##Fn g_pfn##name;                                      \
    constexpr HostFunction kHost##name{symbol, plainName, offset};
KORVEX_HOST_FUNCTIONS(KORVEX_HOST_FUNCTION_DECLARE)
#undef KORVEX_HOST_FUNCTION_DECLARE

// Every row with the pointer it fills, in table order.
struct HostFunctionSlot {
    void** pointer;
    const HostFunction* lookup;
};
extern const HostFunctionSlot kHostFunctionSlots[];
extern const int kHostFunctionCount;

// The address of `function` in the library `handle` loaded at `base` (game/bindings.cpp).
void* ResolveHostFunction(void* handle, uintptr_t base, const HostFunction& function);

// RenderWare state numbers and values the drawing uses.
enum RwRenderStateNumber : int {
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
constexpr int rwPRIMTYPETRILIST = 3;
