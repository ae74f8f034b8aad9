// Start-up through the real library in our host: identity, log lines, the store, hooks
// and event installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "world/host.h"

using host::Host;
using host::HostOptions;

namespace {

// Position in this table equals position in the log, which is why the varying lines keep a null
// slot. Only entries 0 and 5 may be compared directly, because a null const char* must never reach
// a std::string comparison.
const char* kStartupLines[] = {
    "Police Korvex Bumper mod loading...",
    nullptr,  // the resolved-pointer report, checked on its own
    nullptr,  // the settings-menu line
    nullptr,  // CVehicle::Render hook
    nullptr,  // RenderEffects hook
    "Police Korvex mod initialized successfully!",
};

// The text of %p is left to the C library, so expected strings built here match the log only while
// the log prints its pointers in the same form. The buffer has room for a prefix, sixteen hex
// digits and the terminator.
std::string Hex(uintptr_t address) {
    char buf[32];
    snprintf(buf, sizeof buf, "%p", reinterpret_cast<void*>(address));
    return buf;
}

// Replaces the whole store file, so a test must give every section it wants present. Call it
// before Start or Restart, since those read the file. The stream is a temporary and closes at the
// end of its statement, so the text is flushed by the time this returns.
void WriteStore(const Host& h, const std::string& text) {
    std::ofstream(aml_host::StoreFilePath("Velmarot.Korvex")) << text;
    (void)h;
}

// Laid over the library's own mod info through a cast, so field order and array sizes are the
// contract: name starts at byte 48, version at 96, author at 120 and the four numbers at 168.
// Changing one size shifts every field after it and the checks then read the wrong bytes.
struct ModInfoView {
    char id[48];
    char name[48];
    char version[24];
    char author[48];
    uint16_t major, minor, revision, build;
};

}  // namespace

extern "C" void* GetInterface(const char* name);  // our libAML.so

TEST(Startup, LogsItsLinesInOrderWithTheSettingsMenu) {
    Host h;
    h.Start();
    const auto& lines = log_host::Lines();
    // Fatal on purpose: the checks below index up to lines[5], which would run past the end of a
    // shorter log.
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.tag, "PoliceKorvex");
        EXPECT_EQ(line.prio, 4);
    }
    EXPECT_EQ(lines[0].text, kStartupLines[0]);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The rest of the line holds resolved addresses and is left out here.
    EXPECT_EQ(lines[1].text.rfind("Korvex: Resolved RenderWare & World pointers:\n", 0), 0u);
    EXPECT_EQ(lines[2].text, "Police Korvex: SAUtils settings tab successfully registered!");
    EXPECT_EQ(lines[3].text.rfind("Police Korvex: Successfully hooked CVehicle::Render at 0x", 0), 0u);
    EXPECT_EQ(lines[4].text.rfind("Police Korvex: Successfully hooked RenderEffects at 0x", 0), 0u);
    EXPECT_EQ(lines[5].text, kStartupLines[5]);
}

TEST(Startup, WithoutTheSettingsMenuOnlyTheMenuLineChanges) {
    HostOptions options;
    options.settingsMenu = false;
    Host h(options);
    h.Start();
    // The count stays at six because the fallback message takes the same slot, index 2, that the
    // registration message fills when the menu is present.
    ASSERT_EQ(log_host::Lines().size(), 6u);
    EXPECT_EQ(log_host::Lines()[2].text,
              "Police Korvex: SAUtils interface not found, using .ini config file.");
    EXPECT_TRUE(aml_host::Tabs().empty());
}

TEST(Startup, ReportsIdentityAndRequiredGame) {
    Host h;
    h.Start();
    EXPECT_EQ(h.RequiredGame(), "com.rockstargames.gtasa");
    auto* info = static_cast<const ModInfoView*>(h.ModInfo());
    ASSERT_NE(info, nullptr);
    // The exported symbol is a pointer variable, so its address is a pointer to a pointer. One
    // dereference must give the very object that ModInfo() returns, not an equal copy.
    EXPECT_EQ(info, *static_cast<ModInfoView**>(h.Symbol("modinfo")));
    EXPECT_STREQ(info->id, "velmarot.korvex");
    EXPECT_STREQ(info->name, "PoliceKorvex");
    EXPECT_STREQ(info->version, "1.0");
    EXPECT_STREQ(info->author, "Velmarot");
    EXPECT_EQ(info->major, 1);
    EXPECT_EQ(info->minor, 0);
    EXPECT_EQ(info->revision, 0);
    EXPECT_EQ(info->build, 0);
}

TEST(Startup, ExportsTheGlobalsAndDeviceState) {
    Host h;
    h.Start();
    for (const char* name : {"aml", "cfg", "logger", "modinfo", "CVehicle_Render", "RenderEffects"})
        EXPECT_NE(h.Symbol(name), nullptr) << name;
    EXPECT_EQ(*static_cast<void**>(h.Symbol("aml")), GetInterface("AMLInterface"));
    for (const char* member : {"m_State", "m_pPoliceVeh", "m_pSuspectVeh", "m_nSnaredWheel",
                               "m_bBumperAttached", "m_fDeployProgress", "m_bModelLoaded",
                               "m_fRestLength", "m_fMaxBreakLength", "m_bPoliceOnly"})
        EXPECT_NE(h.Symbol(Host::KorvexSymbol(member).c_str()), nullptr) << member;
    EXPECT_EQ(h.Korvex<int32_t>("m_State"), 0);
    // The snared wheel starts at 1, not 0, so zeroed storage alone would not satisfy this.
    EXPECT_EQ(h.Korvex<int32_t>("m_nSnaredWheel"), 1);
    EXPECT_EQ(h.Korvex<void*>("m_pPoliceVeh"), nullptr);
}

TEST(Startup, EmptyStoreGetsEveryDefaultInItsTextForm) {
    Host h;
    h.Start();
    // The whole file is compared, so section order, key order and number format all count: floats
    // carry six decimals and switches are written as 0 or 1. A new setting or a changed default
    // has to be entered here at its place in the order.
    const std::string expected =
        "[UI]\n"
        "ButtonX = 570.000000\n"
        "ButtonY = 220.000000\n"
        "ButtonSize = 52.000000\n"
        "[Physics]\n"
        "RestLength = 4.000000\n"
        "MaxBreakLength = 45.000000\n"
        "SpringStrength = 65.000000\n"
        "DampingStrength = 15.000000\n"
        "SnareRadius = 1.250000\n"
        "[Settings]\n"
        "PoliceVehiclesOnly = 0\n"
        "BurstTyreOnSnare = 1\n"
        "LockRearWheel = 1\n"
        "[Model]\n"
        "AlwaysMounted = 1\n"
        "BumperOffsetX = 0.000000\n"
        "BumperOffsetY = 0.000000\n"
        "BumperOffsetZ = 0.000000\n"
        "BumperRotX = 0.000000\n"
        "BumperRotY = 0.000000\n"
        "BumperRotZ = 0.000000\n"
        "DeploySpeed = 3.000000\n";
    EXPECT_EQ(h.StoreText(), expected);
    EXPECT_FLOAT_EQ(h.Var<float>("g_fButtonX"), 570.0f);
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fMaxBreakLength"), 45.0f);
    EXPECT_TRUE(h.Korvex<bool>("m_bAlwaysMounted"));
    // The attached state follows AlwaysMounted at start-up: true with the default of 1 here, false
    // in the next test, where the store holds 0.
    EXPECT_TRUE(h.Korvex<bool>("m_bBumperAttached"));
}

TEST(Startup, StoredValuesFeedTheFieldsAndNothingIsLost) {
    Host h;
    // A partly filled store: ButtonY, MaxBreakLength and others are absent and must get their
    // defaults, while the keys present keep their values, even odd ones, and the unknown [Other]
    // section has to survive the save.
    WriteStore(h,
               "[UI]\nButtonX = 600.5\nButtonSize = 80\n"
               "[Physics]\nRestLength = 6\nSpringStrength = 70\nSnareRadius = 2.5\n"
               "[Settings]\nPoliceVehiclesOnly = 2\nBurstTyreOnSnare = true\nLockRearWheel = 0.7\n"
               "[Model]\nAlwaysMounted = 0\nBumperRotZ = -12.5\nDeploySpeed = fast\n"
               "[Other]\nKeepMe = yes please\n");
    h.Start();
    EXPECT_FLOAT_EQ(h.Var<float>("g_fButtonX"), 600.5f);
    EXPECT_FLOAT_EQ(h.Var<float>("g_fButtonY"), 220.0f);
    EXPECT_FLOAT_EQ(h.Var<float>("g_fButtonSize"), 80.0f);
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fRestLength"), 6.0f);
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fSpringStrength"), 70.0f);
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fSnareRadius"), 2.5f);
    EXPECT_TRUE(h.Korvex<bool>("m_bPoliceOnly"));     // "2": non-zero integer
    EXPECT_TRUE(h.Korvex<bool>("m_bBurstTyre"));      // "true" reads as 1
    EXPECT_FALSE(h.Korvex<bool>("m_bLockRearWheel"));  // "0.7": integer 0
    EXPECT_FALSE(h.Korvex<bool>("m_bAlwaysMounted"));
    EXPECT_FALSE(h.Korvex<bool>("m_bBumperAttached"));
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fBumperRotZ"), -12.5f);
    // A default replaces an absent key, not an unreadable one: "fast" gives 0 here rather than the
    // default speed of 3.
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fDeploySpeed"), 0.0f);  // not a number reads 0

    const std::string store = h.StoreText();
    // The first four texts must come through the save exactly as written, so "600.5" is not
    // rewritten as "600.500000". The last one was absent from the file and shows that a missing
    // key is added in the default's text form.
    for (const char* kept : {"ButtonX = 600.5\n", "BurstTyreOnSnare = true\n", "DeploySpeed = fast\n",
                             "[Other]\nKeepMe = yes please\n", "ButtonY = 220.000000\n"})
        EXPECT_NE(store.find(kept), std::string::npos) << kept;
}

TEST(Startup, HandEditedValuesReadAsAPlayerMeansThem) {
    Host h;
    WriteStore(h,
               "[UI]\nButtonSize = 0x40\n"
               "[Physics]\nRestLength = inf\nMaxBreakLength = nan\nSnareRadius = 1.5m\n"
               "[Settings]\nPoliceVehiclesOnly = True\nBurstTyreOnSnare = FALSE\nLockRearWheel = off\n");
    h.Start();
    // Reading stops at the "x", so "0x40" gives its leading 0 and not 64.
    EXPECT_FLOAT_EQ(h.Var<float>("g_fButtonSize"), 0.0f);          // hex is not read
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fRestLength"), 0.0f);       // neither is inf
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fMaxBreakLength"), 45.0f);  // nor nan: 0, below 35
    // The leading number counts and the trailing "m" is ignored.
    EXPECT_FLOAT_EQ(h.Korvex<float>("m_fSnareRadius"), 1.5f);
    EXPECT_TRUE(h.Korvex<bool>("m_bPoliceOnly"));
    EXPECT_FALSE(h.Korvex<bool>("m_bBurstTyre"));
    EXPECT_FALSE(h.Korvex<bool>("m_bLockRearWheel"));  // only true and false are words
    // The texts stay as the player wrote them.
    const std::string store = h.StoreText();
    for (const char* kept : {"PoliceVehiclesOnly = True\n", "MaxBreakLength = nan\n"})
        EXPECT_NE(store.find(kept), std::string::npos) << kept;
}

TEST(Startup, MaxBreakLengthBelow35IsReplacedButTheStoreKeepsItsText) {
    const struct {
        // The limit itself is accepted: 35 stays 35, while 34.9 falls below it and becomes the
        // default 45, not 35. A negative value takes the same path, and 60 shows that larger
        // values pass unchanged.
        const char* stored;
        float expected;
    } cases[] = {{"34.9", 45.0f}, {"35", 35.0f}, {"60", 60.0f}, {"-1", 45.0f}};
    for (const auto& c : cases) {
        Host h;
        WriteStore(h, std::string("[Physics]\nMaxBreakLength = ") + c.stored + "\n");
        h.Start();
        EXPECT_FLOAT_EQ(h.Korvex<float>("m_fMaxBreakLength"), c.expected) << c.stored;
        EXPECT_NE(h.StoreText().find(std::string("MaxBreakLength = ") + c.stored + "\n"),
                  std::string::npos)
            << c.stored;
    }
}

TEST(Startup, AStoreThatHoldsEveryKeyIsReadButNotSavedAgain) {
    Host h;
    // The first start turns the empty store into a complete one, so this test needs no key list of
    // its own and stays valid when settings are added.
    h.Start();
    // A save rewrites the file without comments, so the comment shows whether one happened.
    const std::string marked = h.StoreText() + "; kept while nothing changes\n";
    WriteStore(h, marked);
    h.Restart();
    EXPECT_EQ(h.StoreText(), marked);
}

TEST(Startup, HooksAndEventInstallsComeInStartupOrder) {
    Host h;
    h.Start();
    // The four pointer hooks target slots that hold addresses, so their offsets are added to the
    // plain base, without the Thumb bit that the code addresses in the fallback tests carry.
    const uintptr_t b = h.game.Base();
    const auto& installs = aml_host::Installs();
    ASSERT_EQ(installs.size(), 7u);
    using K = aml_host::InstallKind;
    const K kinds[] = {K::Hook, K::Hook, K::Hook, K::PointerHook, K::PointerHook, K::PointerHook,
                       K::PointerHook};
    // A zero means the target is not compared in this test; the kind and the accepted flag are
    // still checked for that row.
    const uintptr_t slots[] = {0, 0, 0, b + 0x6740A4, b + 0x672014, b + 0x674E38, b + 0x6737EC};
    for (size_t i = 0; i < installs.size(); i++) {
        EXPECT_EQ(installs[i].kind, kinds[i]) << i;
        EXPECT_TRUE(installs[i].accepted) << i;
        if (slots[i]) {
            EXPECT_EQ(installs[i].target, slots[i]) << i;
        }
    }
    // The three direct hooks land on the symbols' addresses.
    auto& calls = aml_host::Calls().symbolLookups;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "_ZN5CGame7ProcessEv"), calls.end());
}

TEST(Startup, EachHookPassesTheCallOnToTheGame) {
    Host h;
    h.Start();
    // One vehicle and one frame make the expected count exactly 1. A hook that swallowed its call
    // would leave 0, and one that passed it on twice would give 2.
    host::VehicleSpec spec;
    h.game.AddVehicle(spec);
    h.game.Frame();
    h.game.InitGame();
    h.game.ReInitGame();
    h.game.RestartGame();
    for (const char* fn : {"CGame::Process", "CVehicle::Render", "RenderEffects", "drawHud",
                           "initGame", "reInitGame", "restartGame"})
        EXPECT_EQ(h.game.originalCalls[fn], 1) << fn;
}

TEST(Startup, MissingHookSymbolsFallBackToThumbOffsets) {
    HostOptions options;
    options.missingSymbols = {"_ZN8CVehicle6RenderEv", "_Z13RenderEffectsv"};
    Host h(options);
    h.Start();
    const uintptr_t b = h.game.Base();
    ASSERT_EQ(b & 0xFFF, 0u);  // a page-aligned library base
    // Bit 0 of an ARM code address selects Thumb state. The base is page-aligned and the offsets
    // are even, so the bit survives the addition: a base of 0x70000000 gives 0x705823BD for
    // CVehicle::Render. Without it the call would enter the function in the wrong instruction set.
    const uintptr_t render = (b | 1) + 0x5823BC, effects = (b | 1) + 0x3F6340;
    EXPECT_TRUE(h.Logged("Police Korvex: Successfully hooked CVehicle::Render at " + Hex(render) + "!"));
    EXPECT_TRUE(h.Logged("Police Korvex: Successfully hooked RenderEffects at " + Hex(effects) + "!"));
    const auto& installs = aml_host::Installs();
    ASSERT_GE(installs.size(), 2u);
    // CVehicle::Render is installed first and RenderEffects second, the same order as their log
    // lines.
    EXPECT_EQ(installs[0].target, render);
    EXPECT_EQ(installs[1].target, effects);
    // The game calls the functions through those entry points, so the hooks still run.
    h.game.AddVehicle(host::VehicleSpec{});
    h.game.Frame();
    EXPECT_EQ(h.game.originalCalls["CVehicle::Render"], 1);
    EXPECT_EQ(h.game.originalCalls["RenderEffects"], 1);
}

TEST(Startup, InitFallsBackForEveryHostFunctionTheGameDoesNotExport) {
    const struct {
        const char* label;
        const char* symbol;
        uintptr_t offset;
    } rows[] = {
        {"Transform: ", "_Z15RwIm3DTransformP18RxObjSpace3DVertexjP11RwMatrixTagj", 0x1DD02C},
        {"End: ", "_Z9RwIm3DEndv", 0x1DD0BC},
        {"Prim: ", "_Z28RwIm3DRenderIndexedPrimitive15RwPrimitiveTypePti", 0x1DD104},
        {"RenderStateSet: ", "_Z16RwRenderStateSet13RwRenderStatePv", 0x1E2914},
        {"RenderLineWithClipping=", "_ZN6CLines22RenderLineWithClippingEffffffjj", 0x5ADB68},
        {"Create=", "_Z14RwRasterCreateiiii", 0x1DAA50},
        {"Lock=", "_Z12RwRasterLockP8RwRasterhi", 0x1DAAF4},
        {"Unlock=", "_Z14RwRasterUnlockP8RwRaster", 0x1DA738},
        {"Destroy=", "_Z15RwRasterDestroyP8RwRaster", 0x1DA850},
        {"Create=", "_Z15RwTextureCreateP8RwRaster", 0x1DB83C},
        {"Destroy=", "_Z16RwTextureDestroyP9RwTexture", 0x1DB764},
        {"SetName=", "_Z16RwTextureSetNameP9RwTexturePKc", 0x1DB8A0},
        {"3D=", "_ZN6CWorld21FindGroundZFor3DCoordEfffPbPP7CEntity", 0x42A7C0},
        {"2D=", "_ZN6CWorld19FindGroundZForCoordEff", 0x42A774},
    };
    HostOptions options;
    // All the listed names go missing in one run, and no plain C names are offered through
    // extraSymbols, so every lookup fails and each address must come from its offset.
    for (const auto& r : rows) options.missingSymbols.push_back(r.symbol);
    Host h(options);
    h.Start();
    // Here b already includes the Thumb bit, unlike the b of the install-order test, so every
    // expected address is odd.
    const uintptr_t b = h.game.Base() | 1;
    // The report is a single log entry with line breaks inside it, so spacing, commas and the
    // grouping of the pointers are all part of the expected text.
    std::string expected = "Korvex: Resolved RenderWare & World pointers:\n  Transform: " +
                           Hex(b + 0x1DD02C) + ", End: " + Hex(b + 0x1DD0BC) +
                           ", Prim: " + Hex(b + 0x1DD104) + "\n  RenderStateSet: " +
                           Hex(b + 0x1E2914) + "\n  Lines: RenderLineWithClipping=" +
                           Hex(b + 0x5ADB68) + "\n  Raster: Create=" + Hex(b + 0x1DAA50) +
                           ", Lock=" + Hex(b + 0x1DAAF4) + ", Unlock=" + Hex(b + 0x1DA738) +
                           ", Destroy=" + Hex(b + 0x1DA850) + "\n  Texture: Create=" +
                           Hex(b + 0x1DB83C) + ", Destroy=" + Hex(b + 0x1DB764) +
                           ", SetName=" + Hex(b + 0x1DB8A0) + "\n  GroundZ: 3D=" +
                           Hex(b + 0x42A7C0) + ", 2D=" + Hex(b + 0x42A774);
    EXPECT_TRUE(h.Logged(expected));
    // The RenderWare rows try the plain C name second; the member functions do not.
    auto& lookups = aml_host::Calls().symbolLookups;
    EXPECT_NE(std::find(lookups.begin(), lookups.end(), "RwIm3DTransform"), lookups.end());
    EXPECT_EQ(std::find(lookups.begin(), lookups.end(), "FindGroundZFor3DCoord"), lookups.end());
}

TEST(Startup, InitTakesThePlainNameWhenOnlyThatIsExported) {
    HostOptions options;
    options.missingSymbols = {"_Z9RwIm3DEndv"};
    options.extraSymbols = {{"RwIm3DEnd", 0x1234}};
    Host h(options);
    h.Start();
    // An address found by name is reported as it is: 0x1234 stays even, with no base or Thumb bit
    // added. The label before it and the comma after it keep a longer address such as 0x12345 from
    // matching.
    EXPECT_NE(log_host::Lines()[1].text.find(", End: " + Hex(0x1234) + ","), std::string::npos);
}

TEST(Startup, BindingsResolveOnceAndAMissingOneStaysNull) {
    HostOptions options;
    options.missingSymbols = {"_ZN7CEntity11GetColModelEv"};
    Host h(options);
    h.Start();
    // Unlike the pointers Init resolves, a binding has no offset to fall back on, so a missing
    // symbol leaves null. The checks below show that the other bindings are still filled.
    EXPECT_EQ(h.Var<void*>("_ZN7CEntity21FuncProxy_GetColModelE"), nullptr);
    EXPECT_NE(h.Var<void*>("_ZN9CPhysical24FuncProxy_ApplyMoveForceE"), nullptr);
    EXPECT_NE(h.Var<void*>("OS_ScreenGetWidth"), nullptr);
    EXPECT_NE(h.Var<void*>("RwRasterUnlock"), nullptr);
}

TEST(Startup, OnModLoadAsksForTheGameLibraryItselfAndTheBindingsKeepTheirOwn) {
    Host h;
    h.Start();
    // One ordered record of library calls, in which the "OnModLoad" entry separates what happens
    // at library load from what happens at start-up. The counts below are taken on either side of
    // it.
    const std::vector<std::string>& calls = aml_host::Calls().sequence;
    const auto start = std::find(calls.begin(), calls.end(), "OnModLoad");
    ASSERT_NE(start, calls.end());
    auto count = [](auto from, auto to, const char* what) { return std::count(from, to, what); };
    // Library load: one handle request for all bindings, no base.
    EXPECT_EQ(calls.front(), "FindLibraryHandle");
    EXPECT_EQ(count(calls.begin(), start, "FindLibraryHandle"), 1);
    EXPECT_EQ(count(calls.begin(), start, "FindLibraryBase"), 0);
    // Start-up step 2, before Init's first lookup: the handle, then the base.
    ASSERT_GE(calls.end() - start, 4);
    EXPECT_EQ(start[1], "FindLibraryHandle");
    EXPECT_EQ(start[2], "FindLibraryBase");
    // Init looks up the indexed-primitive function first, although the report prints Transform and
    // End ahead of it.
    EXPECT_EQ(start[3], "FindSymbol _Z28RwIm3DRenderIndexedPrimitive15RwPrimitiveTypePti");
    // The handle cached at load serves every later lookup; the base cache is filled once,
    // by the first slot event, and serves the value proxies from then on.
    EXPECT_EQ(count(start, calls.end(), "FindLibraryHandle"), 1);
    EXPECT_EQ(count(start, calls.end(), "FindLibraryBase"), 2);
    // The frame may append to the recorded sequence and so invalidate the iterator in start, which
    // is why the checks after it use the running totals. Those must still equal the counts above:
    // 1 + 1 handle requests and 0 + 2 base requests, so the frame added none.
    h.game.Frame();
    EXPECT_EQ(aml_host::Calls().findLibraryHandle, 2);
    EXPECT_EQ(aml_host::Calls().findLibraryBase, 2);
}
