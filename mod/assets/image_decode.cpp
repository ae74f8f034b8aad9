// stb_image, with a size check ahead of every decode.
#include "assets/image_decode.h"

#include <climits>

// Neither side of an image may exceed the pixel cap's side either.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

namespace {

bool SizeAccepted(int width, int height) {
    return width > 0 && height > 0 && int64_t(width) * height <= kMaxImagePixels;
}

}  // namespace

uint8_t* DecodeImageMemory(const uint8_t* bytes, size_t size, int* width, int* height,
                           int64_t* pixelBudget) {
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return nullptr;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels) || !SizeAccepted(w, h))
        return nullptr;
    if (pixelBudget) {
        if (int64_t(w) * h > *pixelBudget) return nullptr;
        *pixelBudget -= int64_t(w) * h;
    }
    uint8_t* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (!pixels) return nullptr;
    if (!SizeAccepted(w, h)) {
        stbi_image_free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}

uint8_t* DecodeImageFile(FILE* file, int* width, int* height) {
    if (!file) return nullptr;
    int w = 0, h = 0, channels = 0;
    const long start = ftell(file);
    if (start < 0 || !stbi_info_from_file(file, &w, &h, &channels) || !SizeAccepted(w, h))
        return nullptr;
    if (fseek(file, start, SEEK_SET) != 0) return nullptr;
    uint8_t* pixels = stbi_load_from_file(file, &w, &h, &channels, 4);
    if (!pixels) return nullptr;
    if (!SizeAccepted(w, h)) {
        stbi_image_free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}

void FreeImage(uint8_t* pixels) { stbi_image_free(pixels); }
