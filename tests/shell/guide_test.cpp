// The players' guide and the changelog against the library they describe: each sentence a
// player acts on is found in the guide, then shown true by the library in our host.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../snare/snare_scene.h"  // the police car, the car ahead, the rope's formulas
#include "aml/aml_host.h"
#include "assets/default_assets.h"  // the device model, rope model and button as shipped
#include "assets/gltf_result.h"
#include "world/host.h"

using host::Host;
using namespace snare_test;

namespace {

using Keys = std::map<std::pair<std::string, std::string>, std::string>;

constexpr const char* kModelFolder = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/";

std::string ReadSource(const char* path) {
    std::ifstream in(std::string(KORVEX_SOURCE_DIR) + "/" + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string& Guide() {
    static const std::string text = ReadSource("docs/players.md");
    return text;
}

// The guide's text with every line break and run of blanks made one blank, so a sentence
// is found however its lines were wrapped.
std::string Flat(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}
::testing::AssertionResult Says(const std::string& sentence) {
    if (Flat(Guide()).find(Flat(sentence)) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the guide does not say: \"" << sentence << "\"";
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// [section] and key = value lines.
Keys ParseIni(const std::string& text) {
    Keys keys;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        const size_t eq = line.find(" = ");
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') section = line.substr(1, line.size() - 2);
        else if (eq != std::string::npos && eq > 0 && line.find(' ') == eq) keys[{section, line.substr(0, eq)}] = line.substr(eq + 3);
    }
    return keys;
}

// The cells of a table row "| a | b | c |", trimmed; empty for any other line.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') return cells;
    size_t at = 1;
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) cells.push_back(Trim(line.substr(at, bar - at)));
    return cells;
}
// `text` -> text; anything else -> "".
std::string Code(const std::string& cell) {
    return cell.size() > 2 && cell.front() == '`' && cell.back() == '`' && cell.find('`', 1) == cell.size() - 1
               ? cell.substr(1, cell.size() - 2) : "";
}

// The settings part of the guide: "### [Section]" headings, then
// "| `Key` | `default` | range |" rows.
struct GuideRow {
    std::string section, key, defaultValue, range;
};
std::vector<GuideRow> GuideRows(const std::string& text) {
    std::vector<GuideRow> rows;
    std::istringstream in(text);
    std::string line, section;
    bool settings = false;
    while (std::getline(in, line)) {
        if (StartsWith(line, "## ")) settings = line.find("Settings") != std::string::npos;
        if (!settings) continue;
        if (StartsWith(line, "### [") && line.back() == ']') section = line.substr(5, line.size() - 6);
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() >= 3 && !Code(cells[0]).empty() && cells[1].size() >= 2 && cells[1].front() == '`')
            rows.push_back({section, Code(cells[0]), Code(cells[1]), cells[2]});
    }
    return rows;
}

Keys GuideKeys(const std::string& text) {
    Keys keys;
    for (const GuideRow& row : GuideRows(text)) keys[{row.section, row.key}] = row.defaultValue;
    return keys;
}

// The page item a range names: ("Button Size") -> Button Size.
std::string PageItem(const std::string& range) {
    const size_t open = range.find("(\""), close = range.find("\")", open == std::string::npos ? 0 : open);
    return open == std::string::npos || close == std::string::npos ? "" : range.substr(open + 2, close - open - 2);
}

// Every `code` span of the guide's section 4 (its log lines).
std::vector<std::string> LogSectionCode() {
    std::vector<std::string> spans;
    const size_t begin = Guide().find("## 4."), end = Guide().find("\n## 5.");
    const std::string part = Guide().substr(begin, end - begin);
    for (size_t at = part.find('`'); at != std::string::npos; at = part.find('`', at)) {
        const size_t close = part.find('`', at + 1);
        if (close == std::string::npos) break;
        spans.push_back(part.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return spans;
}

// A guide line against a logged one: "…" stands for any text, "=C" and "=N" for a number.
bool LineMatches(const std::string& pattern, const std::string& text) {
    std::string p;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "=C") == 0 || pattern.compare(i, 2, "=N") == 0) p += "=\x01", ++i;
        else if (pattern.compare(i, 3, "\u2026") == 0) p += '\x01', i += 2;
        else p += pattern[i];
    }
    // Glob with \x01 as the one wildcard.
    size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
    while (ti < text.size()) {
        if (pi < p.size() && p[pi] == '\x01') star = pi++, mark = ti;
        else if (pi < p.size() && p[pi] == text[ti]) ++pi, ++ti;
        else if (star != std::string::npos) pi = star + 1, ti = ++mark;
        else return false;
    }
    while (pi < p.size() && p[pi] == '\x01') ++pi;
    return pi == p.size();
}

std::vector<std::string> ErrorLinesAsShown() {
    std::vector<std::string> out;
    for (const log_host::Line& line : log_host::Lines())
        if (line.prio == 6) out.push_back(log_host::Format(line));
    return out;
}

// One rope step with the rope stretched and the cars drifting apart: the share of the
// separating speed taken off the snared car (what its speed lost beyond the rope's force
// and the drag), against that speed.
float SeparatingSpeedCut(float damping, float ahead) {
    Scene s;
    Vehicle* police = s.DrivePoliceCar(true);
    VehicleSpec spec;
    spec.pos = {0.0f, ahead, 0.0f};
    Vehicle* suspect = s.g.AddVehicle(spec);
    suspect->moveSpeed = {0, 0.9f, 0};
    police->moveSpeed = {0, 0.5f, 0};
    s.K<float>("m_fDampingStrength") = damping;
    s.SetSnared(police, suspect, 1);
    s.g.SetTimeStep(0.0f);  // nothing moves: the rope sees the placed positions
    s.g.Frame();
    const Vec3 rope = Sub(ExpectedWheel(s.g, suspect, 1), ExpectedContact(s.g, police));
    const Vec3 n = Scale(rope, 1.0f / Length(rope));
    const float separating = Dot(Sub(Vec3{0, 0.9f, 0}, Vec3{0, 0.5f, 0}), n);
    Vec3 pulled{0, 0.9f, 0};
    for (const host::MoveForce& f : s.g.forces)
        if (f.vehicle == suspect) pulled = Add(pulled, Scale(f.force, 1.0f / spec.mass));
    const float beforeDrag = suspect->moveSpeed.y / 0.965f;
    return (pulled.y - beforeDrag) / (separating * n.y);
}

struct ModInfoView {
    char id[48];
    char name[48];
    char version[24];
};

}  // namespace

TEST(PlayersGuide, ListsEveryKeyOfTheStoreWithTheDefaultItWrites) {
    const Keys guide = GuideKeys(Guide());
    ASSERT_FALSE(guide.empty());
    Host h;
    h.Start();  // an empty store: every key is written with its default
    const Keys store = ParseIni(h.StoreText());
    ASSERT_EQ(store.size(), 19u);
    EXPECT_EQ(guide, store);
}

// A player looks for a key on the settings page by the name the guide gives; a key the
// page lacks is marked as set in the file (or, for the button's place, by dragging).
TEST(PlayersGuide, NamesEachKeysSettingsPageItemOrSaysItIsNotOnThePage) {
    Host h;
    h.Start();
    const std::vector<GuideRow> rows = GuideRows(Guide());
    ASSERT_FALSE(rows.empty());
    for (const GuideRow& row : rows) {
        const std::string name = PageItem(row.range);
        if (!name.empty()) {
            const aml_host::MenuItem* item = aml_host::FindItem(name);
            EXPECT_TRUE(item && item->kind != aml_host::ItemKind::Button)
                << row.key << ": no item \"" << name << "\" on the page";
        } else {
            EXPECT_TRUE(row.range.find("file only") != std::string::npos ||
                        row.range.find("when dragged") != std::string::npos)
                << row.key << ": neither its page item nor \"file only\" in \"" << row.range << "\"";
        }
    }
}

// The guide's table of failure codes: every code a model load can give (all but success
// and invalid options, which the mod never passes), each once, and nothing else.
TEST(PlayersGuide, ListsEveryResultCodeOfAModelLoad) {
    const std::string& text = Guide();
    const size_t from = text.find("| C | means | do |");
    ASSERT_NE(from, std::string::npos);
    std::istringstream in(text.substr(from));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);  // the header's rule
    std::vector<int> listed;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = Cells(line);
        if (cells.empty() || cells[0].empty() || cells[0].find_first_not_of("0123456789") != std::string::npos) break;
        listed.push_back(std::stoi(cells[0]));
    }
    std::vector<int> codes;
    for (int code = 1; GltfResultName(code); ++code)
        if (code != kGltfInvalidOptions) codes.push_back(code);
    EXPECT_EQ(listed, codes);
}

TEST(Changelog, NewestVersionIsTheOneTheLibraryReports) {
    const std::string changelog = ReadSource("CHANGELOG.md");
    const size_t at = changelog.find("\n## ");
    ASSERT_NE(at, std::string::npos);
    const size_t end = changelog.find_first_not_of("0123456789.", at + 4);
    const std::string newest = changelog.substr(at + 4, end - at - 4);
    ASSERT_FALSE(newest.empty());
    Host h;
    h.Start();
    EXPECT_EQ(newest, static_cast<const ModInfoView*>(h.ModInfo())->version);
}

// ---------------------------------------------------------------------------------------
// The log, as logcat shows it
// ---------------------------------------------------------------------------------------
TEST(PlayersGuide, ErrorLinesAreTheOnesLogcatShows) {
    Host h;
    h.PutStorageFile(std::string(kModelFolder) + assets::kRopeFile, assets::RopeGlb());
    h.Start();
    h.game.SeatPlayer(h.game.AddVehicle({}));
    h.game.InitGame();
    h.game.Frame();  // no model, no button picture
    h.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, "glTF broken");
    h.game.ReInitGame();
    h.game.Frame();  // a broken model
    h.PutStorageFile(std::string(kModelFolder) + assets::kRopeFile, "glTF broken too");
    h.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, assets::DeviceGlb());
    h.game.ReInitGame();
    h.game.Frame();  // a broken rope model
    std::vector<std::string> shown = ErrorLinesAsShown();
    {
        Host other;  // a rope model nowhere
        other.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, assets::DeviceGlb());
        other.Start();
        other.game.InitGame();
        for (const std::string& line : ErrorLinesAsShown()) shown.push_back(line);
    }

    std::vector<std::string> guideErrors;
    for (const std::string& span : LogSectionCode()) {
        if (span.size() > 2 && span[1] == '/' && isupper(static_cast<unsigned char>(span[0]))) {
            EXPECT_TRUE(StartsWith(span, "E/PoliceKorvex: ") || StartsWith(span, "I/PoliceKorvex: ")) << span;
            if (span[0] == 'E') guideErrors.push_back(span);
        }
    }
    // Model not found, four button folders, the model's and the rope's parse failures,
    // the rope not found.
    ASSERT_GE(shown.size(), 8u);
    for (const std::string& line : shown) {
        bool listed = false;
        for (const std::string& pattern : guideErrors) listed |= LineMatches(pattern, line);
        EXPECT_TRUE(listed) << "logcat shows \"" << line << "\"; the guide has no such line";
    }
}

// ---------------------------------------------------------------------------------------
// Snaring
// ---------------------------------------------------------------------------------------
// The snare point: 5 cm ahead of the car's box, 35 cm above its bottom, in the middle;
// the model, its arm and the device's rotation do not move it.
TEST(PlayersGuide, SnarePointIsAheadOfTheCarWhateverTheArmOrRotation) {
    ASSERT_TRUE(Says("The snare point is 5 cm ahead of the front of your car, in the middle, 35 cm above its underside."));
    ASSERT_TRUE(Says("The arm's length and pose, and `BumperRotX/Y/Z`, do not move it"));
    struct Case {
        bool model;
        float progress;
        Vec3 rotation;
    } cases[] = {{false, 1.0f, {0, 0, 0}}, {true, 1.0f, {0, 0, 0}}, {true, 0.5f, {0, 0, 0}},
                 {true, 1.0f, {45, 0, 0}}, {true, 1.0f, {0, 0, 90}}, {true, 0.6f, {-30, 60, 120}}};
    const float radius = 1.25f;
    for (const Case& c : cases)
        for (float beyond : {-0.02f, 0.02f}) {
            Scene s;
            if (c.model) s.h.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, assets::DeviceGlb());
            s.g.InitGame();
            s.DrivePoliceCar(true);  // box: front at y 2.5, bottom at z -0.8
            s.K<float>("m_fBumperRotX") = c.rotation.x;
            s.K<float>("m_fBumperRotY") = c.rotation.y;
            s.K<float>("m_fBumperRotZ") = c.rotation.z;
            // A car with no matrix sits, wheels and all, at its placement: straight ahead of
            // the snare point (0, 2.55, -0.45) by the radius and a little.
            VehicleSpec spec;
            spec.pos = {0.0f, 2.55f + radius + beyond, -0.45f};
            spec.hasMatrix = false;
            Vehicle* car = s.g.AddVehicle(spec);
            s.SetArmed(c.progress);
            s.g.Frame();
            EXPECT_EQ(s.SuspectVeh(), beyond < 0 ? car : nullptr)
                << "model " << c.model << ", arm " << c.progress << ", rotation " << c.rotation.x << " "
                << c.rotation.y << " " << c.rotation.z << ", " << beyond << " m past the radius";
        }
}

// With no device model the player still snares and tows, and sees the rope, not the device.
TEST(PlayersGuide, WithoutItsModelTheDeviceSnaresAndTowsInvisibly) {
    ASSERT_TRUE(Says("Without its model (`korvex.glb` missing or broken) the device still works: it snares and "
                     "tows as usual, and the rope is drawn, but the device itself is invisible on your car."));
    Scene s;
    s.h.PutStorageFile(std::string(kModelFolder) + assets::kButtonFile, assets::ButtonPng());
    s.g.SetFrameMs(33);
    s.g.InitGame();
    s.DrivePoliceCar(true);
    VehicleSpec spec;
    spec.pos = {0.3f, 4.6f, 0.0f};  // its rear wheels within reach
    Vehicle* car = s.g.AddVehicle(spec);
    s.g.Touch(0, kButtonX, kButtonY);
    s.g.Frame();
    s.g.Lift(0);
    int deviceBatches = 0, ropeFrames = 0;
    bool pulled = false;
    for (int f = 0; f < 40; ++f) {
        s.g.ClearDrawRecords();
        s.g.Frame();
        for (const host::Im3DBatch& b : s.g.batches) {
            const bool rope = b.vertices.size() == 189 && b.indices.size() == 960;
            ropeFrames += rope && b.rendered;
            deviceBatches += !rope;
        }
        for (const host::MoveForce& force : s.g.forces) pulled |= force.vehicle == car && Length(force.force) > 0;
        if (s.State() == kSnared) car->moveSpeed = {0, 0.4f, 0};  // it tries to get away
    }
    EXPECT_FALSE(s.K<bool>("m_bModelLoaded"));
    EXPECT_EQ(s.SuspectVeh(), car);
    EXPECT_EQ(s.State(), kSnared);
    EXPECT_TRUE(s.h.Logged("Korvex: korvex.glb not found in storage!"));
    EXPECT_GT(ropeFrames, 0);
    EXPECT_EQ(deviceBatches, 0);
    EXPECT_TRUE(pulled);
    EXPECT_FALSE(s.g.sprites.empty());  // the button is there to tap
}

// Kinds as the game numbers them: 0 cars; 1 monster trucks, 2 quads, 11 trailers; 3
// helicopters, 4 planes, 5 boats, 9 motorbikes, 10 bicycles.
TEST(PlayersGuide, OnlyCarsBurstOrLockAndSomeKindsAreNeverCaught) {
    ASSERT_TRUE(Says("What can be caught: helicopters, planes, boats, motorbikes and bicycles never are."));
    ASSERT_TRUE(Says("`BurstTyreOnSnare` and `LockRearWheel` act only on cars: a caught monster truck, quad or "
                     "trailer is towed, but its tyre does not burst and its wheels are not held."));
    struct Case {
        uint32_t kind;
        bool caught, burst, locked;
    } cases[] = {{0, true, true, true},    {1, true, false, false},  {2, true, false, false},
                 {11, true, false, false}, {3, false, false, false}, {4, false, false, false},
                 {5, false, false, false}, {9, false, false, false}, {10, false, false, false}};
    for (const Case& c : cases) {
        Scene s;
        s.DrivePoliceCar(true);
        VehicleSpec spec;
        spec.pos = {0.3f, 4.6f, 0.0f};
        spec.kind = c.kind;
        Vehicle* car = s.g.AddVehicle(spec);
        car->brakePedal = 0.0f;
        s.SetArmed(1.0f);
        s.g.Frame();  // the search
        s.g.Frame();  // the rope's first step
        EXPECT_EQ(s.SuspectVeh(), c.caught ? car : nullptr) << "kind " << c.kind;
        EXPECT_EQ(!s.g.bursts.empty(), c.burst) << "kind " << c.kind;
        EXPECT_EQ(car->brakePedal == 1.0f, c.locked) << "kind " << c.kind;
    }
}

// The 35 % cut of the separating speed is the rope's, not the damping's.
TEST(PlayersGuide, DampingZeroStillTakesAShareOfTheSeparatingSpeed) {
    ASSERT_TRUE(Says("with 0 the rope still takes 35 % of the speed at which they drift apart off the other car "
                     "every frame (whatever this value), while it is longer than `RestLength`"));
    for (float damping : {0.0f, 15.0f, 60.0f}) {
        EXPECT_NEAR(SeparatingSpeedCut(damping, 9.0f), 0.35f, 1e-3f) << "damping " << damping;  // rope 4.7 m
        EXPECT_NEAR(SeparatingSpeedCut(damping, 7.0f), 0.0f, 1e-3f) << "damping " << damping;   // rope 2.7 m
    }
}

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------
// The rope on screen is the mod's own: a rope model, any rope model, or none draws the
// same rope with the same texture. Its log lines say the file was found.
TEST(PlayersGuide, ARopeModelChangesNothingOnScreen) {
    ASSERT_TRUE(Says("the mod reads it and says so in its log, so the log tells you the file was found; the rope "
                     "you see is drawn by the mod itself, with its own texture, whatever this file holds"));
    struct Drawn {
        std::vector<host::ImVertex> vertices;
        std::vector<uint8_t> texture;
        bool loggedRope = false;
    };
    auto draw = [](const std::string* rope) {
        Scene s;
        s.h.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, assets::DeviceGlb());
        if (rope) s.h.PutStorageFile(std::string(kModelFolder) + assets::kRopeFile, *rope);
        s.g.InitGame();
        Vehicle* police = s.DrivePoliceCar(true);
        VehicleSpec spec;
        spec.pos = {0.3f, 9.0f, 0.0f};
        s.SetSnared(police, s.g.AddVehicle(spec), 1);
        s.g.SetTimeStep(0.0f);
        s.g.ClearDrawRecords();
        s.g.Frame();
        Drawn d;
        for (const host::Im3DBatch& b : s.g.batches)
            if (b.rendered && b.vertices.size() == 189) {
                d.vertices = b.vertices;
                if (const host::RasterInfo* r = s.g.Raster(b.raster)) d.texture = r->pixels;
            }
        for (const std::string& line : s.h.LogTexts()) d.loggedRope |= StartsWith(line, "Korvex: rope.glb loaded successfully!");
        return d;
    };
    const std::string shipped = assets::RopeGlb(), other = assets::DeviceGlb();
    const Drawn withRope = draw(&shipped), withOther = draw(&other), without = draw(nullptr);
    ASSERT_FALSE(withRope.vertices.empty());
    ASSERT_FALSE(withRope.texture.empty());
    EXPECT_TRUE(withRope.loggedRope);
    EXPECT_FALSE(without.loggedRope);
    for (const Drawn* d : {&withOther, &without}) {
        ASSERT_EQ(d->vertices.size(), withRope.vertices.size());
        EXPECT_EQ(0, memcmp(d->vertices.data(), withRope.vertices.data(), d->vertices.size() * sizeof(host::ImVertex)));
        EXPECT_EQ(d->texture, withRope.texture);
    }
}

// The button picture is looked for once per game start.
TEST(PlayersGuide, AButtonPictureCopiedInDuringPlayShowsAfterARestart) {
    ASSERT_TRUE(Says("The mod looks for it once, the first time the game draws its screen after starting: a "
                     "picture copied in while you play shows after you restart the game."));
    Host h;
    h.Start();
    h.game.SeatPlayer(h.game.AddVehicle({}));
    h.game.InitGame();
    h.game.Frame();
    h.PutStorageFile(std::string(kModelFolder) + assets::kButtonFile, assets::ButtonPng());
    for (int f = 0; f < 3; ++f) h.game.Frame();
    h.game.ReInitGame();  // a game loaded: still the same start
    h.game.Frame();
    EXPECT_TRUE(h.game.sprites.empty());
    h.Restart();
    h.game.InitGame();
    h.game.ClearDrawRecords();
    h.game.Frame();
    EXPECT_EQ(h.game.sprites.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// The settings file
// ---------------------------------------------------------------------------------------
TEST(PlayersGuide, KeysAreCaseSensitiveAndAnEmptyValueGetsItsDefaultBack) {
    ASSERT_TRUE(Says("Keys are case-sensitive and belong in their own section: `restlength` is not `RestLength`, "
                     "and a key the mod does not know is ignored."));
    ASSERT_TRUE(Says("A key with nothing after its `=` counts as missing: the mod uses the default and writes it back."));
    Host h;
    std::ofstream(aml_host::StoreFilePath("Velmarot.Korvex"))
        << "[Physics]\nrestlength = 9\nSpringStrength =\nSnareRadius = 2\n[UI]\nRestLength = 7\n";
    h.Start();
    EXPECT_EQ(h.Korvex<float>("m_fRestLength"), 4.0f);
    EXPECT_EQ(h.Korvex<float>("m_fSpringStrength"), 65.0f);
    EXPECT_EQ(h.Korvex<float>("m_fSnareRadius"), 2.0f);
    const Keys store = ParseIni(h.StoreText());
    EXPECT_EQ(store.at({"Physics", "SpringStrength"}), "65.000000");
    EXPECT_EQ(store.at({"Physics", "RestLength"}), "4.000000");
}

// Our loader, as AML, writes the whole file at each save: a comment does not survive a start.
TEST(PlayersGuide, TheFileIsWrittenAnewSoCommentsDoNotLast) {
    ASSERT_TRUE(Says("The mod saves through AML, which may write the whole file anew at any start: keep your "
                     "notes elsewhere, not as comments in it."));
    Host h;
    std::ofstream(aml_host::StoreFilePath("Velmarot.Korvex")) << "; my tow settings\n[Physics]\nRestLength = 6\n";
    h.Start();
    EXPECT_EQ(h.Korvex<float>("m_fRestLength"), 6.0f);
    EXPECT_EQ(h.StoreText().find("my tow settings"), std::string::npos);
}

// The package ships the model makers' guide beside this one, and this one names it.
TEST(PlayersGuide, PointsModelMakersToTheGuideThePackageShips) {
    EXPECT_TRUE(Says("How to make a device model is in `PoliceKorvex-modders-guide.md` beside this guide."));
    EXPECT_TRUE(Says("| `PoliceKorvex-modders-guide.md` | the top of the storage |"));
    EXPECT_EQ(Guide().find("README"), std::string::npos);
    EXPECT_EQ(Guide().find("`modders.md`"), std::string::npos);
}
