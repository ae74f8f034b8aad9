// The image decoder on its own: files that once drove stb_image into tables it never
// built, pixels it never wrote, or arithmetic it cannot do, each against what it must give.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/image_decode.h"
#include "assets/limits.h"
#include "support/fault_inputs.h"
#include "support/image_writer.h"

namespace {

// ---------------------------------------------------------------------------------------
// Stale memory: freed heap blocks and a stack region full of 0xAB, so that anything the
// decoder hands out without writing it shows.
// ---------------------------------------------------------------------------------------
void DirtyHeap() {
    std::vector<void*> blocks;
    for (size_t size = 4; size <= 4096; size += 4)
        for (int i = 0; i < 8; ++i) {
            void* p = malloc(size);
            memset(p, 0xAB, size);
            blocks.push_back(p);
        }
    for (void* p : blocks) free(p);
}

__attribute__((noinline)) void DirtyStack() {
    volatile uint8_t area[64 * 1024];
    for (size_t i = 0; i < sizeof area; ++i) area[i] = 0xAB;
}

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Decoded Decode(const std::string& bytes, ImageTypes types = ImageTypes::All) {
    DirtyHeap();
    DirtyStack();
    Decoded d;
    uint8_t* p = DecodeImageMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), types,
                                   &d.width, &d.height);
    if (p) {
        d.ok = true;
        d.pixels.assign(p, p + size_t(d.width) * size_t(d.height) * 4);
        FreeImage(p);
    }
    return d;
}

struct JpegCase {
    const char* what;
    std::string (*make)();
    bool decodes;
};

std::ostream& operator<<(std::ostream& os, const JpegCase& c) { return os << c.what; }

const JpegCase kJpegCases[] = {
    {"sound file", fixture::ColourJpeg, true},
    {"no Huffman tables at all", [] { return fixture::JpegWithoutSegment(fixture::ColourJpeg(), 0xC4); }, false},
    {"scan naming DC table 3, never defined", [] { return fixture::JpegScanTables(0x31); }, false},
    {"scan naming AC table 2, never defined", [] { return fixture::JpegScanTables(0x12); }, false},
    {"scan naming the defined tables 1", [] { return fixture::JpegScanTables(0x11); }, true},
    {"no quantisation tables", [] { return fixture::JpegWithoutSegment(fixture::ColourJpeg(), 0xDB); }, false},
    {"frame naming quantisation table 3, never defined", [] { return fixture::JpegFrameQuantTable(3); }, false},
    {"frame header and no scan", fixture::JpegFrameWithoutScan, false},
};

class Jpegs : public ::testing::TestWithParam<JpegCase> {};

std::vector<uint8_t> Rgba(std::initializer_list<std::initializer_list<int>> pixels) {
    std::vector<uint8_t> out;
    for (auto p : pixels)
        for (int v : p) out.push_back(uint8_t(v));
    return out;
}

}  // namespace

TEST_P(Jpegs, DecodeOnlyWithEveryTableTheirScansUse) {
    EXPECT_EQ(Decode(GetParam().make()).ok, GetParam().decodes);
}

INSTANTIATE_TEST_SUITE_P(Images, Jpegs, ::testing::ValuesIn(kJpegCases));

TEST(Images, LargestDcDifferencesTimesASixteenBitStepDecode) {
    // 65534 x 65535 is past a 32-bit int after the second block: the decoder's arithmetic
    // wraps instead of being undefined. (GCC narrows that product to 16 bits before its
    // sanitizer sees it; the clang fuzz build stops on this input, kept in the corpus,
    // without the wrapping.)
    const Decoded d = Decode(fixture::JpegLargestDc(4, 65535));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 32);
    EXPECT_EQ(d.height, 8);
}

TEST(Images, BytesTheDecoderNeverWritesReadAsZero) {
    for (int code : {30, 31}) {
        const Decoded png = Decode(fixture::PngWithDistanceCode(code));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.pixels, Rgba({{0x11, 0, 0, 0}, {0x22, 0x33, 0x44, 0x55}})) << "distance code " << code;
    }

    const Decoded tga = Decode(fixture::TgaEndingAfterOneRow());
    ASSERT_TRUE(tga.ok);
    ASSERT_EQ(tga.pixels.size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(tga.pixels.begin(), tga.pixels.begin() + 16),
              Rgba({{30, 20, 10, 255}, {31, 21, 11, 255}, {32, 22, 12, 255}, {33, 23, 13, 255}}));
    // The three rows the file does not hold: black, opaque (the file has no alpha).
    for (size_t i = 16; i < 64; i += 4)
        EXPECT_EQ(std::vector<uint8_t>(tga.pixels.begin() + long(i), tga.pixels.begin() + long(i) + 4),
                  Rgba({{0, 0, 0, 255}})) << "byte " << i;
}

TEST(Images, BmpIndicesPastThePaletteReadAsBlack) {
    struct Case {
        const char* what;
        int bits;
        std::vector<uint8_t> row;
        int width, entries;
        std::vector<uint8_t> rgba;
    };
    const Case cases[] = {
        {"8-bit, index 200 of 2", 8, {1, 200, 0}, 3, 2, Rgba({{31, 21, 11, 255}, {0, 0, 0, 255}, {30, 20, 10, 255}})},
        // Entry 255 is blue 10 + 255, green 20 + 255, red 30 + 255, each in a byte.
        {"8-bit, full palette", 8, {255, 0}, 2, 256, Rgba({{29, 19, 9, 255}, {30, 20, 10, 255}})},
        {"4-bit, index 15 of 3", 4, {0x2F}, 2, 3, Rgba({{32, 22, 12, 255}, {0, 0, 0, 255}})},
        {"1-bit, index 1 of 1", 1, {0x40}, 2, 1, Rgba({{30, 20, 10, 255}, {0, 0, 0, 255}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(fixture::PaletteBmp(c.bits, c.row, c.width, c.entries));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels, c.rgba);
    }
}

TEST(Images, BmpWhoseHeaderLeavesNoRoomForAPaletteIsRefused) {
    // The pixel data said to start 4 bytes inside the header: fewer than no entries.
    EXPECT_FALSE(Decode(fixture::PaletteBmp(8, {0, 0}, 2, 0, -4)).ok);
    EXPECT_TRUE(Decode(fixture::PaletteBmp(8, {0, 0}, 2, 1)).ok);
}

TEST(Images, ModelTexturesArePngOrJpegOnly) {
    const fixture::Image image = fixture::PatternImage(2, 2, 3);
    struct Case {
        const char* what;
        std::string bytes;
        bool asTexture;
    };
    const Case cases[] = {
        {"png", fixture::EncodePng(image), true},
        {"jpeg", fixture::EncodeJpg(image), true},
        {"bmp", fixture::EncodeBmp(image), false},
        {"tga", fixture::TgaEndingAfterOneRow(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bytes, ImageTypes::PngJpeg).ok, c.asTexture);
        EXPECT_TRUE(Decode(c.bytes, ImageTypes::All).ok);
    }
}

// A PNG chunk must fit in the bytes given. A 100-byte file announcing the largest image
// with a 200 MB data chunk would otherwise have the decoder take and zero 200 MB (within
// what such an image may grow to) before its read of the chunk comes up short.
TEST(Images, PngChunkLongerThanTheFileTakesNoMemory) {
    auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    be32(png, 13);
    png += "IHDR";
    be32(png, 4096);
    be32(png, 4096);
    png += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    be32(png, 0);                                      // the CRC is not checked
    be32(png, 200u << 20);
    png += "IDAT" + std::string(16, '\x78');

    rusage before{}, after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    EXPECT_FALSE(Decode(png).ok);
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // ru_maxrss is the peak in KiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024);
}

// A black 1-bit grey PNG of any size, its data in stored deflate blocks: a few hundred bytes
// of file per 4096 pixels, so images at the pixel limit cost the test little.
std::string OneBitPng(uint32_t width, uint32_t height) {
    auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& png, const char* type, const std::string& data) {
        be32(png, uint32_t(data.size()));
        png += type + data;
        be32(png, 0);  // the CRC is not checked
    };
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, no interlace
    const std::string raw(size_t(height) * (1 + (width + 7) / 8), '\0');  // filter 0, black
    std::string z("\x78\x01", 2);
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const uint16_t n = uint16_t(std::min<size_t>(65535, raw.size() - at));
        z += char(at + n == raw.size());
        z += char(n & 0xFF), z += char(n >> 8), z += char(~n & 0xFF), z += char((~n >> 8) & 0xFF);
        z.append(raw, at, n);
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the zeros
    for (size_t i = 0; i < raw.size(); ++i) b = (b + a) % 65521;
    be32(z, (b << 16) | a);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

TEST(Images, PixelLimitIsInclusive) {
    static_assert(kMaxImagePixels == 4096 * 4096, "the rows below sit at the limit");
    const struct {
        uint32_t width, height;
        bool decodes;
    } cases[] = {{4096, 4096, true}, {4097, 4096, false}, {4096, 4097, false}, {1, 4096 * 4096 + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string png = OneBitPng(c.width, c.height);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(png.data());
        int w = 0, h = 0;
        uint8_t* p = DecodeImageMemory(bytes, png.size(), ImageTypes::PngJpeg, &w, &h);
        EXPECT_EQ(p != nullptr, c.decodes);
        if (p) {
            EXPECT_EQ(int64_t(w) * h, kMaxImagePixels);
            EXPECT_EQ(p[4 * (size_t(w) * h - 1) + 3], 255);  // the last pixel, opaque
            FreeImage(p);
        }
    }
}

