/*
 * Backs the game's raster and texture function pointers with plain heap objects, so that the asset
 * code can run without the game. FakeHostInstall has to run before anything calls through those
 * pointers. Creating and destroying objects moves one shared counter, which a fuzzer compares with
 * zero to notice a leaked texture or raster.
 */
#include "fake_host.h"

#include <cstdlib>
#include <cstring>

#include "game/host_calls.h"
#include "game/host_types.h"

extern "C" int __android_log_write(int, const char*, const char*) { return 1; }

namespace {

int g_live = 0;

struct FakeRaster {
    int32_t width, height;
    uint8_t* pixels;
};

RwRaster* RasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags) {
    // A size, depth or format outside what the fake supports ends the run here, so the fuzzer
    // reports the input.
    if (width <= 0 || height <= 0 || depth != 32 || flags != kRasterTexture8888) abort();
    FakeRaster* r = new FakeRaster{width, height, new uint8_t[size_t(width) * size_t(height) * 4]};
    ++g_live;
    return reinterpret_cast<RwRaster*>(r);
}

uint8_t* RasterLock(RwRaster* raster, uint8_t, int32_t) {
    return reinterpret_cast<FakeRaster*>(raster)->pixels;
}

RwRaster* RasterUnlock(RwRaster* raster) { return raster; }

int RasterDestroy(RwRaster* raster) {
    FakeRaster* r = reinterpret_cast<FakeRaster*>(raster);
    delete[] r->pixels;
    delete r;
    --g_live;
    return 1;
}

RwTexture* TextureCreate(RwRaster* raster) {
    RwTexture* t = new RwTexture();
    t->raster = raster;
    ++g_live;
    return t;
}

int TextureDestroy(RwTexture* texture) {
    // A texture owns its raster, so one destroy lowers the counter by two.
    RasterDestroy(texture->raster);
    delete texture;
    --g_live;
    return 1;
}

RwTexture* TextureSetName(RwTexture* texture, const char* name) {
    memset(texture->name, 0, sizeof texture->name);
    strncpy(texture->name, name, sizeof texture->name - 1);
    return texture;
}

}  // namespace

void FakeHostInstall() {
    g_pfnRwRasterCreate = RasterCreate;
    g_pfnRwRasterLock = RasterLock;
    g_pfnRwRasterUnlock = RasterUnlock;
    g_pfnRwRasterDestroy = RasterDestroy;
    g_pfnRwTextureCreate = TextureCreate;
    g_pfnRwTextureDestroy = TextureDestroy;
    g_pfnRwTextureSetName = TextureSetName;
}

int FakeHostLiveObjects() { return g_live; }
