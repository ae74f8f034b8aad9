#pragma once
// Image bytes decoded to 8-bit RGBA by stb_image (the one unit that holds its
// implementation). Images come from shared storage: one larger than kMaxImagePixels is
// refused before any pixel memory is taken.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "assets/limits.h"

// The image types a caller takes: a model's textures are PNG or JPEG, the two glTF
// allows; an image file may also be BMP or TGA.
enum class ImageTypes { PngJpeg, All };

// Rows top to bottom, 4 bytes a pixel; null when the bytes do not decode, are of a type not
// taken, or are too large. With `pixelBudget`, an image of more pixels than it holds is
// refused too, and an image decoded takes its pixels off it.
uint8_t* DecodeImageMemory(const uint8_t* bytes, size_t size, ImageTypes types, int* width,
                           int* height, int64_t* pixelBudget = nullptr);
// The whole file, read from its start, as any of the types.
uint8_t* DecodeImageFile(FILE* file, int* width, int* height);
void FreeImage(uint8_t* pixels);
