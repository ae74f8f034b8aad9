// Image bytes decoded by stb_image (the one unit holding its implementation), every
// check made before stb_image sees the bytes.
//
//   DecodeImageFile -> read whole -> DecodeImageMemory
//   DecodeImageMemory -> a type taken? (IsPng / IsJpeg) -> JpegSound -> PngChunksFit
//                     -> FillBmpPalette -> stbi_info: size, scan work, pixel budget
//                     -> stbi_load_from_callbacks (zeroed, bounded allocations) -> size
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
// Every byte stb_image allocates starts as zero, grown parts too: on corrupt input it
// leaves parts of its buffers unwritten (a JPEG without a quantisation table, a TGA that
// ends early, a PNG copy from distance 0) and reads tables it never built, and those must
// read as zeros, not as whatever the heap held.
static inline void* GrowZeroed(void* p, size_t oldSize, size_t newSize) {
    if (newSize > s_growLimit) return nullptr;
    void* grown = realloc(p, newSize);
    if (grown && newSize > oldSize) memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}
#define STBI_MALLOC(n) calloc(1, n)
#define STBI_FREE(p) free(p)
#define STBI_REALLOC_SIZED(p, oldSize, newSize) GrowZeroed(p, size_t(oldSize), size_t(newSize))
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

// ---------------------------------------------------------------------------------------
// Image types, as stb_image tells them apart
// ---------------------------------------------------------------------------------------
bool IsPng(const uint8_t* p, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && memcmp(p, kSignature, 8) == 0;
}

// A start marker after any run of 0xFF bytes.
bool IsJpeg(const uint8_t* p, size_t size) {
    size_t pos = 0;
    while (pos < size && p[pos] == 0xFF) ++pos;
    return pos > 0 && pos < size && p[pos] == 0xD8;
}

// A JPEG is walked here the way stb_image meets its markers (segments skipped by their
// length, bytes between markers passed over, entropy-coded data passed over up to the next
// marker; past the end, zeros, as stb_image reads them), and refused when:
// - a Huffman table's code counts add up to more than 256 (stb_image builds it into 257
//   bytes without checking, and writes past them);
// - a scan uses a Huffman or quantisation table no segment before it defined (stb_image
//   would decode with whatever its table memory held, and a stale Huffman table sends its
//   lookup up to 2 GiB past the table);
// - the image ends without any scan (stb_image would hand out pixels it never decoded).
// It also adds up the components of every scan header met into `scanComponents`.
bool JpegSound(const uint8_t* p, size_t size, uint64_t* scanComponents) {
    auto byteAt = [&](size_t i) { return i < size ? p[i] : uint8_t(0); };
    // stb_image takes any run of 0xFF bytes before the start marker.
    size_t pos = 0;
    if (!IsJpeg(p, size)) return true;
    while (p[pos] == 0xFF) ++pos;
    ++pos;
    struct Component {
        uint8_t id, quant;
    };
    Component components[4];
    int componentCount = -1;  // no frame header yet
    bool progressive = false;
    bool quantDefined[4] = {}, dcDefined[4] = {}, acDefined[4] = {};
    int scans = 0;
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
        if (marker == 0xD9) return componentCount < 0 || scans > 0;  // end of image
        const size_t length = size_t((byteAt(pos) << 8) | byteAt(pos + 1));
        const size_t body = pos + 2;
        if (marker == 0xC4) {  // Huffman tables
            size_t left = length >= 2 ? length - 2 : 0;
            size_t table = body;
            while (left > 0 && table < size) {
                const uint8_t kind = byteAt(table);
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
                if (codes > 256) return false;
                if (17 + codes > left) break;
                if ((kind >> 4) <= 1 && (kind & 15) <= 3) ((kind >> 4) ? acDefined : dcDefined)[kind & 15] = true;
                left -= 17 + codes;
                table += 17 + codes;
            }
        } else if (marker == 0xDB) {  // quantisation tables: 64 entries of 8 or 16 bits
            size_t left = length >= 2 ? length - 2 : 0;
            size_t table = body;
            while (left > 0 && table < size) {
                const uint8_t kind = byteAt(table);
                const size_t bytes = (kind >> 4) ? 129 : 65;
                if (bytes > left) break;
                if ((kind >> 4) <= 1 && (kind & 15) <= 3) quantDefined[kind & 15] = true;
                left -= bytes;
                table += bytes;
            }
        } else if (marker >= 0xC0 && marker <= 0xC2) {  // the frame header stb_image reads
            progressive = marker == 0xC2;
            componentCount = std::min<int>(byteAt(body + 5), 4);
            for (int i = 0; i < componentCount; ++i)
                components[i] = {byteAt(body + 6 + 3 * size_t(i)), byteAt(body + 8 + 3 * size_t(i))};
        } else if (marker == 0xDA) {  // scan header
            const size_t count = byteAt(body);
            *scanComponents += count;
            ++scans;
            if (componentCount < 0) return false;
            // Spectral start and the high bit position: a progressive DC scan (start 0)
            // decodes DC codes only on its first pass, an AC scan AC codes only.
            const uint8_t spectralStart = byteAt(body + 1 + 2 * count);
            const uint8_t successive = byteAt(body + 3 + 2 * count);
            const bool usesDc = !progressive || (spectralStart == 0 && (successive >> 4) == 0);
            const bool usesAc = !progressive || spectralStart != 0;
            for (size_t i = 0; i < count; ++i) {
                const uint8_t id = byteAt(body + 1 + 2 * i), tables = byteAt(body + 2 + 2 * i);
                const Component* c = nullptr;
                for (int k = 0; k < componentCount && !c; ++k)
                    if (components[k].id == id) c = &components[k];
                if (!c) continue;  // stb_image refuses the scan itself
                if (c->quant > 3 || !quantDefined[c->quant]) return false;
                if (usesDc && ((tables >> 4) > 3 || !dcDefined[tables >> 4])) return false;
                if (usesAc && ((tables & 15) > 3 || !acDefined[tables & 15])) return false;
            }
        }
        // A scan's coded data after its header is passed over like any bytes between
        // markers: it holds 0xFF only stuffed (FF 00) or before a marker.
        pos += length;
    }
    return true;
}

// stb_image sizes its buffer for a PNG data chunk from the chunk's length before reading
// it, and every byte it takes is zeroed: a lying length would cost as much memory as the
// announced image may grow to. A chunk must fit in what the bytes hold.
bool PngChunksFit(const uint8_t* p, size_t size) {
    if (!IsPng(p, size)) return true;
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

// A palette image's pixels index a palette of up to 256 entries, but stb_image keeps only
// the entries the file holds and reads an index past them from its stack as it was. The
// palette is filled up to every index the pixel size can give with black entries, in a
// copy of the file; a file whose header leaves no room for any palette is refused (with
// fewer than one entry stb_image would read every index from its stack).
enum class BmpPalette { AsIs, Filled, Refused };

BmpPalette FillBmpPalette(const uint8_t* p, size_t size, std::vector<uint8_t>* filled) {
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | (at + size_t(i) < size ? p[at + size_t(i)] : 0);
        return v;
    };
    if (size < 2 || p[0] != 'B' || p[1] != 'M') return BmpPalette::AsIs;
    const int64_t offset = int32_t(le(10, 4));
    const int64_t header = int32_t(le(14, 4));
    if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124)
        return BmpPalette::AsIs;  // stb_image refuses it
    const uint32_t bits = le(header == 12 ? 24 : 28, 2);
    if (bits != 1 && bits != 4 && bits != 8) return BmpPalette::AsIs;
    // The entry count as stb_image takes it from the pixel data's offset.
    const int64_t entrySize = header == 12 ? 3 : 4;
    const int64_t entries = header == 12 ? (offset - 14 - 24) / 3 : (offset - 14 - header) >> 2;
    const int64_t needed = int64_t(1) << bits;
    if (offset < 0 || entries > 256 || entries >= needed) return BmpPalette::AsIs;
    if (entries < 1) return BmpPalette::Refused;
    const size_t at = size_t(14 + header + entries * entrySize);
    const size_t extra = size_t((needed - entries) * entrySize);
    const int64_t newOffset = offset + int64_t(extra);
    try {
        filled->assign(p, p + std::min(at, size));
        filled->resize(at + extra, 0);
        if (at < size) filled->insert(filled->end(), p + at, p + size);
    } catch (const std::bad_alloc&) {
        return BmpPalette::Refused;
    }
    for (int i = 0; i < 4; ++i) (*filled)[10 + size_t(i)] = uint8_t(uint32_t(newOffset) >> (8 * i));
    return BmpPalette::Filled;
}

}  // namespace

uint8_t* DecodeImageMemory(const uint8_t* bytes, size_t size, ImageTypes types, int* width,
                           int* height, int64_t* pixelBudget) {
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return nullptr;
    if (types == ImageTypes::PngJpeg && !IsPng(bytes, size) && !IsJpeg(bytes, size)) return nullptr;
    uint64_t scanComponents = 0;
    if (!JpegSound(bytes, size, &scanComponents) || !PngChunksFit(bytes, size))
        return nullptr;
    std::vector<uint8_t> filled;
    switch (FillBmpPalette(bytes, size, &filled)) {
        case BmpPalette::AsIs: break;
        case BmpPalette::Filled:
            bytes = filled.data();
            size = filled.size();
            break;
        case BmpPalette::Refused: return nullptr;
    }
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
    return DecodeImageMemory(bytes.data(), bytes.size(), ImageTypes::All, width, height);
}

void FreeImage(uint8_t* pixels) { stbi_image_free(pixels); }
