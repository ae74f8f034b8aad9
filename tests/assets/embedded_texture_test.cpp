// Textures stored in a model: decoded to RGBA rasters, named, shared per glTF texture,
// unused ones destroyed, undecodable ones reported, host failures skipped.
#include <gtest/gtest.h>

#include <cstring>

#include "asset_helpers.h"
#include "support/fault_inputs.h"

using namespace assets_test;
using host::Host;

namespace {

// A model of one mesh per texture given, each mesh using its texture as base colour.
std::string ModelUsing(fixture::GltfBuilder& b, const std::vector<int>& textures) {
    // The textures become primitives of a single mesh on a single node, and the tests read entry i
    // of Meshes(h) as the user of textures[i]. Listing a texture twice gives two materials that
    // refer to the same glTF texture.
    std::vector<fixture::Primitive> prims;
    for (int t : textures) {
        fixture::Material m;
        m.baseColourTexture = t;
        fixture::Primitive p = Triangle();
        p.material = b.AddMaterial(m);
        prims.push_back(p);
    }
    // This changes the builder, so a caller may edit b.Json() afterwards and drop the bytes
    // returned here, as the out-of-range view test does.
    b.AddNode("body", b.AddMesh("cube", prims));
    return b.Glb();
}

// The texture must not be null, so callers assert that first. The reference points into the host's
// own table and must not be kept past the life of h.
const host::RasterInfo& RasterOf(Host& h, const RwTexture* texture) {
    return h.game.rasters.at(texture->raster);
}

}  // namespace

TEST(EmbeddedTexture, PixelsNameAndFilterReachTheGame) {
    fixture::GltfBuilder b;
    // Width and height differ, so swapped sides or a wrong row length would show in the
    // comparisons below.
    const fixture::Image image = fixture::PatternImage(5, 3, 4);
    const int named = b.AddTexture(b.AddImage(fixture::EncodePng(image), "bumper_diffuse"));
    // No image name is given here, which is what makes the game texture fall back to the fixed
    // name checked below.
    const int unnamed = b.AddTexture(b.AddImage(fixture::EncodePng(image)));
    Host h;
    StartWithModel(h, ModelUsing(b, {named, unnamed}));
    const auto& list = Meshes(h);
    // Assertions that stop the test come first, because the lines after them index the list and
    // follow the texture pointers.
    ASSERT_EQ(list.size(), 2u);
    ASSERT_NE(list[0].texture, nullptr);
    ASSERT_NE(list[1].texture, nullptr);
    EXPECT_STREQ(list[0].texture->name, "bumper_diffuse");
    EXPECT_STREQ(list[1].texture->name, "korvex_tex");
    EXPECT_EQ(list[0].texture->filterAddressing, 0x1102u);
    const host::RasterInfo& r = RasterOf(h, list[0].texture);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(r.depth, 32);
    EXPECT_EQ(r.flags, 0x504);
    // The loader has to lock a raster to fill it, so a raster still locked here would mean the
    // unlock was missed.
    EXPECT_FALSE(r.locked);
    EXPECT_EQ(r.pixels, fixture::ExpandToRgba(image));  // top row first, no flip
}

TEST(EmbeddedTexture, GreyRgbJpegAnd16BitImagesGiveFourBytesAPixel) {
    fixture::GltfBuilder b;
    const fixture::Image grey = fixture::PatternImage(4, 4, 1);
    const fixture::Image greyAlpha = fixture::PatternImage(3, 2, 2);
    const fixture::Image rgb = fixture::PatternImage(2, 5, 3);
    std::vector<uint16_t> samples;
    // The largest sample is 23 x 2731 = 62813, which still fits 16 bits. The step also tells
    // truncation from rounding: 2731 >> 8 is 10, while scaling 2731 to 8 bits and rounding would
    // give 11.
    for (int i = 0; i < 3 * 2 * 4; ++i) samples.push_back(uint16_t(i * 2731));
    // The photo is made with three channels, so the opaque alpha expected at the end has to come
    // from the expansion to four bytes, not from the file. One flat colour keeps the JPEG loss
    // within the tolerance of 6.
    const uint8_t orange[4] = {250, 128, 10, 255};
    std::vector<int> textures = {
        b.AddTexture(b.AddImage(fixture::EncodePng(grey), "grey")),
        b.AddTexture(b.AddImage(fixture::EncodePng(greyAlpha), "grey_alpha")),
        b.AddTexture(b.AddImage(fixture::EncodePng(rgb), "rgb")),
        b.AddTexture(b.AddImage(fixture::EncodePng16(3, 2, 4, samples), "deep")),
        b.AddTexture(b.AddImage(fixture::EncodeJpg(fixture::SolidImage(8, 8, 3, orange)), "photo",
                                "image/jpeg")),
    };
    Host h;
    StartWithModel(h, ModelUsing(b, textures));
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 5u);
    // RasterOf follows the pointer, so one missing texture must end the test here.
    for (const GlbMesh& m : list) ASSERT_NE(m.texture, nullptr);
    EXPECT_EQ(RasterOf(h, list[0].texture).pixels, fixture::ExpandToRgba(grey));
    EXPECT_EQ(RasterOf(h, list[1].texture).pixels, fixture::ExpandToRgba(greyAlpha));
    EXPECT_EQ(RasterOf(h, list[2].texture).pixels, fixture::ExpandToRgba(rgb));
    // 16 bits become 8: the high byte of each sample (stb rounds by shifting).
    const auto& deep = RasterOf(h, list[3].texture).pixels;
    ASSERT_EQ(deep.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(deep[i], samples[i] >> 8) << i;
    // JPEG is lossy: close to the colour, alpha exactly opaque.
    const auto& photo = RasterOf(h, list[4].texture).pixels;
    ASSERT_EQ(photo.size(), 8u * 8 * 4);
    EXPECT_NEAR(photo[0], 250, 6);
    EXPECT_NEAR(photo[1], 128, 6);
    EXPECT_NEAR(photo[2], 10, 6);
    EXPECT_EQ(photo[3], 255);
}

TEST(EmbeddedTexture, OneGameTexturePerGltfTextureSharedByItsMeshes) {
    fixture::GltfBuilder b;
    const uint8_t c[4] = {1, 2, 3, 4};
    const int image = b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, c)), "shared");
    const int t0 = b.AddTexture(image);
    const int t1 = b.AddTexture(image);  // the same image again: a texture of its own
    Host h;
    // Meshes 0 and 2 use t0 and mesh 1 uses t1, so sharing is tested across a mesh that uses
    // something else.
    StartWithModel(h, ModelUsing(b, {t0, t1, t0}));
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].texture, list[2].texture);
    EXPECT_NE(list[0].texture, list[1].texture);
    // Three meshes but two game textures: the second use of t0 must not create a third, and t1
    // must not be merged with t0 although both show the same image.
    EXPECT_EQ(h.game.textures.size(), 2u);
}

TEST(EmbeddedTexture, UnusedTexturesAreDestroyedAfterExtraction) {
    fixture::GltfBuilder b;
    const uint8_t c[4] = {9, 8, 7, 6};
    std::vector<int> textures;
    for (int i = 0; i < 3; ++i)
        textures.push_back(b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, c)),
                                                   "t" + std::to_string(i))));
    Host h;
    // The middle texture is the one in use, so code that merely kept the first or the last would
    // fail the name check.
    StartWithModel(h, ModelUsing(b, {textures[1]}));
    ASSERT_EQ(h.game.textures.size(), 1u);
    EXPECT_STREQ(h.game.textures[0]->name, "t1");
    // A destroyed texture has to take its raster with it. With one texture left, more than one
    // raster would be a leak.
    EXPECT_EQ(h.game.rasters.size(), 1u);
    EXPECT_EQ(h.game.badDestroys, 0);
}

TEST(EmbeddedTexture, EmissiveTextureWhenThereIsNoBaseColourTexture) {
    fixture::GltfBuilder b;
    const uint8_t c[4] = {0, 0, 255, 255};
    const int glow = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(1, 1, 4, c)), "glow"));
    const int base = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(1, 1, 4, c)), "base"));
    fixture::Material emissiveOnly;
    emissiveOnly.emissiveTexture = glow;
    // Starts as a copy of the emissive-only material, so the missing pbr block is the sole
    // difference between the first two primitives.
    fixture::Material emissiveNoPbr = emissiveOnly;
    emissiveNoPbr.pbr = false;
    // When both textures are set, the base colour one must win, which the third primitive checks.
    fixture::Material both = emissiveOnly;
    both.baseColourTexture = base;
    fixture::Primitive p1 = Triangle(), p2 = Triangle(), p3 = Triangle(), p4 = Triangle();
    p1.material = b.AddMaterial(emissiveOnly);
    p2.material = b.AddMaterial(emissiveNoPbr);
    p3.material = b.AddMaterial(both);
    // A default material names no texture, so the last mesh must end up with a null pointer rather
    // than the texture of the mesh before it.
    p4.material = b.AddMaterial(fixture::Material{});
    b.AddNode("body", b.AddMesh("cube", {p1, p2, p3, p4}));
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[0].texture->name, "glow");
    EXPECT_STREQ(list[1].texture->name, "glow");
    EXPECT_STREQ(list[2].texture->name, "base");
    EXPECT_EQ(list[3].texture, nullptr);
}

TEST(EmbeddedTexture, UndecodableImagesAreReportedAndLeaveMeshesUntextured) {
    fixture::GltfBuilder b;
    const int named = b.AddTexture(b.AddImage("not an image at all", "broken"));
    // 0x89 is the first byte of the PNG signature, but the bytes after it do not continue the
    // signature. The image has no name, so the log line must say 'unnamed', unlike the fallback
    // name given to a decoded texture.
    const int unnamed = b.AddTexture(b.AddImage(std::string(64, '\x89')));
    // A PNG whose header claims 5000 x 5000: refused before any pixel memory is taken.
    std::string huge = fixture::EncodePng(fixture::PatternImage(1, 1, 4));
    // 0x1388 is 5000, stored high byte first as PNG requires. Width sits at offset 16 and height
    // at 20: 8 bytes of signature, then 4 of chunk length and 4 of chunk type.
    const uint8_t side[4] = {0, 0, 0x13, 0x88};
    memcpy(&huge[16], side, 4);
    memcpy(&huge[20], side, 4);
    const int absurd = b.AddTexture(b.AddImage(huge, "absurd"));
    Host h;
    StartWithModel(h, ModelUsing(b, {named, unnamed, absurd}));
    EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'broken'"));
    EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'unnamed'"));
    EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'absurd'"));
    ASSERT_EQ(Meshes(h).size(), 3u);
    for (const GlbMesh& m : Meshes(h)) EXPECT_EQ(m.texture, nullptr);
    // The raster is requested after a successful decode, so three failures must leave the count at
    // zero. The model itself still counts as loaded.
    EXPECT_EQ(h.game.rasterCreates, 0);
    EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
}

TEST(EmbeddedTexture, ImagesGivenByUriAreNotDecodedAndNotReported) {
    fixture::GltfBuilder b;
    const uint8_t c[4] = {5, 5, 5, 255};
    const std::string png = fixture::EncodePng(fixture::SolidImage(2, 2, 4, c));
    const int file = b.AddTexture(b.AddImageUri("paint.png", "paint"));
    // The data URI carries the same valid PNG as the file, so a missing texture here cannot be
    // blamed on the image content.
    const int data = b.AddTexture(b.AddImageUri("data:image/png;base64," + fixture::Base64(png), "inline"));
    Host h;
    // The named file really exists in storage. Without it the test would also pass if the loader
    // tried to open the file and failed.
    h.PutStorageFile(KORVEX_FILES "/paint.png", png);
    StartWithModel(h, ModelUsing(b, {file, data}));
    ASSERT_EQ(Meshes(h).size(), 2u);
    EXPECT_EQ(Meshes(h)[0].texture, nullptr);
    EXPECT_EQ(Meshes(h)[1].texture, nullptr);
    EXPECT_EQ(h.game.rasterCreates, 0);
    // The search is for the bare word, so a decode message in some other wording would be caught
    // too.
    for (const auto& text : h.LogTexts()) EXPECT_EQ(text.find("decode"), std::string::npos) << text;
}

TEST(EmbeddedTexture, ImageViewOutsideItsBufferIsReported) {
    fixture::GltfBuilder b;
    const uint8_t c[4] = {5, 5, 5, 255};
    const int t = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, c)), "far"));
    // Called for its effect on the builder. The packed bytes are dropped because the JSON has to
    // be edited before packing.
    ModelUsing(b, {t});
    nlohmann::json doc = b.Json();
    const int view = doc["images"][0]["bufferView"];
    // An offset of 1 GiB lies far past the small binary chunk, while the view's length stays
    // valid. The end of the view must therefore be checked, not just its size.
    doc["bufferViews"][size_t(view)]["byteOffset"] = 1u << 30;
    Host h;
    StartWithModel(h, fixture::PackGlb(doc, b.Bin()));
    EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'far'"));
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_EQ(Meshes(h)[0].texture, nullptr);
}

// Host refusals: a raster that cannot be locked still makes a texture (unfilled); a texture
// the host will not make gives its raster back; a refused raster makes nothing. None is
// reported as an undecodable image.
TEST(EmbeddedTexture, HostRefusalsAtEachStep) {
    struct Case {
        const char* what;
        // A pointer to a member picks which fault flag a row sets, so the three cases can share
        // one loop body.
        bool host::RwFaults::*fault;
        bool textured;
        int rastersLeft;
    } cases[] = {
        {"lock refused", &host::RwFaults::rasterLock, true, 1},
        {"texture refused", &host::RwFaults::textureCreate, false, 0},
        {"raster refused", &host::RwFaults::rasterCreate, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::GltfBuilder b;
        const uint8_t colour[4] = {1, 2, 3, 4};
        const int t =
            b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, colour)), "t"));
        Host h;
        h.PutStorageFile(kModelPaths[3], ModelUsing(b, {t}));
        h.Start();
        // The fault must be set before InitGame, because the meshes and textures checked next are
        // already in place when that call returns.
        h.game.faults.*c.fault = true;
        h.game.InitGame();
        ASSERT_EQ(Meshes(h).size(), 1u);
        RwTexture* texture = Meshes(h)[0].texture;
        EXPECT_EQ(texture != nullptr, c.textured);
        if (texture) {
            // 2 x 2 x 4 = 16 bytes still hold 0xCD, so the loader wrote nothing into a raster it
            // could not lock. Copied pixels would read 1, 2, 3, 4.
            EXPECT_EQ(RasterOf(h, texture).pixels, std::vector<uint8_t>(16, 0xCD));
        }
        EXPECT_EQ(h.game.textures.size(), c.textured ? 1u : 0u);
        // In the middle case the raster was created before the texture was refused, so the loader
        // has to release it itself to get back to zero.
        EXPECT_EQ(int(h.game.rasters.size()), c.rastersLeft);
        EXPECT_EQ(h.game.rasterCreates, 1);  // asked for once, refused or not
        EXPECT_EQ(h.game.badDestroys, 0);
        EXPECT_EQ(h.CountLogged("Korvex: Failed to decode embedded GLB texture 't'"), 0);
    }
}

namespace {

// Writes the high byte first, as PNG lengths are stored: 0x30000000 becomes 30 00 00 00. The four
// bytes from `at` on must already exist, since the string is overwritten and not extended.
void PutBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

// Images that once led the decoder astray: a JPEG Huffman table of more than 256 codes,
// a PNG chunk whose length runs far past the file (skipped, then data read from beyond
// the buffer on a 32-bit target), and a PNG data chunk that claims about 2 GiB.
std::vector<std::string> CorruptImages() {
    std::vector<std::string> out;
    std::string jpeg = fixture::EncodeJpg(fixture::PatternImage(8, 8, 3));
    // After the two marker bytes come two of segment length and one of table class and id, so the
    // 16 code counts start at offset 5. Setting them to 255 claims 16 x 255 = 4080 codes. If no
    // marker were found the image would stay intact and the refusal expected by the test would
    // fail.
    const size_t dht = jpeg.find("\xFF\xC4");
    if (dht != std::string::npos)
        for (int i = 0; i < 16; ++i) jpeg[dht + 5 + size_t(i)] = '\xFF';
    out.push_back(jpeg);

    const std::string png = fixture::EncodePng(fixture::PatternImage(2, 2, 4));
    // 33 bytes are the 8 of the signature plus 25 for IHDR: 4 of length, 4 of type, 13 of data and
    // 4 of checksum.
    std::string skip = png.substr(0, 33);  // signature and IHDR
    // The explicit length 8 is needed because the literal starts with NUL bytes and would
    // otherwise give an empty string.
    skip += std::string("\0\0\0\0tEXt", 8);
    // Offset 33 is the length field of the chunk just added. It now claims 768 MiB, though the
    // rest of the file is tiny.
    PutBe32(skip, 33, 0x30000000u);
    skip += png.substr(33);
    out.push_back(skip);

    std::string idat = png;
    // A chunk's length stands in the four bytes before its type. The value written is below 2^31,
    // so it stays positive even when held as a signed 32-bit number.
    const size_t at = idat.find("IDAT");
    if (at != std::string::npos) PutBe32(idat, at - 4, 0x7E001A18u);
    out.push_back(idat);
    return out;
}

}  // namespace

TEST(EmbeddedTexture, CorruptImagesAreRefusedSafely) {
    fixture::GltfBuilder b;
    std::vector<int> textures;
    const std::vector<std::string> images = CorruptImages();
    ASSERT_EQ(images.size(), 3u);
    for (size_t i = 0; i < images.size(); ++i)
        textures.push_back(b.AddTexture(b.AddImage(images[i], "bad" + std::to_string(i))));
    Host h;
    StartWithModel(h, ModelUsing(b, textures));
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'bad" + std::to_string(i) + "'"));
    // Refusal has to come before any raster is requested, while the three meshes are kept without
    // textures.
    EXPECT_EQ(h.game.rasterCreates, 0);
    EXPECT_EQ(Meshes(h).size(), 3u);
}

TEST(EmbeddedTexture, DataInflatingFarPastTheImageIsRefused) {
    // 64 MiB of pixel data for one pixel, from a stream of about 400 KiB.
    fixture::GltfBuilder b;
    const int bomb = b.AddTexture(b.AddImage(fixture::PngInflatingTo(64u << 20), "bomb"));
    const uint8_t white[4] = {255, 255, 255, 255};
    // The same image with its data inflating to exactly what it needs decodes.
    const int fair = b.AddTexture(b.AddImage(fixture::PngInflatingTo(5), "fair"));
    // An ordinary image after the refused one shows that the refusal does not end decoding for the
    // rest of the model.
    const int plain = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(1, 1, 4, white)), "plain"));
    Host h;
    StartWithModel(h, ModelUsing(b, {bomb, fair, plain}));
    EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'bomb'"));
    ASSERT_EQ(Meshes(h).size(), 3u);
    EXPECT_EQ(Meshes(h)[0].texture, nullptr);
    EXPECT_NE(Meshes(h)[1].texture, nullptr);
    EXPECT_NE(Meshes(h)[2].texture, nullptr);
}

TEST(EmbeddedTexture, JpegOfEndlessScansIsRefused) {
    // Scans times components times pixels (a scan counting at least 256 x 256 pixels) may
    // reach 32 full decodes of the largest image, 2^29: 200 x 3 x 1024^2 and
    // 3000 x 3 x 256^2 are past that; 10 scans (a progressive file's usual count) are
    // well within.
    struct Case {
        const char* name;
        int side, scans;
        bool decodes;
    };
    // The products are 200 x 3 x 2^20 = 629145600 and 3000 x 3 x 65536 = 589824000, both above
    // 2^29 = 536870912. The usual cases reach 31457280 and 1966080. Without the 256 x 256 minimum,
    // the 8-pixel image with 3000 scans would count as just 576000 and pass.
    const Case cases[] = {
        {"large_endless", 1024, 200, false},
        {"small_endless", 8, 3000, false},
        {"large_usual", 1024, 10, true},
        {"small_usual", 8, 10, true},
    };
    fixture::GltfBuilder b;
    std::vector<int> textures;
    for (const Case& c : cases)
        textures.push_back(b.AddTexture(b.AddImage(fixture::JpegWithScans(c.side, c.scans), c.name)));
    Host h;
    StartWithModel(h, ModelUsing(b, textures));
    ASSERT_EQ(Meshes(h).size(), 4u);
    // Texture i was added from cases[i], so the same index finds the mesh and the expected
    // outcome. The log line must appear exactly when the texture is missing.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Meshes(h)[i].texture != nullptr, cases[i].decodes);
        EXPECT_EQ(h.Logged(std::string("Korvex: Failed to decode embedded GLB texture '") +
                           cases[i].name + "'"),
                  !cases[i].decodes);
    }
}

TEST(EmbeddedTexture, ImageBytesDecodedPerModelAreBounded) {
    // One image of about 1 MiB (a 2 x 2 PNG with a large private chunk) behind 200 glTF
    // textures: the decoder is handed at most 128 MiB in all, so the textures past that
    // are reported and left undecoded.
    const uint8_t red[4] = {255, 0, 0, 255};
    const std::string png = fixture::EncodePng(fixture::SolidImage(2, 2, 4, red));
    std::string big = png.substr(0, 33);
    const std::string filler(1u << 20, 'x');
    // The first four bytes are the chunk length, 0x00100000 = 1048576. The lower-case first letter
    // of the type marks the chunk as one a PNG decoder may skip. Four zero bytes fill the checksum
    // field, and the image is still expected to decode.
    big += std::string("\x00\x10\x00\x00prVt", 8) + filler + std::string(4, '\0');
    big += png.substr(33);
    // Guards the hand-written length: if the filler changed size without it, the decoder would
    // lose its place in the chunks and the test would fail for the wrong reason.
    ASSERT_EQ(uint8_t(big[33]) << 24 | uint8_t(big[34]) << 16 | uint8_t(big[35]) << 8 | uint8_t(big[36]),
              int(filler.size()));
    fixture::GltfBuilder b;
    // The image is stored once, so the model stays near 1 MiB. The limit has to count bytes per
    // decode, not per stored image.
    const int image = b.AddImage(big, "big");
    std::vector<int> textures;
    for (int i = 0; i < 200; ++i) textures.push_back(b.AddTexture(image));
    Host h;
    StartWithModel(h, ModelUsing(b, textures));
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 200u);
    // The image is slightly over 1 MiB because of the PNG around the filler, so the division gives
    // 127 rather than 128. That leaves 73 textures to be reported.
    const size_t decodable = (128u << 20) / big.size();
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        // The budget is spent in texture order, so the decoded ones form an unbroken run at the
        // start.
        EXPECT_EQ(list[i].texture != nullptr, i < decodable);
    }
    EXPECT_EQ(h.CountLogged("Korvex: Failed to decode embedded GLB texture 'big'"), int(200 - decodable));
}

TEST(EmbeddedTexture, OnlyPngAndJpegImagesAreModelTextures) {
    // A BMP decodes as the button image (an image file) but is no texture type of a model.
    const fixture::Image image = fixture::PatternImage(2, 2, 3);
    // The same pixels go in under three encodings, so the format alone decides the outcome.
    fixture::GltfBuilder b;
    const int png = b.AddTexture(b.AddImage(fixture::EncodePng(image), "png"));
    const int jpeg = b.AddTexture(b.AddImage(fixture::EncodeJpg(image), "jpeg"));
    const int bmp = b.AddTexture(b.AddImage(fixture::EncodeBmp(image), "bmp"));
    Host h;
    StartWithModel(h, ModelUsing(b, {png, jpeg, bmp}));
    ASSERT_EQ(Meshes(h).size(), 3u);
    EXPECT_NE(Meshes(h)[0].texture, nullptr);
    EXPECT_NE(Meshes(h)[1].texture, nullptr);
    EXPECT_EQ(Meshes(h)[2].texture, nullptr);
    EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'bmp'"));
    EXPECT_EQ(h.CountLogged("Korvex: Failed to decode embedded GLB texture 'png'") +
                  h.CountLogged("Korvex: Failed to decode embedded GLB texture 'jpeg'"),
              0);
}
