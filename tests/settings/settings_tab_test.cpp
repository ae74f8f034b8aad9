// The "Police Korvex" settings tab, driven through our host's settings menu as a player
// would: items, initial values, shown texts, and every change stored at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "aml/aml_host.h"
#include "world/host.h"

using aml_host::ItemKind;
using aml_host::MenuItem;

namespace {

// A label that is not found fails the test through ADD_FAILURE, which lets it run on, so the
// function still has to return something. The static `none` gives a reference that stays valid
// after the return, and a misspelt label shows up as a named failure instead of a null
// dereference.
MenuItem& Item(const std::string& label) {
    MenuItem* item = aml_host::FindItem(label);
    if (!item) ADD_FAILURE() << "no item " << label;
    static MenuItem none;
    return item ? *item : none;
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the function returns. Whatever the file held before is replaced. The tests
// call this before Start(), so that the values are there when the library comes up.
void WriteStore(host::Host& h, const std::string& text) {
    std::ofstream(h.StoreDir() + "/Velmarot.Korvex.ini") << text;
}

std::string StorePath(host::Host& h) { return h.StoreDir() + "/Velmarot.Korvex.ini"; }

// True if `line` occurs inside the given section, not just somewhere in the file, so a key of the
// same name under another heading does not count. The match is a plain substring: pass the value
// with all its decimals, since "RestLength = 5.5" would also be found in "RestLength = 5.500000".
bool StoreHas(host::Host& h, const std::string& section, const std::string& line) {
    const std::string text = h.StoreText();
    const size_t at = text.find("[" + section + "]");
    if (at == std::string::npos) return false;
    // The section ends at the next line that opens with a bracket. For the last section there is
    // none, and npos makes substr run to the end of the text.
    const size_t end = text.find("\n[", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at).find(line) !=
           std::string::npos;
}

}  // namespace

TEST(SettingsTab, FifteenItemsInOrderOnTheTab) {
    host::Host h;
    h.Start();
    ASSERT_EQ(aml_host::Tabs().size(), 1u);
    EXPECT_EQ(aml_host::Tabs()[0].title, "Police Korvex");
    EXPECT_EQ(aml_host::Tabs()[0].parent, "menu_mainsettings");
    EXPECT_TRUE(h.Logged("Police Korvex: SAUtils settings tab successfully registered!"));

    // Sliders hold whole steps, and the shown text gives the scaled value: hundredths of a metre
    // for the radius (125 is 1.25 m), tenths for the tether (40 is 4.0 m), halves for the speed (6
    // is 3.0x).
    struct Expect {
        const char* label;
        ItemKind kind;
        int min, max, initial;
        const char* shown;
    } expected[] = {
        {"Edit Layout In-Game", ItemKind::Choice, 0, 1, 0, "OFF"},
        {"Reset Layout to Default", ItemKind::Button, 0, 0, 0, nullptr},
        {"Button Size", ItemKind::Slider, 20, 120, 52, "52 px"},
        {"Always Mounted", ItemKind::Choice, 0, 1, 1, "ON"},
        {"Offset Forward/Back", ItemKind::Slider, -200, 200, 0, "+0.00 m"},
        {"Offset Left/Right", ItemKind::Slider, -150, 150, 0, "+0.00 m"},
        {"Offset Up/Down", ItemKind::Slider, -150, 150, 0, "+0.00 m"},
        {"Rotation Pitch X", ItemKind::Slider, -180, 180, 0, "+0 deg"},
        {"Rotation Roll Y", ItemKind::Slider, -180, 180, 0, "+0 deg"},
        {"Rotation Yaw Z", ItemKind::Slider, -180, 180, 0, "+0 deg"},
        {"Deploy Speed", ItemKind::Slider, 1, 10, 6, "3.0x"},
        {"Snare Contact Radius", ItemKind::Slider, 50, 300, 125, "1.25 m"},
        {"Tether Length", ItemKind::Slider, 15, 100, 40, "4.0 m"},
        {"Spring Strength", ItemKind::Slider, 10, 80, 65, "65"},
        {"Burst Tyre", ItemKind::Choice, 0, 1, 1, "ON"},
    };
    const auto& items = aml_host::Items();
    // This has to stop the test on a mismatch: the loop below runs over the items and uses the
    // same index into `expected`, so an extra item would read past the array.
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        const MenuItem& item = items[i];
        EXPECT_EQ(item.label, expected[i].label);
        EXPECT_EQ(item.kind, expected[i].kind);
        EXPECT_EQ(item.tab, aml_host::Tabs()[0].id);
        // A button has a click handler but no range or value to compare. Its row also has a null
        // `shown`, which must not reach the string comparison further down.
        if (item.kind == ItemKind::Button) {
            EXPECT_NE(item.onClick, nullptr);
            continue;
        }
        EXPECT_EQ(item.min, expected[i].min);
        EXPECT_EQ(item.max, expected[i].max);
        EXPECT_EQ(item.initial, expected[i].initial);
        EXPECT_EQ(aml_host::ShownText(item), expected[i].shown);
        if (item.kind == ItemKind::Choice) {
            EXPECT_EQ(item.valueNames, (std::vector<std::string>{"OFF", "ON"}));
        }
    }
}

TEST(SettingsTab, WithoutTheMenuModThereIsNoTab) {
    host::HostOptions options;
    // The option goes into the Host constructor, so the menu is already absent when Start() looks
    // for it.
    options.settingsMenu = false;
    host::Host h(options);
    h.Start();
    EXPECT_TRUE(aml_host::Tabs().empty());
    EXPECT_TRUE(aml_host::Items().empty());
    EXPECT_TRUE(h.Logged("Police Korvex: SAUtils interface not found, using .ini config file."));
}

// The stored halves are exact in binary, so these are true ties: 0.125 m is 12.5 steps and gives
// 13, and a speed of 1.25 is 2.5 half-steps and gives 3. Rounding to even would give 12 and 2. The
// negative rows rule out adding 0.5 and taking the floor, which would turn -12.5 into -12.
TEST(SettingsTab, StoredValuesStartTheSlidersRoundedHalfAwayFromZero) {
    struct Case {
        const char* stored;
        const char* label;
        int initial;
    } cases[] = {
        {"[Model]\nBumperRotZ = 12.5\n", "Rotation Yaw Z", 13},
        {"[Model]\nBumperRotZ = -12.5\n", "Rotation Yaw Z", -13},
        {"[Model]\nBumperOffsetY = 0.125\n", "Offset Forward/Back", 13},
        {"[Model]\nBumperOffsetX = -0.125\n", "Offset Left/Right", -13},
        {"[Model]\nDeploySpeed = 1.25\n", "Deploy Speed", 3},
        {"[UI]\nButtonSize = 60.4\n", "Button Size", 60},
        {"[Model]\nAlwaysMounted = 0\n", "Always Mounted", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        host::Host h;
        WriteStore(h, c.stored);
        h.Start();
        EXPECT_EQ(Item(c.label).initial, c.initial);
    }
}

// A stored value past a slider's end starts the slider at that end and shows its text;
// the field keeps what was stored until the slider is moved.
TEST(SettingsTab, StoredValuesOutsideTheRangeStartTheSliderAtItsEnd) {
    // The huge values are close to the largest float, so even doubling one for the speed's
    // half-steps no longer fits a float. Converting a float outside int's range, or nan, to int is
    // undefined in C++, so the range has to be applied before the conversion. The nan row expects
    // the low end, 1.
    struct Case {
        const char* stored;
        const char* label;
        int initial;
        const char* shown;
    } cases[] = {
        {"[Model]\nDeploySpeed = 3.4e38\n", "Deploy Speed", 10, "5.0x"},
        {"[Model]\nDeploySpeed = -3.4e38\n", "Deploy Speed", 1, "0.5x"},
        {"[Model]\nDeploySpeed = 20\n", "Deploy Speed", 10, "5.0x"},
        {"[Model]\nDeploySpeed = nan\n", "Deploy Speed", 1, "0.5x"},
        {"[Model]\nBumperRotZ = 720\n", "Rotation Yaw Z", 180, "+180 deg"},
        {"[Model]\nBumperOffsetY = -1e9\n", "Offset Forward/Back", -200, "-2.00 m"},
        {"[Physics]\nSnareRadius = 1e30\n", "Snare Contact Radius", 300, "3.00 m"},
        {"[Physics]\nSpringStrength = 3.4e38\n", "Spring Strength", 80, "80"},
        {"[UI]\nButtonSize = 2\n", "Button Size", 20, "20 px"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        host::Host h;
        WriteStore(h, c.stored);
        h.Start();
        EXPECT_EQ(Item(c.label).initial, c.initial);
        EXPECT_EQ(aml_host::ShownText(Item(c.label)), c.shown);
    }
}

TEST(SettingsTab, SlidersSetTheirFieldsAndShowTheirTexts) {
    host::Host h;
    h.Start();
    // The field values are compared exactly, so 37 steps must give the very float written 0.37f,
    // not a neighbour. The 0 after -200 checks that an offset brought back to the middle reads
    // "+0.00 m", with a plus sign.
    struct Case {
        const char* label;
        int value;
        const char* field;
        float fieldValue;
        const char* shown;
    } cases[] = {
        {"Offset Forward/Back", -200, "m_fBumperOffsetY", -2.0f, "-2.00 m"},
        {"Offset Forward/Back", 0, "m_fBumperOffsetY", 0.0f, "+0.00 m"},
        {"Offset Left/Right", 37, "m_fBumperOffsetX", 0.37f, "+0.37 m"},
        {"Offset Up/Down", -150, "m_fBumperOffsetZ", -1.5f, "-1.50 m"},
        {"Rotation Pitch X", 90, "m_fBumperRotX", 90.0f, "+90 deg"},
        {"Rotation Roll Y", -5, "m_fBumperRotY", -5.0f, "-5 deg"},
        {"Rotation Yaw Z", 180, "m_fBumperRotZ", 180.0f, "+180 deg"},
        {"Deploy Speed", 1, "m_fDeploySpeed", 0.5f, "0.5x"},
        {"Deploy Speed", 10, "m_fDeploySpeed", 5.0f, "5.0x"},
        {"Snare Contact Radius", 50, "m_fSnareRadius", 0.5f, "0.50 m"},
        {"Tether Length", 15, "m_fRestLength", 1.5f, "1.5 m"},
        {"Spring Strength", 80, "m_fSpringStrength", 80.0f, "80"},
    };
    // The cases share one host, so each change is made on top of the earlier ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " " << c.value);
        MenuItem& item = Item(c.label);
        aml_host::ChangeItem(item, c.value);
        EXPECT_EQ(h.Korvex<float>(c.field), c.fieldValue);
        EXPECT_EQ(aml_host::ShownText(item), c.shown);
    }
    // The button's size is a variable of the library and not a Korvex field, so it is read with
    // Var and kept out of the table.
    aml_host::ChangeItem(Item("Button Size"), 75);
    EXPECT_EQ(h.Var<float>("g_fButtonSize"), 75.0f);
    EXPECT_EQ(aml_host::ShownText(Item("Button Size")), "75 px");
}

TEST(SettingsTab, EachSliderKeepsItsOwnTextBuffer) {
    host::Host h;
    h.Start();
    const char* labels[] = {"Offset Forward/Back", "Offset Left/Right", "Offset Up/Down",
                            "Rotation Pitch X", "Rotation Roll Y", "Rotation Yaw Z",
                            "Button Size", "Deploy Speed", "Snare Contact Radius",
                            "Tether Length", "Spring Strength"};
    std::vector<const char*> texts;
    // The raw pointers are kept on purpose, because the test is about where each text lives. The
    // copies below must be taken before the second round of format calls, which overwrites the
    // characters these pointers refer to.
    for (const char* label : labels) texts.push_back(Item(label).format(Item(label).min));
    std::vector<std::string> copies(texts.begin(), texts.end());
    for (const char* label : labels) Item(label).format(Item(label).max);  // rewrite them all
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        // One side is a std::string, so this compares characters: the minimum's text against the
        // maximum's now in the buffer. The inner loop compares two plain pointers, that is,
        // addresses.
        EXPECT_NE(copies[i], texts[i]);  // the buffer is the item's own, rewritten by it
        for (size_t j = 0; j < i; ++j) EXPECT_NE(texts[i], texts[j]);
    }
}

TEST(SettingsTab, AChangeReachesTheStoreFileAndSurvivesARestart) {
    host::Host h;
    h.Start();
    aml_host::ChangeItem(Item("Tether Length"), 55);
    aml_host::ChangeItem(Item("Rotation Yaw Z"), -30);
    aml_host::ChangeItem(Item("Burst Tyre"), 0);
    EXPECT_TRUE(StoreHas(h, "Physics", "RestLength = 5.500000"));
    EXPECT_TRUE(StoreHas(h, "Model", "BumperRotZ = -30.000000"));
    EXPECT_TRUE(StoreHas(h, "Settings", "BurstTyreOnSnare = 0"));
    EXPECT_FALSE(h.Korvex<bool>("m_bBurstTyre"));

    // After the restart the values can be checked both ways: 55 steps were stored as 5.5, which
    // must come back as the field's 5.5 and as step 55 on the new slider.
    h.Restart();
    EXPECT_EQ(h.Korvex<float>("m_fRestLength"), 5.5f);
    EXPECT_EQ(h.Korvex<float>("m_fBumperRotZ"), -30.0f);
    EXPECT_FALSE(h.Korvex<bool>("m_bBurstTyre"));
    EXPECT_EQ(Item("Tether Length").initial, 55);
    EXPECT_EQ(Item("Burst Tyre").initial, 0);
}

TEST(SettingsTab, AlwaysMountedSwitchesTheDeviceAtOnce) {
    host::Host h;
    // The default is ON, so the store has to say 0 for the first change to be a real switch from
    // off to on.
    WriteStore(h, "[Model]\nAlwaysMounted = 0\n");
    h.Start();
    ASSERT_FALSE(h.Korvex<bool>("m_bBumperAttached"));
    aml_host::ChangeItem(Item("Always Mounted"), 1);
    EXPECT_TRUE(h.Korvex<bool>("m_bAlwaysMounted"));
    EXPECT_TRUE(h.Korvex<bool>("m_bBumperAttached"));
    EXPECT_TRUE(StoreHas(h, "Model", "AlwaysMounted = 1"));
    aml_host::ChangeItem(Item("Always Mounted"), 0);
    EXPECT_FALSE(h.Korvex<bool>("m_bAlwaysMounted"));
    EXPECT_FALSE(h.Korvex<bool>("m_bBumperAttached"));
    EXPECT_TRUE(StoreHas(h, "Model", "AlwaysMounted = 0"));
}

TEST(SettingsTab, EditLayoutSwitchesEditingAndForgetsTheDrag) {
    host::Host h;
    h.Start();
    // Plants a touch number as if a finger were dragging the button; switching editing on must put
    // it back to -1.
    h.Var<int32_t>("g_nDragTouch") = 3;
    aml_host::ChangeItem(Item("Edit Layout In-Game"), 1);
    EXPECT_TRUE(h.Var<bool>("g_bLayoutEditMode"));
    EXPECT_EQ(h.Var<int32_t>("g_nDragTouch"), -1);
    EXPECT_EQ(aml_host::ShownText(Item("Edit Layout In-Game")), "ON");
    const std::string before = h.StoreText();
    aml_host::ChangeItem(Item("Edit Layout In-Game"), 0);
    EXPECT_FALSE(h.Var<bool>("g_bLayoutEditMode"));
    EXPECT_EQ(h.StoreText(), before);  // not stored
}

TEST(SettingsTab, ResetLayoutStoresTheDefaultsOnlyWhenTheyDiffer) {
    host::Host h;
    WriteStore(h, "[UI]\nButtonX = 100\nButtonY = 50\nButtonSize = 90\n");
    h.Start();
    ASSERT_EQ(h.Var<float>("g_fButtonX"), 100.0f);
    // All three stored values differ from the defaults, so this click has something to save.
    aml_host::ClickItem(Item("Reset Layout to Default"));
    EXPECT_EQ(h.Var<float>("g_fButtonX"), 570.0f);
    EXPECT_EQ(h.Var<float>("g_fButtonY"), 220.0f);
    EXPECT_EQ(h.Var<float>("g_fButtonSize"), 52.0f);
    EXPECT_TRUE(StoreHas(h, "UI", "ButtonX = 570.000000"));
    EXPECT_TRUE(StoreHas(h, "UI", "ButtonY = 220.000000"));
    EXPECT_TRUE(StoreHas(h, "UI", "ButtonSize = 52.000000"));

    // Already at the defaults: nothing is saved (the removed file does not come back).
    ASSERT_EQ(std::remove(StorePath(h).c_str()), 0);
    aml_host::ClickItem(Item("Reset Layout to Default"));
    struct stat st;
    // stat returns 0 for a path that exists, so a nonzero result shows that the second click wrote
    // no file.
    EXPECT_NE(stat(StorePath(h).c_str(), &st), 0);
}
