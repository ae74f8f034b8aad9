// The rope pattern, each pixel's terms worked out once: every byte as the per-pixel
// formulas give it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/rope_texture.h"

namespace {

// The pattern pixel by pixel, every term from u and v as the formulas write them.
std::vector<uint8_t> PixelByPixel() {
    std::vector<uint8_t> out(128 * 128 * 4);
    const float kInvSize = 0.0078125f, kTwoPi = 6.2831855f;
    for (uint32_t y = 0; y < 128; ++y) {
        const float v = static_cast<float>(y) * kInvSize;
        for (uint32_t x = 0; x < 128; ++x) {
            const float u = static_cast<float>(x) * kInvSize;
            const float strands =
                0.85f * std::pow(std::fabs(std::sin((6.0f * v + 3.0f * u) * kTwoPi)), 0.65f);
            const float grain = 0.12f * std::sin((14.0f * u - 7.0f * v) * kTwoPi);
            const float noise = (static_cast<float>((19u * x + 37u * y) % 23u) - 11.0f) / 80.0f;
            float b = noise + (grain + strands) + 0.15f;
            b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
            uint8_t* p = &out[512 * y + 4 * x];
            p[0] = static_cast<uint8_t>(100.0f + 135.0f * b);
            p[1] = static_cast<uint8_t>(60.0f + 115.0f * b);
            p[2] = static_cast<uint8_t>(20.0f + 25.0f * b);
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace

TEST(RopePattern, EveryByteAsThePerPixelFormulasGiveIt) {
    std::vector<uint8_t> pixels(128 * 128 * 4, 0);
    FillRopePattern(pixels.data());
    const std::vector<uint8_t> want = PixelByPixel();
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(int(pixels[i]), int(want[i])) << "pixel " << i / 4 % 128 << "," << i / 512 << " byte " << i % 4;
}
