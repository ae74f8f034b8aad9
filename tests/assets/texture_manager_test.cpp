// The image-file loader through the real library: its cache, its name rule, its own
// RenderWare lookups, and the files and host refusals it turns away.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

// An opaque 8 x 8 PNG for tests that only ask whether a texture came back; its pixels are not
// compared.
std::string WhitePng() {
    const uint8_t white[4] = {255, 255, 255, 255};
    return fixture::EncodePng(fixture::SolidImage(8, 8, 4, white));
}

}  // namespace

// The file is deleted between the two loads, so the second can succeed only from the cache. The
// cache key is the path alone: asking for the same path as "second" returns the texture already
// named "first" and renames nothing.
TEST(TextureManager, CachesByPathWithoutReadingAgain) {
    Host h;
    const std::string path = KORVEX_FILES "/pic.png";
    const fixture::Image image = fixture::PatternImage(3, 2, 4);
    h.PutStorageFile(path, fixture::EncodePng(image));
    h.Start();
    RwTexture* first = LoadTexture(h, path, "first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(h.game.rasters.at(first->raster).pixels, fixture::ExpandToRgba(image));
    EXPECT_EQ(h.game.rasters.at(first->raster).flags, 0x504);
    // The Android path is turned into a host path by dropping its "/storage/emulated/0" prefix and
    // putting the rest behind the storage root.
    unlink((h.StorageRoot() + (path.c_str() + strlen("/storage/emulated/0"))).c_str());
    const int creates = h.game.rasterCreates;
    EXPECT_EQ(LoadTexture(h, path, "second"), first);
    EXPECT_STREQ(first->name, "first");
    // The same pointer alone would not show that no raster was made and thrown away on the way;
    // the create count does.
    EXPECT_EQ(h.game.rasterCreates, creates);
}

// A texture name holds 31 characters and a terminating zero. Of the 40 given here, the 26 letters
// and "01234" stay, and index 31 must hold the zero.
TEST(TextureManager, NameKeepsAtMost31Characters) {
    Host h;
    const std::string path = KORVEX_FILES "/pic.png";
    h.PutStorageFile(path, fixture::EncodePng(fixture::PatternImage(2, 2, 3)));
    h.Start();
    const std::string name40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    RwTexture* t = LoadTexture(h, path, name40);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->name), name40.substr(0, 31));
    EXPECT_EQ(t->name[31], '\0');
}

// Whatever the file's channel count, depth or format, the raster gets four bytes a pixel, with
// alpha 255 where the file has none.
TEST(TextureManager, GreyAndSixteenBitFilesGiveOpaqueRgba) {
    Host h;
    const fixture::Image grey = fixture::PatternImage(4, 3, 1);
    // Twelve samples, three for each of the four pixels. Going from 16 bits to 8 keeps the high
    // byte, so 0xABCD must arrive as 0xAB.
    std::vector<uint16_t> samples(2 * 2 * 3, 0xABCD);
    h.PutStorageFile(KORVEX_FILES "/grey.png", fixture::EncodePng(grey));
    h.PutStorageFile(KORVEX_FILES "/deep.png", fixture::EncodePng16(2, 2, 3, samples));
    h.PutStorageFile(KORVEX_FILES "/pic.bmp", fixture::EncodeBmp(grey));
    h.Start();
    RwTexture* g = LoadTexture(h, KORVEX_FILES "/grey.png", "g");
    RwTexture* d = LoadTexture(h, KORVEX_FILES "/deep.png", "d");
    RwTexture* b = LoadTexture(h, KORVEX_FILES "/pic.bmp", "b");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(h.game.rasters.at(g->raster).pixels, fixture::ExpandToRgba(grey));
    EXPECT_EQ(h.game.rasters.at(d->raster).pixels,
              (std::vector<uint8_t>{0xAB, 0xAB, 0xAB, 255, 0xAB, 0xAB, 0xAB, 255, 0xAB, 0xAB, 0xAB, 255,
                                    0xAB, 0xAB, 0xAB, 255}));
    EXPECT_EQ(h.game.rasters.at(b->raster).pixels, fixture::ExpandToRgba(grey));
}

// A failed load leaves nothing behind under its path: the next call tries the file again and logs
// again. Two calls for the missing file therefore give two lines, and one call for the broken file
// gives one.
TEST(TextureManager, MissingOrBrokenFileLogsOnEveryCallAndCachesNothing) {
    Host h;
    const std::string broken = KORVEX_FILES "/broken.png";
    // A correct PNG signature with no valid chunk after it, so the file opens and looks like a PNG
    // but cannot be decoded.
    h.PutStorageFile(broken, "\x89PNG\r\n\x1a\n garbage");
    h.Start();
    const std::string missing = KORVEX_FILES "/none.png";
    EXPECT_EQ(LoadTexture(h, missing, "x"), nullptr);
    EXPECT_EQ(LoadTexture(h, missing, "x"), nullptr);
    EXPECT_EQ(LoadTexture(h, broken, "x"), nullptr);
    EXPECT_EQ(h.CountLogged("TextureManager: Failed to load image " + missing), 2);
    EXPECT_EQ(h.CountLogged("TextureManager: Failed to load image " + broken), 1);
    // A file that appears later is loaded then.
    h.PutStorageFile(missing, WhitePng());
    // This path has already failed twice. A null remembered from those calls would be returned
    // here instead of the new file's texture.
    EXPECT_NE(LoadTexture(h, missing, "x"), nullptr);
}

// Here the file is good and the host says no, at each of three steps in turn. Unlike a bad file,
// this gives null without a log line.
TEST(TextureManager, HostRefusalsGiveNullWithoutALineAndNoCacheEntry) {
    Host h;
    const std::string path = KORVEX_FILES "/pic.png";
    h.PutStorageFile(path, WhitePng());
    h.Start();
    // Counted after the start, so that the lines logged by starting up do not matter; the total
    // must be the same after all three refusals.
    const size_t lines = h.LogTexts().size();
    for (bool host::RwFaults::*fault :
         {&host::RwFaults::rasterCreate, &host::RwFaults::rasterLock, &host::RwFaults::textureCreate}) {
        // Cleared on each pass so that just one call fails at a time. Otherwise the failing raster
        // create of the first pass would keep the later passes from ever reaching the lock or the
        // texture create.
        h.game.faults = host::RwFaults{};
        h.game.faults.*fault = true;
        EXPECT_EQ(LoadTexture(h, path, "x"), nullptr);
        EXPECT_TRUE(h.game.rasters.empty());  // a raster made is given back
    }
    EXPECT_EQ(h.LogTexts().size(), lines);
    h.game.faults = host::RwFaults{};
    // The same path as in the refused loads, so this also shows that none of them was cached.
    EXPECT_NE(LoadTexture(h, path, "x"), nullptr);
}

// The file is tiny and only its header claims a large image. The refusal has to come from the
// declared size, before a raster is asked for.
TEST(TextureManager, OversizedImageIsRefusedBeforeDecoding) {
    Host h;
    std::string png = fixture::EncodePng(fixture::PatternImage(1, 1, 4));
    const uint8_t side[4] = {0, 0, 0x13, 0x88};  // 5000 x 5000
    // In a PNG the width starts at byte 16, after the 8-byte signature and the header chunk's
    // length and type, and the height follows at byte 20. Both are big-endian: 0x1388 is 5000.
    memcpy(&png[16], side, 4);
    memcpy(&png[20], side, 4);
    const std::string path = KORVEX_FILES "/huge.png";
    h.PutStorageFile(path, png);
    h.Start();
    EXPECT_EQ(LoadTexture(h, path, "x"), nullptr);
    EXPECT_TRUE(h.Logged("TextureManager: Failed to load image " + path));
    EXPECT_EQ(h.game.rasterCreates, 0);
}

TEST(TextureManager, FileTooLargeForTheMemoryLeftGivesTheFailureLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps its own reserve of memory";
#else
    Host h;
    const std::string path = KORVEX_FILES "/big.png";
    h.PutStorageFile(path, "");
    const std::string file = h.StorageRoot() + (path.c_str() + strlen("/storage/emulated/0"));
    ASSERT_EQ(truncate(file.c_str(), off_t(60u << 20)), 0);  // sparse: 60 MiB in name only
    // Started before the memory is measured, so that what starting up takes is already counted and
    // does not eat into the 16 MiB.
    h.Start();
    // Address space for 16 MiB more than the process holds now: the file's bytes do not fit.
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    // The first number in statm is the process's whole virtual size in pages, the same quantity
    // that RLIMIT_AS limits.
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // back afterwards.
    tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (16u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    RwTexture* texture = LoadTexture(h, path, "x");
    // Restored before any expectation runs, since the checks and their messages need memory too.
    setrlimit(RLIMIT_AS, &before);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(h.Logged("TextureManager: Failed to load image " + path));
#endif
}

namespace {

// Stand-ins for the two RenderWare calls, found only by their plain names.
struct SpyRaster {
    int32_t w, h, depth, flags;
    uint8_t pixels[64 * 4];
};
// The one raster behind every spy create: a second create overwrites the first one's size and
// pixels, so a test must check them before it loads another image.
SpyRaster g_spyRaster;
int g_spyCreates = 0;

// Records the arguments and clears the pixels. The returned pointer serves as a handle only;
// SpyRasterLock ignores it and goes straight to g_spyRaster.
RwRaster* SpyRasterCreate(int32_t w, int32_t h, int32_t depth, int32_t flags) {
    ++g_spyCreates;
    g_spyRaster = {w, h, depth, flags, {}};
    return reinterpret_cast<RwRaster*>(&g_spyRaster);
}
// Gives pixels only for level 0 and mode 1. Other arguments give null, so a wrong call would show
// up as a failed load.
uint8_t* SpyRasterLock(RwRaster*, uint8_t level, int32_t mode) {
    return level == 0 && mode == 1 ? g_spyRaster.pixels : nullptr;
}

}  // namespace

// With the mangled names missing, each function is looked up by its mangled name and then by its
// plain one, create before lock. The addresses found are kept for later loads.
TEST(TextureManager, ResolvesRasterCallsByPlainNameOnceAndKeepsThem) {
    host::HostOptions options;
    options.missingSymbols = {"_Z14RwRasterCreateiiii", "_Z12RwRasterLockP8RwRasterhi"};
    options.extraSymbols = {{"RwRasterCreate", reinterpret_cast<uintptr_t>(&SpyRasterCreate)},
                            {"RwRasterLock", reinterpret_cast<uintptr_t>(&SpyRasterLock)}};
    Host h(options);
    const fixture::Image image = fixture::PatternImage(4, 4, 4);
    h.PutStorageFile(KORVEX_FILES "/a.png", fixture::EncodePng(image));
    h.PutStorageFile(KORVEX_FILES "/b.png", fixture::EncodePng(image));
    h.Start();
    // Lookups made while starting up are left out; the list compared below begins at this count.
    const size_t before = aml_host::Calls().symbolLookups.size();
    ASSERT_NE(LoadTexture(h, KORVEX_FILES "/a.png", "a"), nullptr);
    const auto& lookups = aml_host::Calls().symbolLookups;
    EXPECT_EQ(std::vector<std::string>(lookups.begin() + long(before), lookups.end()),
              (std::vector<std::string>{"_Z14RwRasterCreateiiii", "RwRasterCreate",
                                        "_Z12RwRasterLockP8RwRasterhi", "RwRasterLock"}));
    EXPECT_EQ(g_spyCreates, 1);
    EXPECT_EQ(g_spyRaster.w, 4);
    EXPECT_EQ(g_spyRaster.depth, 32);
    EXPECT_EQ(g_spyRaster.flags, 0x504);
    const std::vector<uint8_t> rgba = fixture::ExpandToRgba(image);
    EXPECT_EQ(memcmp(g_spyRaster.pixels, rgba.data(), rgba.size()), 0);
    const size_t after = lookups.size();
    // A different path, so the cache cannot answer and a second raster has to be made, yet without
    // any new lookup.
    ASSERT_NE(LoadTexture(h, KORVEX_FILES "/b.png", "b"), nullptr);
    EXPECT_EQ(lookups.size(), after);
    EXPECT_EQ(g_spyCreates, 2);
}
