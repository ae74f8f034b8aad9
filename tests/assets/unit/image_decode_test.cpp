// The image decoder on its own: files that once drove stb_image into tables it never
// built, pixels it never wrote, or arithmetic it cannot do, each against what it must give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/image_decode.h"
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

void Le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Be(std::string& s, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// Bits most significant first, as a JPEG scan and a deflate Huffman code are written.
struct MsbBits {
    std::string bytes;
    uint32_t acc = 0;
    int count = 0;
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++count == 8) Flush();
        }
    }
    void Flush() {
        bytes.push_back(char(acc));
        acc = 0;
        count = 0;
    }
};

// ---------------------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------------------
std::string Segment(uint8_t marker, const std::string& body) {
    std::string s("\xFF", 1);
    s.push_back(char(marker));
    Be(s, uint32_t(body.size() + 2), 2);
    return s + body;
}

size_t FindMarker(const std::string& jpeg, uint8_t marker) {
    return jpeg.find(std::string("\xFF", 1) + char(marker));
}

std::string WithoutSegment(std::string jpeg, uint8_t marker) {
    const size_t at = FindMarker(jpeg, marker);
    const size_t length = size_t(uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3]));
    return jpeg.erase(at, 2 + length);
}

std::string ColourJpeg() { return fixture::EncodeJpg(fixture::PatternImage(16, 16, 3)); }

// The scan's third component names Huffman tables `tables` (DC in the high nibble).
std::string ScanTables(uint8_t tables) {
    std::string jpeg = ColourJpeg();
    const size_t sos = FindMarker(jpeg, 0xDA);
    jpeg[sos + 5 + 2 * 2 + 1] = char(tables);
    return jpeg;
}

// The frame's third component names quantisation table `table`.
std::string FrameQuantTable(uint8_t table) {
    std::string jpeg = ColourJpeg();
    const size_t sof = FindMarker(jpeg, 0xC0);
    jpeg[sof + 10 + 3 * 2 + 2] = char(table);
    return jpeg;
}

std::string FrameWithoutScan() {
    const std::string jpeg = ColourJpeg();
    return jpeg.substr(0, FindMarker(jpeg, 0xDA)) + "\xFF\xD9";
}

struct JpegCase {
    const char* what;
    std::string (*make)();
    bool decodes;
};

std::ostream& operator<<(std::ostream& os, const JpegCase& c) { return os << c.what; }

const JpegCase kJpegCases[] = {
    {"sound file", [] { return ColourJpeg(); }, true},
    {"no Huffman tables at all", [] { return WithoutSegment(ColourJpeg(), 0xC4); }, false},
    {"scan naming DC table 3, never defined", [] { return ScanTables(0x31); }, false},
    {"scan naming AC table 2, never defined", [] { return ScanTables(0x12); }, false},
    {"scan naming the defined tables 1", [] { return ScanTables(0x11); }, true},
    {"no quantisation tables", [] { return WithoutSegment(ColourJpeg(), 0xDB); }, false},
    {"frame naming quantisation table 3, never defined", [] { return FrameQuantTable(3); }, false},
    {"frame header and no scan", FrameWithoutScan, false},
};

class Jpegs : public ::testing::TestWithParam<JpegCase> {};

// An 8-bit grey JPEG of `blocks` 8 x 8 blocks in a row, with one 16-bit quantisation table
// of `step` everywhere, and each block's DC difference the largest there is (+32767) and
// no AC: the DC value grows by 32767 a block.
std::string LargestDcJpeg(int blocks, uint16_t step) {
    std::string out("\xFF\xD8", 2);
    std::string dqt(1, '\x10');
    for (int i = 0; i < 64; ++i) Be(dqt, step, 2);
    out += Segment(0xDB, dqt);
    std::string sof("\x08", 1);
    Be(sof, 8, 2);
    Be(sof, uint32_t(8 * blocks), 2);
    sof += std::string("\x01\x01\x11\x00", 4);
    out += Segment(0xC0, sof);
    // One code each, of length 1: DC category 15, AC end of block.
    std::string dht;
    for (uint8_t kind : {uint8_t(0x00), uint8_t(0x10)}) {
        dht.push_back(char(kind));
        dht.push_back('\x01');
        dht += std::string(15, '\0');
        dht.push_back(kind ? '\x00' : '\x0F');
    }
    out += Segment(0xC4, dht);
    out += Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    MsbBits scan;
    for (int i = 0; i < blocks; ++i) {
        scan.Put(0, 1);        // category 15
        scan.Put(0x7FFF, 15);  // +32767
        scan.Put(0, 1);        // end of block
    }
    while (scan.count) scan.Put(1, 1);
    for (char c : scan.bytes) {
        out.push_back(c);
        if (c == '\xFF') out.push_back('\0');  // stuffed
    }
    return out + "\xFF\xD9";
}

// ---------------------------------------------------------------------------------------
// PNG, TGA, BMP
// ---------------------------------------------------------------------------------------
// A 2 x 1 RGBA PNG whose deflate data is: filter 0, 0x11, a copy of 3 bytes from distance
// code 30 (not a distance deflate has: stb_image takes it as distance 0, a copy of the
// bytes being written), then 0x22 0x33 0x44 0x55.
std::string PngWithDistanceCode30() {
    // Deflate packs bits least significant first, Huffman codes most significant first.
    std::string z("\x78\x01", 2);
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << bits;
            if (++bits == 8) z.push_back(char(acc)), acc = 0, bits = 0;
        }
    };
    auto code = [&](uint32_t c, int n) {
        for (int i = n - 1; i >= 0; --i) put((c >> i) & 1u, 1);
    };
    put(1, 1);  // last block
    put(1, 2);  // fixed Huffman codes
    for (uint32_t literal : {0x00u, 0x11u}) code(0x30 + literal, 8);
    code(1, 7);    // length 3
    code(30, 5);   // distance code 30
    for (uint32_t literal : {0x22u, 0x33u, 0x44u, 0x55u}) code(0x30 + literal, 8);
    code(0, 7);    // end of block
    if (bits) z.push_back(char(acc));
    z.append(4, '\0');

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Be(ihdr, 2, 4);
    Be(ihdr, 1, 4);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    auto chunk = [&](const char* type, const std::string& data) {
        Be(png, uint32_t(data.size()), 4);
        png += type + data + std::string(4, '\0');  // the CRC is not checked
    };
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", "");
    return png;
}

// A 4 x 4 24-bit TGA, top row first, whose pixel data stops after the first row.
std::string TgaEndingAfterOneRow() {
    std::string tga("\x00\x00\x02", 3);
    tga.append(9, '\0');
    Le(tga, 4, 2);
    Le(tga, 4, 2);
    tga += "\x18\x20";
    for (int i = 0; i < 4; ++i) tga += std::string{char(10 + i), char(20 + i), char(30 + i)};  // BGR
    return tga;
}

// An 8-bit BMP of the given pixel indices in one row, over a palette of `entries`
// (entry i is blue 10 + i, green 20 + i, red 30 + i); `offsetShift` moves the pixel
// data's offset in the header by that many bytes, the palette's entry count with it.
std::string PaletteBmp(int bits, const std::vector<uint8_t>& row, int width, int entries, int offsetShift = 0) {
    std::string info;
    Le(info, uint32_t(width), 4);
    Le(info, 1, 4);
    Le(info, 1, 2);
    Le(info, uint32_t(bits), 2);
    info.append(24, '\0');  // no compression, sizes, resolution, colour counts
    std::string palette;
    for (int i = 0; i < entries; ++i) palette += std::string{char(10 + i), char(20 + i), char(30 + i), '\0'};
    std::string pixels(row.begin(), row.end());
    while (pixels.size() % 4) pixels.push_back('\0');
    std::string bmp = "BM";
    const uint32_t offset = uint32_t(14 + 40 + palette.size() + size_t(offsetShift));
    Le(bmp, uint32_t(14 + 40 + palette.size() + pixels.size()), 4);
    Le(bmp, 0, 4);
    Le(bmp, offset, 4);
    Le(bmp, 40, 4);
    return bmp + info + palette + pixels;
}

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
    // wraps instead of being undefined (a sanitizer build stops here otherwise).
    const Decoded d = Decode(LargestDcJpeg(4, 65535));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 32);
    EXPECT_EQ(d.height, 8);
}

TEST(Images, BytesTheDecoderNeverWritesReadAsZero) {
    const Decoded png = Decode(PngWithDistanceCode30());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.pixels, Rgba({{0x11, 0, 0, 0}, {0x22, 0x33, 0x44, 0x55}}));

    const Decoded tga = Decode(TgaEndingAfterOneRow());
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
        const Decoded d = Decode(PaletteBmp(c.bits, c.row, c.width, c.entries));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels, c.rgba);
    }
}

TEST(Images, BmpWhoseHeaderLeavesNoRoomForAPaletteIsRefused) {
    // The pixel data said to start 4 bytes inside the header: fewer than no entries.
    EXPECT_FALSE(Decode(PaletteBmp(8, {0, 0}, 2, 0, -4)).ok);
    EXPECT_TRUE(Decode(PaletteBmp(8, {0, 0}, 2, 1)).ok);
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
        {"tga", TgaEndingAfterOneRow(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bytes, ImageTypes::PngJpeg).ok, c.asTexture);
        EXPECT_TRUE(Decode(c.bytes, ImageTypes::All).ok);
    }
}
