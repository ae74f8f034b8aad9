// Any bytes as an image, in a MemorySanitizer build of the decoder alone (64-bit: the
// decoder does not depend on the game's 32-bit layouts): every pixel handed out must have
// been written, since stale memory is invisible to the address sanitizer.
#include <sanitizer/msan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "assets/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (ImageTypes types : {ImageTypes::PngJpeg, ImageTypes::All}) {
        int w = 0, h = 0;
        if (uint8_t* pixels = DecodeImageMemory(data, size, types, &w, &h)) {
            if (w < 1 || h < 1 || int64_t(w) * h > kMaxImagePixels) abort();
            __msan_check_mem_is_initialized(pixels, size_t(w) * size_t(h) * 4);
            FreeImage(pixels);
        }
    }
    return 0;
}
