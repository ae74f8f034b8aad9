// Image files turned into game textures, cached by path.
//
//   LoadTexture(path) -> cache? -> DecodeImageFile -> RwRasterCreate / RwRasterLock (resolved
//                        here, first use) -> copy -> RwRasterUnlock -> RwTextureCreate -> name
#include "assets/texture_manager.h"

#include <cstring>

#include "assets/image_decode.h"
#include "assets/storage.h"
#include "game/bindings.h"
#include "game/host_calls.h"
#include "shell/aml.h"
#include "shell/logger.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::map<std::string, RwTexture*> TextureManager::m_LoadedTextures;

namespace {

RwRasterCreateFn s_pfnRasterCreate = nullptr;
RwRasterLockFn s_pfnRasterLock = nullptr;

}  // namespace

RwTexture* TextureManager::LoadTexture(std::string path, std::string name) {
    auto cached = m_LoadedTextures.find(path);
    if (cached != m_LoadedTextures.end()) return cached->second;

    int width = 0, height = 0;
    uint8_t* pixels = nullptr;
    if (StorageFile f{StorageOpen(path, "rb")}) pixels = DecodeImageFile(f.get(), &width, &height);
    if (!pixels) {
        logger->Error("TextureManager: Failed to load image %s", path.c_str());
        return nullptr;
    }

    if (!s_pfnRasterCreate)
        s_pfnRasterCreate = reinterpret_cast<RwRasterCreateFn>(
            ResolveHostFunction(GameHandle(), GameBase(), kHostRwRasterCreate));
    if (!s_pfnRasterLock)
        s_pfnRasterLock = reinterpret_cast<RwRasterLockFn>(
            ResolveHostFunction(GameHandle(), GameBase(), kHostRwRasterLock));

    RwTexture* texture = nullptr;
    RwRaster* raster = s_pfnRasterCreate ? s_pfnRasterCreate(width, height, 32, kRasterTexture8888)
                                         : nullptr;
    uint8_t* dest = raster && s_pfnRasterLock ? s_pfnRasterLock(raster, 0, 1) : nullptr;
    if (dest) {
        memcpy(dest, pixels, size_t(width) * size_t(height) * 4);
        if (RwRasterUnlock) RwRasterUnlock(raster);
        texture = RwTextureCreate ? RwTextureCreate(raster) : nullptr;
    }
    // A raster that could not be locked or given a texture is given back.
    if (raster && !texture && g_pfnRwRasterDestroy) g_pfnRwRasterDestroy(raster);
    FreeImage(pixels);
    if (!texture) return nullptr;

    // The name field stays terminated: at most 31 characters of `name`.
    memset(texture->name, 0, sizeof texture->name);
    strncpy(texture->name, name.c_str(), sizeof texture->name - 1);
    m_LoadedTextures[path] = texture;
    return texture;
}
