/*
 * Builds damaged or extreme image and model files in memory, each meant to drive a decoder into
 * one particular failure. Byte and bit writers at the top feed small builders for PNG, JPEG, TGA
 * and BMP, which either write a file from nothing or encode a good picture and then patch, cut or
 * repeat part of it. The last two functions pair the results with names whose prefix gives the
 * kind of failure; the model list wraps some of the same pictures as textures in GLB files.
 * Offsets into encoded files are worked out from the format's fixed header layout, so they hold
 * only while the encoder keeps that layout.
 */
#include "support/fault_inputs.h"

#include "support/gltf_builder.h"
#include "support/image_writer.h"

namespace fixture {

namespace {

// Keeps only the low bytes asked for: 768 in two bytes becomes 00 03, and higher bits are dropped.
void Le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Be(std::string& s, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// Bits most significant first, as a JPEG scan is written.
struct MsbBits {
    // Only whole bytes arrive here. Up to seven bits wait in acc, so the caller must pad before
    // reading the result.
    std::string bytes;
    uint32_t acc = 0;
    int count = 0;
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++count == 8) {
                bytes.push_back(char(acc));
                acc = 0;
                count = 0;
            }
        }
    }
};

// Deflate: bits least significant first, Huffman codes most significant first.
struct Deflate {
    std::string bytes;
    uint32_t acc = 0;
    int count = 0;
    // For plain fields such as the block type: Put(1, 2) writes a 1 and then a 0.
    void Put(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << count;
            if (++count == 8) bytes.push_back(char(acc)), acc = 0, count = 0;
        }
    }
    // Huffman codes go in top bit first, so each bit is handed to Put on its own.
    void Code(uint32_t c, int n) {
        for (int i = n - 1; i >= 0; --i) Put((c >> i) & 1u, 1);
    }
    void Literal(uint32_t v) { Code(0x30 + v, 8); }  // fixed codes, 0..143
    // Fills the last partial byte with zero bits.
    std::string Finish() {
        if (count) bytes.push_back(char(acc)), acc = 0, count = 0;
        return bytes;
    }
};

// The length counts its own two bytes but not the marker: a body of 6 bytes is stored as 8.
std::string Segment(uint8_t marker, const std::string& body) {
    std::string s("\xFF", 1);
    s.push_back(char(marker));
    Be(s, uint32_t(body.size() + 2), 2);
    return s + body;
}

// Finds the first match only. Callers use the result as an offset straight away, so the marker has
// to be present.
size_t FindMarker(const std::string& jpeg, uint8_t marker) {
    return jpeg.find(std::string("\xFF", 1) + char(marker));
}

// The header declares 8-bit RGBA, so a row inflates to one filter byte plus four bytes per pixel.
// The size is not checked against the data, which lets callers make the two disagree.
std::string Png(int width, int height, const std::string& zlib) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Be(ihdr, uint32_t(width), 4);
    Be(ihdr, uint32_t(height), 4);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    auto chunk = [&](const char* type, const std::string& data) {
        // The length covers the data alone, not the type or the CRC.
        Be(png, uint32_t(data.size()), 4);
        png += type + data + std::string(4, '\0');  // the CRC is not checked
    };
    chunk("IHDR", ihdr);
    chunk("IDAT", zlib);
    chunk("IEND", "");
    return png;
}

void PutBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

// A 1 x 1 PNG whose data inflates to about `inflated` bytes: five literals, then the
// longest match (258 bytes, distance 1) over and over.
std::string PngInflatingTo(size_t inflated) {
    Deflate d;
    d.bytes = std::string("\x78\x01", 2);
    d.Put(1, 1);
    d.Put(1, 2);
    // One filter byte and four colour bytes already complete the 1 x 1 picture; everything after
    // them is surplus.
    for (int i = 0; i < 5; ++i) d.Literal(0);
    // Stops before passing the target. For 8 MiB that is 32513 matches of 13 bits each, so about
    // 53 KB of file grows to 8388359 bytes.
    for (size_t done = 5; done + 258 <= inflated; done += 258) {
        d.Code(0xC5, 8);  // length 258
        d.Code(0, 5);     // distance 1
    }
    d.Code(0, 7);
    // The four zero bytes take the place of the Adler-32 checksum, which is not computed.
    return Png(1, 1, d.Finish() + std::string(4, '\0'));
}

// A JPEG whose scan header is repeated `scans` times with no data between.
std::string JpegWithScans(int side, int scans) {
    const std::string jpeg = EncodeJpg(PatternImage(side, side, 3), 10);
    const size_t sos = FindMarker(jpeg, 0xDA);
    // The stored length leaves out the two marker bytes, hence 2 + length when the segment is
    // copied.
    const size_t length = size_t(uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3]));
    std::string out = jpeg.substr(0, sos);
    for (int i = 0; i < scans; ++i) out += jpeg.substr(sos, 2 + length);
    return out + "\xFF\xD9";
}

std::string ColourJpeg() { return EncodeJpg(PatternImage(16, 16, 3)); }

std::string JpegWithoutSegment(const std::string& jpeg, uint8_t marker) {
    // Only the first segment with this marker goes, so the file is left without such tables only
    // if the encoder puts them all in one segment.
    std::string out = jpeg;
    const size_t at = FindMarker(out, marker);
    const size_t length = size_t(uint8_t(out[at + 2]) << 8 | uint8_t(out[at + 3]));
    return out.erase(at, 2 + length);
}

std::string JpegScanTables(uint8_t tables) {
    std::string jpeg = ColourJpeg();
    // Five bytes of marker, length and component count come first, then two bytes per component.
    // This reaches the table byte of the third one, with the DC table in the high half and the AC
    // table in the low: 0x23 asks for DC 2 and AC 3.
    jpeg[FindMarker(jpeg, 0xDA) + 5 + 2 * 2 + 1] = char(tables);
    return jpeg;
}

std::string JpegFrameQuantTable(uint8_t table) {
    std::string jpeg = ColourJpeg();
    // The component entries start at byte 10 and take three bytes each, the last being the
    // quantisation table; this is the third component's.
    jpeg[FindMarker(jpeg, 0xC0) + 10 + 3 * 2 + 2] = char(table);
    return jpeg;
}

std::string JpegFrameWithoutScan() {
    const std::string jpeg = ColourJpeg();
    return jpeg.substr(0, FindMarker(jpeg, 0xDA)) + "\xFF\xD9";
}

std::string JpegLargestDc(int blocks, uint16_t step) {
    std::string out("\xFF\xD8", 2);
    // High half 1 means 16-bit entries, low half 0 is the table number. Each step therefore takes
    // two bytes below.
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
        // The first of 16 counts, one per code length. A single code of length 1 is the bit 0,
        // which the scan writes for both tables.
        dht.push_back('\x01');
        dht += std::string(15, '\0');
        dht.push_back(kind ? '\x00' : '\x0F');
    }
    out += Segment(0xC4, dht);
    out += Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    MsbBits scan;
    // DC values are stored as differences, so they add up from block to block. With step 65535 the
    // first block gives 32767 * 65535 = 2147385345, which still fits a signed 32-bit int; the
    // second gives twice that and does not.
    for (int i = 0; i < blocks; ++i) {
        scan.Put(0, 1);        // category 15
        scan.Put(0x7FFF, 15);  // +32767
        scan.Put(0, 1);        // end of block
    }
    while (scan.count) scan.Put(1, 1);
    // In scan data an FF byte must be followed by 00 or it reads as a marker. The first block
    // already needs this, as its bits start 7F FF.
    for (char c : scan.bytes) {
        out.push_back(c);
        if (c == '\xFF') out.push_back('\0');  // stuffed
    }
    return out + "\xFF\xD9";
}

// Five bits can hold distance codes 30 and 31, but deflate gives them no meaning. The lengths
// still add up: two literals, a match of 3 and four literals make the 9 bytes of a 2 x 1 RGBA row.
std::string PngWithDistanceCode(int code) {
    Deflate d;
    d.bytes = std::string("\x78\x01", 2);
    d.Put(1, 1);  // last block
    d.Put(1, 2);  // fixed Huffman codes
    d.Literal(0x00);
    d.Literal(0x11);
    d.Code(1, 7);              // length 3
    d.Code(uint32_t(code), 5);
    for (uint32_t v : {0x22u, 0x33u, 0x44u, 0x55u}) d.Literal(v);
    d.Code(0, 7);  // end of block
    return Png(2, 1, d.Finish() + std::string(4, '\0'));
}

std::string TgaEndingAfterOneRow() {
    std::string tga("\x00\x00\x02", 3);
    tga.append(9, '\0');
    Le(tga, 4, 2);
    Le(tga, 4, 2);
    tga += "\x18\x20";
    // One row of 12 bytes, where the header promises 4 x 4 x 3 = 48.
    for (int i = 0; i < 4; ++i) tga += std::string{char(10 + i), char(20 + i), char(30 + i)};  // BGR
    return tga;
}

// Eighteen bytes that can claim a huge picture: 768 x 15617 is 11993856 pixels.
std::string TgaHeaderOnly(int width, int height) {
    std::string tga("\x00\x00\x0A", 3);  // RLE true colour
    tga.append(9, '\0');
    Le(tga, uint32_t(width), 2);
    Le(tga, uint32_t(height), 2);
    return tga + "\x18\x20";
}

std::string PaletteBmp(int bits, const std::vector<uint8_t>& row, int width, int entries, int offsetShift) {
    std::string info;
    Le(info, uint32_t(width), 4);
    Le(info, 1, 4);
    Le(info, 1, 2);
    Le(info, uint32_t(bits), 2);
    // The colour count stays 0, which for 8 bits stands for a full 256 entries, however few are
    // written.
    info.append(24, '\0');  // no compression, sizes, resolution, colour counts
    std::string palette;
    for (int i = 0; i < entries; ++i) palette += std::string{char(10 + i), char(20 + i), char(30 + i), '\0'};
    std::string pixels(row.begin(), row.end());
    while (pixels.size() % 4) pixels.push_back('\0');
    std::string bmp = "BM";
    Le(bmp, uint32_t(14 + 40 + palette.size() + pixels.size()), 4);
    Le(bmp, 0, 4);
    // offsetShift changes only the stored offset, not where the pixels are. With no entries and -4
    // it says 50, inside the 54 bytes of headers.
    Le(bmp, uint32_t(int(14 + 40 + palette.size()) + offsetShift), 4);
    Le(bmp, 40, 4);
    return bmp + info + palette + pixels;
}

std::vector<NamedInput> ImageFaultInputs() {
    std::vector<NamedInput> out = {
        {"crash-jpeg-undefined-huffman-table", JpegScanTables(0x23)},
        {"crash-jpeg-no-huffman-tables", JpegWithoutSegment(ColourJpeg(), 0xC4)},
        {"uninit-jpeg-no-quantisation-table", JpegWithoutSegment(ColourJpeg(), 0xDB)},
        {"uninit-jpeg-frame-without-scan", JpegFrameWithoutScan()},
        {"uninit-tga-pixel-data-ends-early", TgaEndingAfterOneRow()},
        {"uninit-png-distance-code-30", PngWithDistanceCode(30)},
        {"uninit-png-distance-code-31", PngWithDistanceCode(31)},
        {"uninit-bmp-index-past-palette", PaletteBmp(8, {1, 200, 0}, 3, 2)},
        {"uninit-bmp-no-room-for-palette", PaletteBmp(8, {0, 0}, 2, 0, -4)},
        {"ubsan-jpeg-16-bit-quantisation-dc-overflow", JpegLargestDc(4, 65535)},
        {"slow-tga-768x15617", TgaHeaderOnly(768, 15617)},
        {"bomb-png-inflating-past-its-size", PngInflatingTo(8u << 20)},
        {"slow-jpeg-endless-scans", JpegWithScans(8, 3000)},
    };
    // Older faults: a Huffman table of more than 256 codes (written past the table), a PNG
    // chunk running far past the file (a skip past the buffer), a data chunk that claims
    // about 2 GiB, and an empty first data chunk (a copy from a null buffer).
    std::string jpeg = EncodeJpg(PatternImage(8, 8, 3));
    const size_t dht = FindMarker(jpeg, 0xC4);
    // The counts start after marker, length and table number. Sixteen counts of 255 declare 4080
    // codes.
    for (int i = 0; i < 16; ++i) jpeg[dht + 5 + size_t(i)] = '\xFF';
    out.push_back({"crash-jpeg-huffman-table-over-256-codes", jpeg});
    const std::string png = EncodePng(PatternImage(2, 2, 4));
    // Byte 33 is the end of the 8-byte signature and the 25-byte IHDR chunk. Only a length and a
    // type are inserted, and the length is then overwritten.
    std::string skip = png.substr(0, 33) + std::string("\0\0\0\0tEXt", 8) + png.substr(33);
    PutBe32(skip, 33, 0x30000000u);
    out.push_back({"crash-png-chunk-past-the-end", skip});
    std::string idat = png;
    // A chunk's length sits in the four bytes before its type.
    PutBe32(idat, idat.find("IDAT") - 4, 0x7E001A18u);
    out.push_back({"oom-png-data-chunk-2-gib", idat});
    std::string empty = png.substr(0, 33) + std::string("\0\0\0\0IDAT\0\0\0\0", 12) + png.substr(33);
    out.push_back({"ubsan-png-empty-first-data-chunk", empty});
    std::string cut = EncodeJpg(PatternImage(16, 16, 3));
    // Cutting 40 bytes drops the end marker and the tail of the scan, so the new end marker comes
    // in mid-data.
    out.push_back({"ubsan-jpeg-scan-running-into-a-marker", cut.substr(0, cut.size() - 40) + "\xFF\xD9"});
    return out;
}

std::vector<NamedInput> ModelFaultInputs() {
    std::vector<NamedInput> out;
    {
        // A texture that leaves its bytes on the heap, then a JPEG whose scan names a
        // Huffman table never defined: stb_image took its table from those bytes.
        GltfBuilder b;
        const uint8_t grey[4] = {0x7F, 0x7F, 0x7F, 0x7F};
        Material first, second;
        // The order matters: this picture comes before the JPEG and decodes to 16384 bytes of
        // 0x7F, a known pattern for reused memory to hold.
        first.baseColourTexture = b.AddTexture(b.AddImage(EncodePng(SolidImage(64, 64, 4, grey)), "groom"));
        second.baseColourTexture = b.AddTexture(b.AddImage(JpegScanTables(0x23), "stale", "image/jpeg"));
        Primitive p;
        p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        p.material = b.AddMaterial(first);
        // Same triangle with another material, so both textures are in use.
        Primitive q = p;
        q.material = b.AddMaterial(second);
        b.AddNode("body", b.AddMesh("cube", {p, q}));
        out.push_back({"crash-model-stale-huffman-table.glb", b.Glb()});
    }
    {
        GltfBuilder b;
        Material m;
        m.baseColourTexture = b.AddTexture(b.AddImage(PaletteBmp(8, {1, 200, 0}, 3, 2), "palette", "image/bmp"));
        Primitive p;
        p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        p.material = b.AddMaterial(m);
        b.AddNode("body", b.AddMesh("cube", {p}));
        out.push_back({"uninit-model-bmp-texture.glb", b.Glb()});
    }
    return out;
}

}  // namespace fixture
