#pragma once
// Image files for test fixtures: 8-bit images through stb_image_write, and 16-bit PNGs
// written here (stb_image_write has no 16-bit writer).
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 4;             // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels;  // rows top to bottom, `channels` bytes per pixel
};

// Every pixel the same (the first `channels` of rgba are used).
Image SolidImage(int width, int height, int channels, const uint8_t rgba[4]);
// A distinct value per pixel and channel, so a flipped or shifted copy shows.
Image PatternImage(int width, int height, int channels);

std::string EncodePng(const Image& image);
std::string EncodeJpg(const Image& image, int quality = 95);
std::string EncodeBmp(const Image& image);
// 16 bits per sample, big-endian in the file; `samples` holds channels values per pixel.
std::string EncodePng16(int width, int height, int channels, const std::vector<uint16_t>& samples);

// The RGBA bytes stb_image gives for `image` when 4 channels are asked for.
std::vector<uint8_t> ExpandToRgba(const Image& image);

}  // namespace fixture
