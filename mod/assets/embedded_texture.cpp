// Textures stored inside a model, and game textures made from RGBA pixels.
#include <cstring>

#include <tiny_gltf.h>

#include "assets/image_decode.h"
#include "assets/model_assets.h"
#include "game/host_calls.h"
#include "shell/logger.h"

RwTexture* DecodeEmbeddedTexture(const tinygltf::Model& doc, const tinygltf::Image& image,
                                 int64_t* pixelBudget, uint64_t* byteBudget) {
    // Images given by a URI (a file or a data URI) are not decoded.
    if (image.bufferView < 0) return nullptr;
    const char* name = image.name.empty() ? nullptr : image.name.c_str();
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    uint8_t* pixels = nullptr;
    // Many textures may name one large image: each decode reads all its bytes again.
    if (GltfViewBytes(doc, image.bufferView, &bytes, &size) && (!byteBudget || size <= *byteBudget)) {
        if (byteBudget) *byteBudget -= size;
        pixels = DecodeImageMemory(bytes, size, ImageTypes::PngJpeg, &width, &height, pixelBudget);
    }
    if (!pixels) {
        logger->Error("Korvex: Failed to decode embedded GLB texture '%s'", name ? name : "unnamed");
        return nullptr;
    }
    RwTexture* texture = CreateTextureFromRGBA(pixels, width, height, name ? name : "korvex_tex");
    FreeImage(pixels);
    return texture;
}

RwTexture* CreateTextureFromRGBA(const uint8_t* pixels, int32_t width, int32_t height,
                                 const char* name) {
    if (!pixels || width < 1 || height < 1 || int64_t(width) * height > kMaxImagePixels ||
        !g_pfnRwRasterCreate)
        return nullptr;
    RwRaster* raster = g_pfnRwRasterCreate(width, height, 32, kRasterTexture8888);
    if (!raster) return nullptr;
    if (g_pfnRwRasterLock) {
        // A raster that cannot be locked still makes a texture, only unfilled.
        if (uint8_t* dest = g_pfnRwRasterLock(raster, 0, 1)) {
            memcpy(dest, pixels, size_t(width) * size_t(height) * 4);
            if (g_pfnRwRasterUnlock) g_pfnRwRasterUnlock(raster);
        }
    }
    RwTexture* texture = g_pfnRwTextureCreate ? g_pfnRwTextureCreate(raster) : nullptr;
    if (!texture) {
        if (g_pfnRwRasterDestroy) g_pfnRwRasterDestroy(raster);
        return nullptr;
    }
    if (name && g_pfnRwTextureSetName) g_pfnRwTextureSetName(texture, name);
    texture->filterAddressing = kTextureLinearWrap;
    return texture;
}
