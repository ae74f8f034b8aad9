// Any bytes as an image: decoded from memory (embedded textures) and from a file (the
// button image), turned into a texture, always within the size cap.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/image_decode.h"
#include "assets/model_assets.h"
#include "fake_host.h"
#include "game/host_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = (FakeHostInstall(), true);
    (void)installed;
    int w = 0, h = 0;
    if (uint8_t* pixels = DecodeImageMemory(data, size, ImageTypes::All, &w, &h)) {
        if (w < 1 || h < 1 || int64_t(w) * h > kMaxImagePixels) abort();
        if (RwTexture* t = CreateTextureFromRGBA(pixels, w, h, "fuzz")) g_pfnRwTextureDestroy(t);
        FreeImage(pixels);
    }
    if (size > 0) {
        FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f) {
            if (uint8_t* pixels = DecodeImageFile(f, &w, &h)) {
                if (w < 1 || h < 1 || int64_t(w) * h > kMaxImagePixels) abort();
                FreeImage(pixels);
            }
            fclose(f);
        }
    }
    if (FakeHostLiveObjects() != 0) abort();
    return 0;
}
