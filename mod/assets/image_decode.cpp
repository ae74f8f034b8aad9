// stb_image, with a size check ahead of every decode.
#include "assets/image_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

// Neither side of an image may be longer than kMaxImageSide.
#define STBI_MAX_DIMENSIONS kMaxImageSide
// The formats a device image comes in. The packaged stb_image's other loaders (HDR, PNM,
// PSD, PIC, GIF) have known faults on corrupt input, so they are left out.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
// Files are opened only through StorageOpen; stb_image gets their bytes, never a path.
#define STBI_NO_STDIO
// stb_image copies zero bytes to a still-null buffer for an empty first PNG data chunk:
// harmless, but a null pointer given to memcpy is undefined, so its copies skip empty ones.
static inline void* CopyUnlessEmpty(void* to, const void* from, size_t n) {
    return n ? memcpy(to, from, n) : to;
}
#define memcpy CopyUnlessEmpty
// stb_image grows two buffers while it reads a PNG: the compressed data (bounded by the
// bytes given) and the inflated data, which a crafted stream can make as large as it
// likes before the image's size is compared (a megabyte of stream inflates to a
// gigabyte). Growing is held to what an image of the announced size can need; 0 while no
// decode is under way.
static size_t s_growLimit = 0;
static inline void* GrowWithinLimit(void* p, size_t n) {
    return n <= s_growLimit ? realloc(p, n) : nullptr;
}
#define STBI_MALLOC(n) malloc(n)
#define STBI_FREE(p) free(p)
#define STBI_REALLOC(p, n) GrowWithinLimit(p, n)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
// Once a JPEG's coded data runs into a marker, stb_image's bit reader counts its bits
// below zero and then shifts the zeros it feeds by more than 31: the value is zero on
// every target, but the shift is undefined, so the sanitizer's check is off for it.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("shift-exponent"))), apply_to = function)
#endif
#include <stb_image.h>
#ifdef __clang__
#pragma clang attribute pop
#endif
#undef memcpy

namespace {

bool SizeAccepted(int width, int height) {
    return width > 0 && height > 0 && int64_t(width) * height <= kMaxImagePixels;
}

// Bytes in memory are handed to stb_image through callbacks rather than as one block:
// its block reader skips a chunk by moving its pointer, and a lying chunk length moves it
// past the end (on a 32-bit target, round to an address below the end, which it then
// reads). Through callbacks every skip is measured against what is left.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadBytes(void* user, char* out, int n) {
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    const size_t left = r.size - r.pos;
    const size_t count = n > 0 ? std::min(size_t(n), left) : 0;
    memcpy(out, r.data + r.pos, count);
    r.pos += count;
    return int(count);
}

void SkipBytes(void* user, int n) {
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    if (n >= 0) r.pos += std::min(size_t(n), r.size - r.pos);
    else r.pos -= std::min(size_t(-int64_t(n)), r.pos);
}

int AtEnd(void* user) {
    const MemoryReader& r = *static_cast<MemoryReader*>(user);
    return r.pos >= r.size;
}

const stbi_io_callbacks kMemoryCallbacks = {ReadBytes, SkipBytes, AtEnd};

// stb_image builds a JPEG Huffman table into 257 bytes without checking that the table's
// code counts add up to at most 256: a corrupt table writes past it. The markers are
// walked here the way stb_image meets them (segments skipped by their length, bytes
// between markers passed over, entropy-coded data passed over up to the next marker),
// and every Huffman table segment found is checked before decoding. Past the end,
// stb_image reads zeros, and so does this walk. It also adds up the components of every
// scan header met into `scanComponents`.
bool JpegTablesSound(const uint8_t* p, size_t size, uint64_t* scanComponents) {
    auto byteAt = [&](size_t i) { return i < size ? p[i] : uint8_t(0); };
    // stb_image takes any run of 0xFF bytes before the start marker.
    size_t pos = 0;
    if (byteAt(0) != 0xFF) return true;
    while (pos < size && p[pos] == 0xFF) ++pos;
    if (byteAt(pos) != 0xD8) return true;  // not a JPEG
    ++pos;
    while (pos < size) {
        if (p[pos] != 0xFF) {
            ++pos;
            continue;
        }
        while (pos < size && p[pos] == 0xFF) ++pos;
        if (pos >= size) break;
        const uint8_t marker = p[pos++];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xD8)
            continue;  // stuffed byte, restart marker: no segment
        if (marker == 0xD9) break;  // end of image
        const size_t length = size_t((byteAt(pos) << 8) | byteAt(pos + 1));
        if (marker == 0xDA) *scanComponents += byteAt(pos + 2);
        if (marker == 0xC4) {
            size_t left = length >= 2 ? length - 2 : 0;
            size_t table = pos + 2;
            while (left > 0 && table < size) {
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
                if (codes > 256) return false;
                if (17 + codes > left) break;
                left -= 17 + codes;
                table += 17 + codes;
            }
        }
        // A scan's coded data after its header is passed over like any bytes between
        // markers: it holds 0xFF only stuffed (FF 00) or before a marker.
        pos += length;
    }
    return true;
}

// stb_image sizes its buffer for a PNG data chunk from the chunk's length before reading
// it: a lying length asks for up to 4 GiB. A chunk must fit in what the bytes hold.
bool PngChunksFit(const uint8_t* p, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || memcmp(p, kSignature, 8) != 0) return true;  // not a PNG
    size_t pos = 8;
    while (pos + 8 <= size) {
        const uint64_t length = (uint64_t(p[pos]) << 24) | (uint64_t(p[pos + 1]) << 16) |
                                (uint64_t(p[pos + 2]) << 8) | p[pos + 3];
        if (length > size - pos - 8) return false;
        if (memcmp(p + pos + 4, "IEND", 4) == 0) break;
        pos += 8 + size_t(length) + 4;  // length, type, data, CRC
    }
    return true;
}

}  // namespace

uint8_t* DecodeImageMemory(const uint8_t* bytes, size_t size, int* width, int* height,
                           int64_t* pixelBudget) {
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return nullptr;
    uint64_t scanComponents = 0;
    if (!JpegTablesSound(bytes, size, &scanComponents) || !PngChunksFit(bytes, size))
        return nullptr;
    int w = 0, h = 0, channels = 0;
    MemoryReader reader{bytes, size, 0};
    if (!stbi_info_from_callbacks(&kMemoryCallbacks, &reader, &w, &h, &channels) ||
        !SizeAccepted(w, h))
        return nullptr;
    // Every scan of a JPEG decodes all blocks of its components again, even from no data:
    // a few bytes per scan header would otherwise buy a full decode each.
    if (scanComponents * std::max(uint64_t(w) * uint64_t(h), kMinJpegScanPixels) > kMaxJpegScanWork)
        return nullptr;
    if (pixelBudget) {
        if (int64_t(w) * h > *pixelBudget) return nullptr;
        *pixelBudget -= int64_t(w) * h;
    }
    reader.pos = 0;
    // The most a sound file can need, each buffer doubled as it grows: the compressed data
    // at most the bytes given, the inflated data 8 bytes a pixel (16-bit RGBA) with the
    // row filter bytes of every interlace pass.
    const uint64_t limit =
        2 * uint64_t(size) + 2 * (8 * uint64_t(w) * uint64_t(h) + 4 * uint64_t(h) + 16) + 8192;
    s_growLimit = limit < SIZE_MAX ? size_t(limit) : SIZE_MAX;
    uint8_t* pixels = stbi_load_from_callbacks(&kMemoryCallbacks, &reader, &w, &h, &channels, 4);
    s_growLimit = 0;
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
    // Read whole, then decoded as bytes in memory, with the same checks.
    if (!file || fseek(file, 0, SEEK_END) != 0) return nullptr;
    const long size = ftell(file);
    if (size <= 0 || size > long(kMaxImageFileBytes) || fseek(file, 0, SEEK_SET) != 0) return nullptr;
    // A file the memory left cannot hold is a failure like any other, not an exception.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return nullptr;
    return DecodeImageMemory(bytes.data(), bytes.size(), width, height);
}

void FreeImage(uint8_t* pixels) { stbi_image_free(pixels); }
