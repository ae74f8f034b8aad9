// A missing or broken device model costs the game little: between game start and a reset
// the four paths are searched at most once a second of game time, a file that failed is
// not read again while it stays the same, and each failure is logged once. A file copied
// in (or mended) while the game runs is drawn within a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

const std::string kNotFound = "Korvex: korvex.glb not found in storage!";
const std::string kParseFailed3 = "Korvex: Failed to parse GLB file! Result=3";
const std::string kBuffersFailed1 = "Korvex: Failed to load GLB buffers! Result=1";
constexpr uint32_t kFrameMs = 16;  // about 1/60 s
constexpr int kVehicles = 20;

std::string LoadingLine(int path) {
    return std::string("Korvex: Loading 3D model from '") + kModelPaths[path] + "'...";
}

int OpensOf(const std::string& androidPath) {
    const auto& opens = host::StorageOpens();
    return int(std::count(opens.begin(), opens.end(), androidPath));
}

std::string GoodGlb(const std::string& node = "body") {
    fixture::Primitive p = Triangle();
    p.indices = {0, 1, 2};
    return SingleMeshModel(p, node);
}
// As long as GoodGlb, but its container stops in the middle of its JSON.
std::string UnparseableGlb() {
    std::string s = GoodGlb();
    s[20] = '!';
    return s;
}
// The binary chunk 16 bytes shorter than the buffer it holds.
std::string ShortBufferGlb() {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    p.indices = {0, 1, 2};
    b.AddNode("body", b.AddMesh("cube", {p}));
    return fixture::PackGlb(b.Json(), b.Bin().substr(0, b.Bin().size() - 16));
}
// Lines only: read, but no mesh to draw.
std::string NoMeshGlb() {
    fixture::Primitive p = Triangle();
    p.mode = 1;
    return SingleMeshModel(p);
}

// The player's car among twenty, every one drawn each frame.
struct Street {
    Host h;
    host::Game& game = h.game;
    host::Vehicle* car = nullptr;

    Street() {
        game.SetFrameMs(kFrameMs);
        for (int i = 0; i < kVehicles; ++i) {
            host::VehicleSpec spec;
            spec.pos = {20.0f * float(i), 0, 0};
            host::Vehicle* v = game.AddVehicle(spec);
            if (!car) car = v;
        }
        game.SeatPlayer(car);
    }
    void Start() {
        h.Start();
        game.InitGame();
    }
    // Frames for `ms` of game time.
    void Play(uint32_t ms) {
        const uint32_t end = game.TimeMs() + ms;
        while (game.TimeMs() < end) game.Frame();
    }
    // Frames until the device is drawn, at most `ms` of game time; the game time that took.
    uint32_t PlayUntilDrawn(uint32_t ms) {
        const uint32_t start = game.TimeMs();
        game.ClearDrawRecords();
        while (game.TimeMs() - start < ms) {
            game.Frame();
            if (!game.batches.empty()) return game.TimeMs() - start;
        }
        return ~0u;
    }
};

}  // namespace

TEST(ModelSearch, MissingFileCostsFourProbesASecondAndOneLine) {
    Street s;
    s.Start();
    s.Play(10000);

    EXPECT_EQ(s.h.CountLogged(kNotFound), 1);
    // One search at game start and one a second after: four probes each, in the search
    // order (beside them only the button image's one search).
    std::vector<std::string> model;
    for (const std::string& path : host::StorageOpens())
        if (path.find("korvex.glb") != std::string::npos) model.push_back(path);
    EXPECT_GE(model.size(), 4u * 10);
    EXPECT_LE(model.size(), 4u * 11);
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(model[i], kModelPaths[i % 4]) << i;
    EXPECT_LE(host::StorageOpens().size(), 5u * 11);
    EXPECT_TRUE(s.game.batches.empty());
}

TEST(ModelSearch, FileCopiedInWhileThePlayerDrivesIsDrawnWithinASecond) {
    Street s;
    s.Start();
    s.Play(10000);
    s.h.PutStorageFile(kModelPaths[3], GoodGlb());
    const uint32_t took = s.PlayUntilDrawn(3000);
    EXPECT_LE(took, 1000u + kFrameMs);
    EXPECT_TRUE(s.h.Korvex<bool>("m_bModelLoaded"));
    // From then on storage is left alone.
    host::ClearStorageOpens();
    s.Play(3000);
    EXPECT_TRUE(host::StorageOpens().empty());
    EXPECT_EQ(s.h.CountLogged(kNotFound), 1);
}

TEST(ModelSearch, VehicleRendersAloneSearchOnceASecond) {
    Host h;
    h.Start();  // no game start yet: the first caller searches
    host::Vehicle* car = h.game.AddVehicle({});
    h.game.SeatPlayer(car);
    host::ClearStorageOpens();
    h.game.RenderVehicle(car);
    h.game.RenderVehicle(car);
    EXPECT_EQ(host::StorageOpens().size(), 4u);
    h.game.SetTimeMs(999);
    h.game.RenderVehicle(car);
    EXPECT_EQ(host::StorageOpens().size(), 4u);
    h.game.SetTimeMs(1000);
    h.game.RenderVehicle(car);
    EXPECT_EQ(host::StorageOpens().size(), 8u);
    EXPECT_EQ(h.CountLogged(kNotFound), 1);
    EXPECT_TRUE(h.game.batches.empty());

    h.PutStorageFile(kModelPaths[0], GoodGlb());
    h.game.SetTimeMs(2000);
    h.game.RenderVehicle(car);
    EXPECT_FALSE(h.game.batches.empty());
}

struct BrokenCase {
    const char* what;
    std::string (*make)();
    std::string line;  // logged once
};
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) { return os << c.what; }

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, LeftAloneIsReadOnceInTenSeconds) {
    Street s;
    s.h.PutStorageFile(kModelPaths[3], GetParam().make());
    s.Start();
    s.Play(10000);

    EXPECT_EQ(s.h.CountLogged(GetParam().line), 1);
    EXPECT_EQ(s.h.CountLogged(LoadingLine(3)), 1);
    EXPECT_FALSE(s.h.Korvex<bool>("m_bModelLoaded"));
    // Every search probes the four paths; only the first reads the file.
    const int searches = OpensOf(kModelPaths[0]);
    EXPECT_GE(searches, 10);
    EXPECT_LE(searches, 11);
    EXPECT_EQ(OpensOf(kModelPaths[3]), searches + 1);
    EXPECT_LE(host::StorageOpens().size(), 5u * 11);
}

TEST_P(BrokenFile, MendedIsDrawnWithinASecond) {
    struct Mend {
        const char* what;
        int path;
        bool sameSize;  // the mended copy as long as the broken one, only its time differs
    } mends[] = {{"new copy", 3, false}, {"same size, newer", 3, true}, {"earlier path", 1, false}};
    for (const Mend& m : mends) {
        SCOPED_TRACE(m.what);
        Street s;
        const std::string broken = GetParam().make();
        s.h.PutStorageFile(kModelPaths[3], broken);
        s.h.SetStorageFileTime(kModelPaths[3], 1700000000);
        s.Start();
        s.Play(3000);

        std::string good = GoodGlb();
        if (m.sameSize) {
            if (good.size() != broken.size()) continue;  // only where the sizes agree
            s.h.PutStorageFile(kModelPaths[m.path], good);
            s.h.SetStorageFileTime(kModelPaths[m.path], 1700000001);
        } else {
            s.h.PutStorageFile(kModelPaths[m.path], GoodGlb("a longer name than before"));
        }
        EXPECT_LE(s.PlayUntilDrawn(3000), 1000u + kFrameMs);
        EXPECT_TRUE(s.h.Logged(LoadingLine(m.path)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ModelSearch, BrokenFile,
    ::testing::Values(BrokenCase{"unparseable", UnparseableGlb, kParseFailed3},
                      BrokenCase{"binary chunk short", ShortBufferGlb, kBuffersFailed1},
                      BrokenCase{"no meshes", NoMeshGlb, LoadedLine(0)}));

TEST(ModelSearch, EachNewFailureIsLoggedOnceAndARepeatNever) {
    Street s;
    s.Start();
    struct Step {
        const char* what;
        std::function<void(Host&)> change;
        std::vector<std::pair<std::string, int>> counts;  // lines so far
    } steps[] = {
        {"missing", [](Host&) {}, {{kNotFound, 1}}},
        {"unparseable copy", [](Host& h) { h.PutStorageFile(kModelPaths[2], UnparseableGlb()); },
         {{kNotFound, 1}, {kParseFailed3, 1}}},
        {"a different unparseable file",
         [](Host& h) { h.PutStorageFile(kModelPaths[2], UnparseableGlb() + "  "); },
         {{kParseFailed3, 2}}},
        {"a short buffer", [](Host& h) { h.PutStorageFile(kModelPaths[2], ShortBufferGlb()); },
         {{kParseFailed3, 2}, {kBuffersFailed1, 1}}},
        {"removed", [](Host& h) { h.RemoveStorageFile(kModelPaths[2]); },
         {{kNotFound, 2}, {kBuffersFailed1, 1}}},
        {"the short buffer again, dated", [](Host& h) {
             h.PutStorageFile(kModelPaths[2], ShortBufferGlb());
             h.SetStorageFileTime(kModelPaths[2], 1700000000);
         },
         {{kBuffersFailed1, 2}, {LoadingLine(2), 4}}},
        {"removed again", [](Host& h) { h.RemoveStorageFile(kModelPaths[2]); }, {{kNotFound, 3}}},
        // Back as it was: its failure is the news, but the file is not read again.
        {"put back as it was", [](Host& h) {
             h.PutStorageFile(kModelPaths[2], ShortBufferGlb());
             h.SetStorageFileTime(kModelPaths[2], 1700000000);
         },
         {{kBuffersFailed1, 3}, {LoadingLine(2), 4}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(s.h);
        s.Play(5000);  // several searches
        for (const auto& [line, n] : step.counts) EXPECT_EQ(s.h.CountLogged(line), n) << line;
    }
}

TEST(ModelSearch, NewGameSearchesAtOnce) {
    struct Case {
        const char* what;
        void (*newGame)(host::Game&);
        int notFoundLines;  // after the new game's first frame, the file still missing
    } cases[] = {
        {"clock set back", [](host::Game& g) { g.SetTimeMs(0); }, 1},
        {"reload", [](host::Game& g) { g.ReInitGame(); }, 2},
        {"restart", [](host::Game& g) { g.RestartGame(); }, 2},
        {"game start", [](host::Game& g) { g.InitGame(); }, 1},
    };
    for (const Case& c : cases) {
        for (bool copied : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (copied ? ", file copied" : ", still missing"));
            Street s;
            s.Start();
            s.Play(5500);  // the last search some 500 ms ago
            if (copied) s.h.PutStorageFile(kModelPaths[3], GoodGlb());
            host::ClearStorageOpens();
            c.newGame(s.game);
            s.game.ClearDrawRecords();
            s.game.Frame();
            EXPECT_GE(host::StorageOpens().size(), 4u);
            if (copied) {
                EXPECT_TRUE(s.h.Korvex<bool>("m_bModelLoaded"));
                EXPECT_FALSE(s.game.batches.empty());
            } else {
                // A reset logs its failure again; the clock alone does not.
                EXPECT_EQ(s.h.CountLogged(kNotFound), c.notFoundLines);
            }
        }
    }
}

TEST(ModelSearch, ResetLogsABrokenFileAgainWithoutReadingIt) {
    Street s;
    s.h.PutStorageFile(kModelPaths[3], ShortBufferGlb());
    s.Start();
    s.Play(2000);
    s.game.RestartGame();
    s.Play(2000);
    EXPECT_EQ(s.h.CountLogged(kBuffersFailed1), 2);
    EXPECT_EQ(s.h.CountLogged(LoadingLine(3)), 1);
}
