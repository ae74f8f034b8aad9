// The HUD button through the real library: its image found once in four folders, its
// colours, its pressed shift and the square it is drawn in.
#include <gtest/gtest.h>

#include "assets/asset_helpers.h"

using namespace assets_test;
using host::Host;
using host::Rgba;

namespace {

// The order is the library's search order. The tests rely on it: index 0 is the first place tried
// and index 3 the last.
const char* const kButtonPaths[4] = {
    KORVEX_FILES "/korvex/korvex_button.png",
    KORVEX_FILES_U "/korvex/korvex_button.png",
    KORVEX_FILES "/korvex_button.png",
    KORVEX_FILES_U "/korvex_button.png",
};

// A plain white image is enough, since the tests look at the colour and square passed to the draw,
// not at pixels.
std::string ButtonPng() {
    const uint8_t white[4] = {255, 255, 255, 255};
    return fixture::EncodePng(fixture::SolidImage(8, 8, 4, white));
}

// The mod started with the button image in the last folder and the player driving.
struct HudScene {
    Host h;
    host::Vehicle* car = nullptr;

    explicit HudScene(bool withImage = true) {
        // The file must be there before the first HUD pass, because the search runs once and a
        // failure is remembered.
        if (withImage) h.PutStorageFile(kButtonPaths[3], ButtonPng());
        h.Start();
        car = h.game.AddVehicle({});
        h.game.SeatPlayer(car);
    }
    template <typename T>
    T& Var(const char* name) { return h.Var<T>(name); }
    template <typename T>
    T& K(const char* member) { return h.Korvex<T>(member); }
    // One HUD pass only: the touch code of the frame would set the pressed state itself.
    const host::SpriteDraw* Draw() {
        // Clearing first means that whatever is in the list comes from this pass, and null means
        // nothing was drawn. The returned pointer refers into this list, so read it before calling
        // Draw again.
        h.game.sprites.clear();
        h.game.DrawHud();
        return h.game.sprites.empty() ? nullptr : &h.game.sprites.back();
    }
};

// One row of the table: the state to set up, then the expected colour and shift. A dragTouch of -1
// means no finger is dragging.
struct ColourCase {
    const char* what;
    bool editing;
    int32_t dragTouch;
    bool attached;
    int32_t state;
    bool pressed;
    Rgba colour;
    float shift;  // pixels right and down
};

// GoogleTest uses this to print the parameter, so a failing row shows its description instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const ColourCase& c) { return os << c.what; }

// The rows also fix the order of the rules. Editing overrides everything, and a missing bumper
// overrides the state: "unmounted" has state 1 but is not gold. Pressing raises the white looks to
// full alpha, from 75 or 160 to 255, while gold and red keep their colour and just shift.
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
    // Without a suspect, the rows with state 2 cannot be hidden by the rule for a player sitting
    // in the snared vehicle.
    s.K<host::Vehicle*>("m_pSuspectVeh") = nullptr;
    const host::SpriteDraw* d = s.Draw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->colour, c.colour);
    // Default layout (570, 220, 52) on the 640 x 448 screen.
    EXPECT_EQ(d->x, 544.0f + c.shift);
    // The top left corner is the centre minus half the size: 570 - 26 = 544 and 220 - 26 = 194. A
    // press moves the square by 2 pixels without resizing it.
    EXPECT_EQ(d->y, 194.0f + c.shift);
    EXPECT_EQ(d->w, 52.0f);
    EXPECT_EQ(d->h, 52.0f);
}

INSTANTIATE_TEST_SUITE_P(Hud, ButtonColours, ::testing::ValuesIn(kColourCases));

TEST(Hud, ImageOnlyInTheFourthFolderIsFoundOnTheFirstDraw) {
    HudScene s;
    // The first pass triggers the search, so three failures and one success are logged here and
    // not at start-up.
    s.h.game.DrawHud();
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(std::string("TextureManager: Failed to load image ") + kButtonPaths[i]);
    expected.push_back(std::string("Korvex: Loaded button texture from ") + kButtonPaths[3]);
    const auto texts = s.h.LogTexts();
    ASSERT_GE(texts.size(), 4u);
    // Start-up may log lines of its own, so just the last four are compared.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()), expected);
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

TEST(Hud, FirstFolderWinsAndLaterFilesAreNeverSeen) {
    HudScene s(false);
    s.h.game.DrawHud();
    EXPECT_EQ(s.Var<RwTexture*>("g_pButtonTexture"), nullptr);
    // The flag is set even though nothing was found. That is what keeps later passes from
    // searching the storage again in each frame.
    EXPECT_TRUE(s.Var<bool>("g_bButtonTextureTried"));
    // The image now exists in the first place searched, yet the next pass neither draws it nor
    // logs a new attempt.
    s.h.PutStorageFile(kButtonPaths[0], ButtonPng());
    const size_t lines = s.h.LogTexts().size();
    EXPECT_EQ(s.Draw(), nullptr);
    EXPECT_EQ(s.h.LogTexts().size(), lines);
    EXPECT_EQ(s.h.game.spriteDtors, 0);
}

TEST(Hud, HiddenOnFootOrInTheSnaredVehicleUnlessEditing) {
    HudScene s;
    host::Vehicle* other = s.h.game.AddVehicle({});
    s.K<int32_t>("m_State") = 2;
    // The state is the same in this check and the next; the button is hidden because the suspect
    // is the very car the player sits in.
    s.K<host::Vehicle*>("m_pSuspectVeh") = s.car;
    EXPECT_EQ(s.Draw(), nullptr);
    s.K<host::Vehicle*>("m_pSuspectVeh") = other;
    EXPECT_NE(s.Draw(), nullptr);
    s.h.game.PlayerOnFoot({0, 0, 0});
    EXPECT_EQ(s.Draw(), nullptr);
    // Editing overrides the on-foot rule, so the layout can be changed without a vehicle.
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
    // The size follows the screen height alone, about 154.29 here, which keeps the button square
    // on a wide screen. The centre scales by width and height separately: x is 100 * 3 = 300, so
    // the left edge lies near 222.86.
    const float size = 64.0f * 1080.0f / 448.0f;
    const float tol = 1e-3f;  // a few float roundings of values below 2000
    EXPECT_NEAR(d->w, size, tol);
    EXPECT_NEAR(d->h, size, tol);
    EXPECT_NEAR(d->x, 100.0f * 1920.0f / 640.0f - size / 2, tol);
    EXPECT_NEAR(d->y, 400.0f * 1080.0f / 448.0f - size / 2, tol);
}
