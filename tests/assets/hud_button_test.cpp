// The HUD button through the real library: the image found once in four folders, the
// image-file loader with its cache and own RenderWare lookups, and the button's draw.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;
using host::Rgba;

namespace {

// Listed in the order the search tries them. The tests rely on it: with the image at index 3
// alone, the log must show misses for 0, 1 and 2 first.
const char* const kButtonPaths[4] = {
    KORVEX_FILES "/korvex/korvex_button.png",
    KORVEX_FILES_U "/korvex/korvex_button.png",
    KORVEX_FILES "/korvex_button.png",
    KORVEX_FILES_U "/korvex_button.png",
};

std::string ButtonPng() {
    const uint8_t white[4] = {255, 255, 255, 255};
    return fixture::EncodePng(fixture::SolidImage(8, 8, 4, white));
}

// The mod started with the button image in the last folder and the player driving.
struct HudScene {
    Host h;
    host::Vehicle* car = nullptr;

    explicit HudScene(bool withImage = true) {
        // Stored before the first draw, because that draw makes the only search for the image.
        // Without the file no Draw of this scene gives a sprite.
        if (withImage) h.PutStorageFile(kButtonPaths[3], ButtonPng());
        h.Start();
        car = h.game.AddVehicle({});
        h.game.SeatPlayer(car);
    }
    // The caller names the type and nothing here checks it, so T must be the type the library
    // really gives the variable.
    template <typename T>
    T& Var(const char* name) { return h.Var<T>(name); }
    template <typename T>
    T& K(const char* member) { return h.Korvex<T>(member); }
    // One HUD pass only: the touch code of the frame would set the pressed state itself.
    const host::SpriteDraw* Draw() {
        // Emptied first, so that an empty list afterwards means this pass drew no button. The
        // pointer returned is into this list and holds only until the next Draw.
        h.game.sprites.clear();
        h.game.DrawHud();
        return h.game.sprites.empty() ? nullptr : &h.game.sprites.back();
    }
};

struct ColourCase {
    const char* what;
    bool editing;
    // -1 in each row without a drag. 0 is a real touch: in "editing and dragging" it turns the
    // editing colour from pink to green.
    int32_t dragTouch;
    bool attached;
    // Matters only while attached and not editing: 0 gives the stowed look, 1 the active and 2 the
    // snared. The "unmounted" row has state 1 and still expects faint white.
    int32_t state;
    bool pressed;
    Rgba colour;
    float shift;  // pixels right and down
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ColourCase& c) { return os << c.what; }

// The rows fix an order of precedence: editing beats everything, then unmounted, then the state. A
// press moves the button by 2 pixels outside editing. It also lifts the two white looks to full
// alpha (75 or 160 to 255), while the active and snared colours are opaque already and stay the
// same.
const ColourCase kColourCases[] = {
    {"editing", true, -1, true, 0, false, {255, 128, 128, 255}, 0},
    {"editing and dragging", true, 0, true, 1, false, {0, 255, 0, 255}, 0},
    {"editing, pressed look unused", true, -1, false, 0, true, {255, 128, 128, 255}, 0},
    {"unmounted", false, -1, false, 1, false, {255, 255, 255, 75}, 0},
    {"unmounted pressed", false, -1, false, 0, true, {255, 255, 255, 255}, 2},
    {"stowed", false, -1, true, 0, false, {255, 255, 255, 160}, 0},
    {"stowed pressed", false, -1, true, 0, true, {255, 255, 255, 255}, 2},
    {"active", false, -1, true, 1, false, {255, 215, 0, 255}, 0},
    {"active pressed", false, -1, true, 1, true, {255, 215, 0, 255}, 2},
    {"snared", false, -1, true, 2, false, {255, 50, 50, 255}, 0},
    {"snared pressed", false, -1, true, 2, true, {255, 50, 50, 255}, 2},
};

class ButtonColours : public ::testing::TestWithParam<ColourCase> {};

}  // namespace

TEST_P(ButtonColours, FollowTheTableAndShiftWhilePressed) {
    const ColourCase& c = GetParam();
    HudScene s;
    s.Var<bool>("g_bLayoutEditMode") = c.editing;
    s.Var<int32_t>("g_nDragTouch") = c.dragTouch;
    s.Var<bool>("g_bButtonPressed") = c.pressed;
    s.K<bool>("m_bBumperAttached") = c.attached;
    s.K<int32_t>("m_State") = c.state;
    // The snared state hides the button when the player sits in the suspect vehicle. Null matches
    // no car, so the two state 2 rows are drawn.
    s.K<host::Vehicle*>("m_pSuspectVeh") = nullptr;
    const host::SpriteDraw* d = s.Draw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->colour, c.colour);
    // Default layout (570, 220, 52) on the 640 x 448 screen.
    EXPECT_EQ(d->x, 544.0f + c.shift);
    // The layout holds the centre and the sprite its top left corner: 570 - 52 / 2 = 544 across
    // and 220 - 52 / 2 = 194 down. At 448 rows the scale is 1, so the size stays 52.
    EXPECT_EQ(d->y, 194.0f + c.shift);
    EXPECT_EQ(d->w, 52.0f);
    EXPECT_EQ(d->h, 52.0f);
}

INSTANTIATE_TEST_SUITE_P(Hud, ButtonColours, ::testing::ValuesIn(kColourCases));

TEST(Hud, ImageOnlyInTheFourthFolderIsFoundOnTheFirstDraw) {
    HudScene s;
    s.h.game.DrawHud();
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(std::string("TextureManager: Failed to load image ") + kButtonPaths[i]);
    expected.push_back(std::string("Korvex: Loaded button texture from ") + kButtonPaths[3]);
    const auto texts = s.h.LogTexts();
    // Must stop the test when it fails: the steps back by four below would otherwise leave the
    // list. Only the last four lines are compared, so whatever the start logged does not matter.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()), expected);
    // The three misses are errors, priority 6 in Android's log. With n lines in all they stand at
    // n - 4, n - 3 and n - 2, and the success line at n - 1 is not checked for priority.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log_host::Lines()[texts.size() - 4 + size_t(i)].prio, 6);

    const RwTexture* texture = s.Var<RwTexture*>("g_pButtonTexture");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name, "korvex_btn");
    const size_t lines = texts.size();
    const host::SpriteDraw* d = s.Draw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<const void*>(d->texture), static_cast<const void*>(texture));
    EXPECT_EQ(s.h.LogTexts().size(), lines);  // the search is not repeated
    // Each draw's sprite is destroyed with its texture pointer cleared (the host's
    // destructor would release a texture left in it): the texture stays.
    EXPECT_EQ(s.h.game.spriteDtors, 2);
    EXPECT_EQ(s.h.game.textures.size(), 1u);
    EXPECT_EQ(s.h.game.badDestroys, 0);
}

// One draw uses up the search even when it finds nothing: g_bButtonTextureTried is then set, so a
// file put into the first folder afterwards is neither loaded nor reported missing.
TEST(Hud, FirstFolderWinsAndLaterFilesAreNeverSeen) {
    HudScene s(false);
    s.h.game.DrawHud();
    EXPECT_EQ(s.Var<RwTexture*>("g_pButtonTexture"), nullptr);
    EXPECT_TRUE(s.Var<bool>("g_bButtonTextureTried"));
    s.h.PutStorageFile(kButtonPaths[0], ButtonPng());
    const size_t lines = s.h.LogTexts().size();
    EXPECT_EQ(s.Draw(), nullptr);
    EXPECT_EQ(s.h.LogTexts().size(), lines);
    // Neither draw got as far as making a sprite, so there was none to destroy.
    EXPECT_EQ(s.h.game.spriteDtors, 0);
}

// One scene is taken through the conditions in turn, each step keeping what the last one set.
// State 2 with the player's own car as the suspect hides the button, another suspect shows it,
// going on foot hides it again, and edit mode shows it even then, in the editing colour rather
// than the snared one.
TEST(Hud, HiddenOnFootOrInTheSnaredVehicleUnlessEditing) {
    HudScene s;
    host::Vehicle* other = s.h.game.AddVehicle({});
    s.K<int32_t>("m_State") = 2;
    s.K<host::Vehicle*>("m_pSuspectVeh") = s.car;
    EXPECT_EQ(s.Draw(), nullptr);
    s.K<host::Vehicle*>("m_pSuspectVeh") = other;
    EXPECT_NE(s.Draw(), nullptr);
    s.h.game.PlayerOnFoot({0, 0, 0});
    EXPECT_EQ(s.Draw(), nullptr);
    s.Var<bool>("g_bLayoutEditMode") = true;
    const host::SpriteDraw* d = s.Draw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->colour, (Rgba{255, 128, 128, 255}));
}

TEST(Hud, GeometryScalesWithTheScreen) {
    HudScene s;
    s.h.game.SetScreen(1920, 1080);
    s.Var<float>("g_fButtonX") = 100.0f;
    s.Var<float>("g_fButtonY") = 400.0f;
    s.Var<float>("g_fButtonSize") = 64.0f;
    const host::SpriteDraw* d = s.Draw();
    ASSERT_NE(d, nullptr);
    // Both sides scale by the height, which keeps the button square on a wide screen: 64 * 1080 /
    // 448 is about 154.29. The centre scales by each axis: x is 100 * 3 - 77.14 = 222.86, y is
    // 964.29 - 77.14 = 887.14.
    const float size = 64.0f * 1080.0f / 448.0f;
    const float tol = 1e-3f;  // a few float roundings of values below 2000
    EXPECT_NEAR(d->w, size, tol);
    EXPECT_NEAR(d->h, size, tol);
    EXPECT_NEAR(d->x, 100.0f * 1920.0f / 640.0f - size / 2, tol);
    EXPECT_NEAR(d->y, 400.0f * 1080.0f / 448.0f - size / 2, tol);
}

// ---------------------------------------------------------------------------------------
// The image-file loader
// ---------------------------------------------------------------------------------------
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
    // The mod's path begins with the device's storage root, which the host maps to a folder of its
    // own, so the prefix is cut off and the host's root put before the rest. With the file gone,
    // the second load can succeed only from the cache.
    unlink((h.StorageRoot() + (path.c_str() + strlen("/storage/emulated/0"))).c_str());
    const int creates = h.game.rasterCreates;
    // The path alone is the key. The second call gets the same texture back and its name is
    // ignored, so the texture is still called "first".
    EXPECT_EQ(LoadTexture(h, path, "second"), first);
    EXPECT_STREQ(first->name, "first");
    EXPECT_EQ(h.game.rasterCreates, creates);
}

TEST(TextureManager, NameKeepsAtMost31Characters) {
    Host h;
    const std::string path = KORVEX_FILES "/pic.png";
    h.PutStorageFile(path, fixture::EncodePng(fixture::PatternImage(2, 2, 3)));
    h.Start();
    const std::string name40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    RwTexture* t = LoadTexture(h, path, name40);
    ASSERT_NE(t, nullptr);
    // The 26 letters and the digits 0 to 4 make 31 characters. The next byte must be the
    // terminator, or reading the name would run on past it.
    EXPECT_EQ(std::string(t->name), name40.substr(0, 31));
    EXPECT_EQ(t->name[31], '\0');
}

TEST(TextureManager, GreyAndSixteenBitFilesGiveOpaqueRgba) {
    Host h;
    const fixture::Image grey = fixture::PatternImage(4, 3, 1);
    // Two by two pixels of three samples make 12. Each 16-bit sample is cut to its high byte,
    // 0xABCD to 0xAB, and the missing alpha is filled with 255.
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

TEST(TextureManager, MissingOrBrokenFileLogsOnEveryCallAndCachesNothing) {
    Host h;
    const std::string broken = KORVEX_FILES "/broken.png";
    // The signature is right and only what follows is rubbish, so this failure comes from the
    // content, where the missing file fails on opening.
    h.PutStorageFile(broken, "\x89PNG\r\n\x1a\n garbage");
    h.Start();
    const std::string missing = KORVEX_FILES "/none.png";
    EXPECT_EQ(LoadTexture(h, missing, "x"), nullptr);
    // The second call must log again, which gives the count of 2 below: a failure is not
    // remembered.
    EXPECT_EQ(LoadTexture(h, missing, "x"), nullptr);
    EXPECT_EQ(LoadTexture(h, broken, "x"), nullptr);
    EXPECT_EQ(h.CountLogged("TextureManager: Failed to load image " + missing), 2);
    EXPECT_EQ(h.CountLogged("TextureManager: Failed to load image " + broken), 1);
    // A file that appears later is loaded then.
    h.PutStorageFile(missing, ButtonPng());
    EXPECT_NE(LoadTexture(h, missing, "x"), nullptr);
}

TEST(TextureManager, HostRefusalsGiveNullWithoutALineAndNoCacheEntry) {
    Host h;
    const std::string path = KORVEX_FILES "/pic.png";
    h.PutStorageFile(path, ButtonPng());
    h.Start();
    const size_t lines = h.LogTexts().size();
    // A pointer to member picks the switch to turn on, so one body covers a refusal at each of the
    // three steps: making the raster, locking it and making the texture.
    for (bool host::RwFaults::*fault :
         {&host::RwFaults::rasterCreate, &host::RwFaults::rasterLock, &host::RwFaults::textureCreate}) {
        // Clears the fault of the round before, so that just one step fails at a time.
        h.game.faults = host::RwFaults{};
        h.game.faults.*fault = true;
        EXPECT_EQ(LoadTexture(h, path, "x"), nullptr);
        EXPECT_TRUE(h.game.rasters.empty());  // a raster made is given back
    }
    // The image itself decoded well, so the "Failed to load image" line must not appear for a
    // refusal by the host.
    EXPECT_EQ(h.LogTexts().size(), lines);
    // With the faults off the same path loads, which it could not do if one of the three failures
    // had been cached.
    h.game.faults = host::RwFaults{};
    EXPECT_NE(LoadTexture(h, path, "x"), nullptr);
}

TEST(TextureManager, OversizedImageIsRefusedBeforeDecoding) {
    Host h;
    std::string png = fixture::EncodePng(fixture::PatternImage(1, 1, 4));
    const uint8_t side[4] = {0, 0, 0x13, 0x88};  // 5000 x 5000
    // In a PNG the width follows the 8 signature bytes and the 4-byte length and type of the first
    // chunk, so it starts at byte 16 and the height at 20. Both are big-endian: 0x1388 is 5000.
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
    // Created empty first, because truncate only resizes a file that exists.
    h.PutStorageFile(path, "");
    const std::string file = h.StorageRoot() + (path.c_str() + strlen("/storage/emulated/0"));
    ASSERT_EQ(truncate(file.c_str(), off_t(60u << 20)), 0);  // sparse: 60 MiB in name only
    h.Start();
    // Address space for 16 MiB more than the process holds now: the file's bytes do not fit.
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    // The first number in statm is the whole address space in pages, the same quantity RLIMIT_AS
    // limits. It is read after the start, so that the host and the mod are already counted.
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (16u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    RwTexture* texture = LoadTexture(h, path, "x");
    // Put back before anything is checked, so that the checks and their messages have memory to
    // work with. For the same reason no ASSERT may stand between setting the limit and this line.
    setrlimit(RLIMIT_AS, &before);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(h.Logged("TextureManager: Failed to load image " + path));
#endif
}

namespace {

// Stand-ins for the two RenderWare calls, found only by their plain names.
struct SpyRaster {
    int32_t w, h, depth, flags;
    // Room for 64 pixels of 4 bytes. The 4 x 4 images below use 64 of the 256 bytes, and a larger
    // image needs a larger array.
    uint8_t pixels[64 * 4];
};
SpyRaster g_spyRaster;
int g_spyCreates = 0;

RwRaster* SpyRasterCreate(int32_t w, int32_t h, int32_t depth, int32_t flags) {
    ++g_spyCreates;
    // There is a single raster: each create wipes it and hands out the same address. The pixels of
    // one image must be compared before the next is loaded.
    g_spyRaster = {w, h, depth, flags, {}};
    return reinterpret_cast<RwRaster*>(&g_spyRaster);
}
uint8_t* SpyRasterLock(RwRaster*, uint8_t level, int32_t mode) {
    // Any other level or mode gives null, which the loader takes as a refusal, so wrong arguments
    // show up as a failed load.
    return level == 0 && mode == 1 ? g_spyRaster.pixels : nullptr;
}

}  // namespace

TEST(TextureManager, ResolvesRasterCallsByPlainNameOnceAndKeepsThem) {
    host::HostOptions options;
    // The mangled C++ names are taken away and the plain ones supplied, which forces the loader on
    // to its second choice.
    options.missingSymbols = {"_Z14RwRasterCreateiiii", "_Z12RwRasterLockP8RwRasterhi"};
    options.extraSymbols = {{"RwRasterCreate", reinterpret_cast<uintptr_t>(&SpyRasterCreate)},
                            {"RwRasterLock", reinterpret_cast<uintptr_t>(&SpyRasterLock)}};
    Host h(options);
    const fixture::Image image = fixture::PatternImage(4, 4, 4);
    h.PutStorageFile(KORVEX_FILES "/a.png", fixture::EncodePng(image));
    h.PutStorageFile(KORVEX_FILES "/b.png", fixture::EncodePng(image));
    h.Start();
    // The start makes lookups of its own, so only those from this position on belong to the load.
    const size_t before = aml_host::Calls().symbolLookups.size();
    ASSERT_NE(LoadTexture(h, KORVEX_FILES "/a.png", "a"), nullptr);
    const auto& lookups = aml_host::Calls().symbolLookups;
    // Exactly four, in order: for each function the mangled name fails and then the plain one is
    // found.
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
    ASSERT_NE(LoadTexture(h, KORVEX_FILES "/b.png", "b"), nullptr);
    // A new path needs a new raster but no new lookup, so the addresses were kept from the first
    // load.
    EXPECT_EQ(lookups.size(), after);
    EXPECT_EQ(g_spyCreates, 2);
}
