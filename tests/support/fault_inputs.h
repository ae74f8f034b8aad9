#pragma once
// Inputs that once drove the asset code wrong, built from scratch: the tests use the
// builders for their exact expectations, and the fuzz corpus keeps each named input as a
// file (fuzz/seeds --faults writes them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// JPEG: a 16 x 16 colour file from stb_image_write, then broken in one place.
std::string ColourJpeg();
std::string JpegWithoutSegment(const std::string& jpeg, uint8_t marker);
std::string JpegScanTables(uint8_t tables);       // the scan's third component's tables
std::string JpegFrameQuantTable(uint8_t table);   // the frame's third component's table
std::string JpegFrameWithoutScan();
// 8-bit grey, `blocks` blocks in a row, one 16-bit quantisation table of `step`, every
// block's DC difference +32767 and no AC.
std::string JpegLargestDc(int blocks, uint16_t step);

// A JPEG (`side` x `side`) whose scan header is repeated `scans` times with no data between:
// each repeat decodes every block once more.
std::string JpegWithScans(int side, int scans);
// A 1 x 1 PNG whose data inflates to about `inflated` bytes (5 at least).
std::string PngInflatingTo(size_t inflated);
// A 2 x 1 RGBA PNG whose deflate data copies 3 bytes from distance code `code` (30 or 31,
// codes deflate does not have): filter 0, 0x11, the copy, 0x22 0x33 0x44 0x55.
std::string PngWithDistanceCode(int code);
// A 4 x 4 24-bit TGA, top row first, whose pixel data stops after the first row.
std::string TgaEndingAfterOneRow();
// An RLE TGA of the given size holding only its header: every pixel is read past the end.
std::string TgaHeaderOnly(int width, int height);
// A BMP of `bits` per pixel, one row of the given bytes, a palette of `entries` (entry i:
// blue 10 + i, green 20 + i, red 30 + i); `offsetShift` moves the pixel data's offset.
std::string PaletteBmp(int bits, const std::vector<uint8_t>& row, int width, int entries, int offsetShift = 0);

struct NamedInput {
    std::string name;   // the corpus file's name: what went wrong, and where
    std::string bytes;
};
// Every input that ever found a fault in the image decoder, and in the model reader.
std::vector<NamedInput> ImageFaultInputs();
std::vector<NamedInput> ModelFaultInputs();

}  // namespace fixture
