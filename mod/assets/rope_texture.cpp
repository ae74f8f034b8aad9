// The generated braided rope texture "korvex_rope_braided": 128 x 128 tan diagonal strands
// with a fine cross-grain and a little fixed noise. Made on the first rope frame, kept
// until the model unload destroys it; while the host refuses it every rope frame tries
// the raster and texture again, from pixels built once.
//
//   RenderTether -> GetRopeTexture -> FillRopePattern (once, kept until the texture is made)
//                                  -> CreateTextureFromRGBA (raster, lock, copy, texture, name)
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "assets/model_assets.h"  // CreateTextureFromRGBA
#include "assets/rope_texture.h"
#include "game/host_calls.h"

RwTexture* g_pRopeTexture = nullptr;
uint8_t* g_pRopePixels = nullptr;

namespace {

constexpr int kSize = 128;
constexpr size_t kPixelBytes = kSize * kSize * 4;  // 65536, red green blue alpha
constexpr float kInvSize = 0.0078125f;             // 1 / 128
constexpr float kTwoPi = 6.2831855f;
constexpr const char* kRopeTextureName = "korvex_rope_braided";

}  // namespace

void FillRopePattern(uint8_t* pixels) {
    // The strands' phase 6v + 3u is 3 (2y + x) / 128 and the grain's 14u - 7v is
    // 7 (2x - y) / 128, each step exact in float: every value the pixels need is worked
    // out once, from the very same phase, and looked up by 2y + x and 2x - y.
    constexpr int kSpan = 3 * (kSize - 1) + 1;  // 2y + x in 0..381, 2x - y in -127..254
    float strandsBy[kSpan], grainBy[kSpan];
    for (int m = 0; m < kSpan; ++m) {
        const float phase = static_cast<float>(3 * m) * kInvSize;
        strandsBy[m] = 0.85f * std::pow(std::fabs(std::sin(phase * kTwoPi)), 0.65f);
        const float grainPhase = static_cast<float>(7 * (m - (kSize - 1))) * kInvSize;
        grainBy[m] = 0.12f * std::sin(grainPhase * kTwoPi);
    }
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            // Whole periods (3, 6, 14, 7) so the pattern tiles across u = 1 and v = 1.
            const float strands = strandsBy[2 * y + x];
            const float grain = grainBy[2 * x - y + (kSize - 1)];
            const float noise = (static_cast<float>((19u * x + 37u * y) % 23u) - 11.0f) / 80.0f;
            float b = noise + (grain + strands) + 0.15f;
            if (b < 0.0f) b = 0.0f;
            if (b > 1.0f) b = 1.0f;
            uint8_t* p = pixels + 512 * y + 4 * x;
            p[0] = static_cast<uint8_t>(100.0f + 135.0f * b);
            p[1] = static_cast<uint8_t>(60.0f + 115.0f * b);
            p[2] = static_cast<uint8_t>(20.0f + 25.0f * b);
            p[3] = 255;
        }
    }
}

namespace {

void FreeRopePixels() {
    std::free(g_pRopePixels);
    g_pRopePixels = nullptr;
}

}  // namespace

// Per rope frame: the cached texture. The pattern is built once, on the first attempt, and
// kept while the host refuses the raster or texture; only those are tried again.
RwTexture* GetRopeTexture() {
    if (g_pRopeTexture) return g_pRopeTexture;
    if (!g_pRopePixels) {
        g_pRopePixels = static_cast<uint8_t*>(std::calloc(kPixelBytes, 1));
        if (!g_pRopePixels) return nullptr;
        FillRopePattern(g_pRopePixels);
    }
    g_pRopeTexture = CreateTextureFromRGBA(g_pRopePixels, kSize, kSize, kRopeTextureName);
    if (g_pRopeTexture) FreeRopePixels();
    return g_pRopeTexture;
}

void ReleaseRopeTexture() {
    FreeRopePixels();
    if (!g_pRopeTexture) return;
    if (g_pfnRwTextureDestroy) g_pfnRwTextureDestroy(g_pRopeTexture);
    g_pRopeTexture = nullptr;
}
