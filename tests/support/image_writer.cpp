/*
 * Turns raw pixels into image files held in strings. The 8-bit encoders hand tightly packed rows
 * to stb_image_write, which delivers its output through Collect, while EncodePng16 assembles the
 * PNG chunks, zlib stream and checksums itself without compressing. ExpandToRgba gives the pixels
 * a test can expect back after decoding a lossless file.
 */
#include "support/image_writer.h"

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace fixture {

namespace {

// The library may deliver a file in several pieces, so this appends to the string passed as
// context instead of assigning.
void Collect(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// The bitwise CRC-32 that PNG uses, from `from` to the end of the string. 0u - (crc & 1u) is all
// ones or zero, so the polynomial is applied only when the low bit is set.
uint32_t Crc32(const std::string& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBe32(out, uint32_t(data.size()));
    // Taken after the length field, because a PNG chunk's CRC covers its type and data but not its
    // length.
    size_t start = out.size();
    out.append(type, 4);
    out += data;
    PutBe32(out, Crc32(out, start));
}

}  // namespace

Image SolidImage(int width, int height, int channels, const uint8_t rgba[4]) {
    Image image{width, height, channels, {}};
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < channels; ++c) image.pixels.push_back(rgba[c]);
    return image;
}

Image PatternImage(int width, int height, int channels) {
    Image image{width, height, channels, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(uint8_t((x * 37 + y * 91 + c * 53 + 11) & 0xFF));
    return image;
}

std::string EncodePng(const Image& image) {
    std::string out;
    stbi_write_png_to_func(Collect, &out, image.width, image.height, image.channels,
                           image.pixels.data(), image.width * image.channels);
    return out;
}

std::string EncodeJpg(const Image& image, int quality) {
    std::string out;
    stbi_write_jpg_to_func(Collect, &out, image.width, image.height, image.channels,
                           image.pixels.data(), quality);
    return out;
}

std::string EncodeBmp(const Image& image) {
    std::string out;
    stbi_write_bmp_to_func(Collect, &out, image.width, image.height, image.channels,
                           image.pixels.data());
    return out;
}

std::string EncodePng16(int width, int height, int channels, const std::vector<uint16_t>& samples) {
    // PNG colour type by channel count, 1 to 4; entry 0 only fills the unused index.
    static const uint8_t kColourType[5] = {0, 0, 4, 2, 6};
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBe32(header, uint32_t(width));
    PutBe32(header, uint32_t(height));
    header.push_back(16);  // bit depth
    header.push_back(char(kColourType[channels]));
    header.append(3, '\0');  // deflate, adaptive filtering, no interlace
    PutChunk(out, "IHDR", header);

    // Scanlines with filter 0, in one stored (uncompressed) deflate stream.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int i = 0; i < width * channels; ++i) {
            uint16_t s = samples[size_t(y) * width * channels + i];
            raw.push_back(char(s >> 8));
            raw.push_back(char(s & 0xFF));
        }
    }
    std::string z("\x78\x01", 2);
    size_t pos = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes become a block of 65535 and a final
    // one of 4465. Each has a flag byte, its length in little-endian order and that length's
    // complement.
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, which ends a zlib stream in big-endian order. b must add
    // the already updated a.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    PutBe32(z, (b << 16) | a);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", "");
    return out;
}

std::vector<uint8_t> ExpandToRgba(const Image& image) {
    std::vector<uint8_t> out;
    const int n = image.channels;
    // The bound stops before an incomplete last pixel, so the reads below stay inside the data.
    for (size_t i = 0; i + n <= image.pixels.size(); i += size_t(n)) {
        const uint8_t* p = &image.pixels[i];
        switch (n) {
            case 1: out.insert(out.end(), {p[0], p[0], p[0], 255}); break;
            case 2: out.insert(out.end(), {p[0], p[0], p[0], p[1]}); break;
            case 3: out.insert(out.end(), {p[0], p[1], p[2], 255}); break;
            default: out.insert(out.end(), {p[0], p[1], p[2], p[3]}); break;
        }
    }
    return out;
}

}  // namespace fixture
