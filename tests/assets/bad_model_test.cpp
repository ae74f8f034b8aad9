// Models from shared storage are untrusted: broken files give the load failure lines with
// our result codes (2 unreadable, 3 not glTF, 4 bad buffer), and the game runs on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

const std::string kParseFailed = "Korvex: Failed to parse GLB file! Result=";
const std::string kBuffersFailed = "Korvex: Failed to load GLB buffers! Result=";

std::string GoodGlb() {
    fixture::Primitive p = Triangle();
    p.indices = {0, 1, 2};
    return SingleMeshModel(p);
}

void Put32(std::string& s, size_t at, uint32_t v) { memcpy(&s[at], &v, 4); }

struct BadCase {
    const char* what;
    std::string (*make)();
    std::string line;  // the one failure line expected
};

std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.what; }

nlohmann::json GoodDoc(std::string* bin) {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    p.indices = {0, 1, 2};
    b.AddNode("body", b.AddMesh("cube", {p}));
    *bin = b.Bin();
    return b.Json();
}

// A document whose one buffer has the given uri (the binary data is not in the file).
std::string WithBufferUri(const std::string& uri) {
    std::string bin;
    nlohmann::json doc = GoodDoc(&bin);
    doc["buffers"][0]["uri"] = uri;
    return fixture::PackGltf(doc);
}

const BadCase kBadCases[] = {
    {"empty file", [] { return std::string(); }, kParseFailed + "3"},
    {"not json", [] { return std::string("hello, this is not a model"); }, kParseFailed + "3"},
    {"bad json", [] { return std::string("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [ {"); },
     kParseFailed + "3"},
    {"json array", [] { return std::string("[1, 2, 3]"); }, kParseFailed + "3"},
    {"accessor of an unknown type",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["accessors"][0]["type"] = "VEC5";
         return fixture::PackGlb(doc, bin);
     },
     kParseFailed + "3"},
    {"attribute that is not an index",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = "zero";
         return fixture::PackGlb(doc, bin);
     },
     kParseFailed + "3"},
    {"GLB header only", [] { return GoodGlb().substr(0, 12); }, kParseFailed + "3"},
    {"GLB truncated in its JSON", [] { return GoodGlb().substr(0, 40); }, kParseFailed + "3"},
    {"GLB version 1",
     [] {
         std::string s = GoodGlb();
         Put32(s, 4, 1);
         return s;
     },
     kParseFailed + "3"},
    {"GLB JSON chunk longer than the file",
     [] {
         std::string s = GoodGlb();
         Put32(s, 12, 0x7FFFFFF0u);
         return s;
     },
     kParseFailed + "3"},
    {"GLB BIN chunk longer than the file",
     [] {
         std::string s = GoodGlb();
         uint32_t jsonLen;
         memcpy(&jsonLen, &s[12], 4);
         Put32(s, 20 + jsonLen, 0xFFFFFFFFu);
         return s;
     },
     kParseFailed + "3"},
    {"GLB cut inside its BIN chunk", [] { std::string s = GoodGlb(); return s.substr(0, s.size() - 8); },
     kParseFailed + "3"},
    {"GLB second chunk not BIN",
     [] {
         std::string s = GoodGlb();
         uint32_t jsonLen;
         memcpy(&jsonLen, &s[12], 4);
         Put32(s, 24 + jsonLen, 0x12345678u);
         return s;
     },
     kParseFailed + "3"},
    {"node is its own child",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["nodes"][0]["children"] = {0};
         doc["scene"] = 0;
         doc["scenes"] = {{{"nodes", {0}}}};
         return fixture::PackGlb(doc, bin);
     },
     kParseFailed + "3"},
    {"two nodes in a loop",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["nodes"][0]["children"] = {1};
         doc["nodes"].push_back({{"children", {0}}});
         return fixture::PackGlb(doc, bin);
     },
     kParseFailed + "3"},
    {"mesh index out of range",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["nodes"][0]["mesh"] = 5;
         return fixture::PackGlb(doc, bin);
     },
     kParseFailed + "3"},
    {"accessor's view out of range",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["accessors"][0]["bufferView"] = 99;
         return fixture::PackGlb(doc, bin);
     },
     kParseFailed + "3"},
    {"nesting a thousand deep",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         std::string text = doc.dump();
         text.pop_back();
         text += ",\"extras\":" + std::string(1000, '[') + std::string(1000, ']') + "}";
         return fixture::PackGlbText(text, bin);
     },
     kParseFailed + "3"},
    {"more than a million values",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         std::string text = doc.dump();
         text.pop_back();
         std::string values;
         for (int i = 0; i < (1 << 20); ++i) values += "0,";
         text += ",\"extras\":[" + values + "0]}";
         return fixture::PackGlbText(text, bin);
     },
     kParseFailed + "3"},
    {"buffer longer than the BIN chunk",
     [] {
         std::string bin;
         nlohmann::json doc = GoodDoc(&bin);
         doc["buffers"][0]["byteLength"] = bin.size() + 16;  // past the chunk's padding too
         return fixture::PackGlb(doc, bin);
     },
     kBuffersFailed + "4"},
    {"buffer file missing", [] { return WithBufferUri("korvex.bin"); }, kBuffersFailed + "4"},
    {"buffer file outside the folder", [] { return WithBufferUri("../outside.bin"); },
     kBuffersFailed + "4"},
    {"buffer file climbing with escapes", [] { return WithBufferUri("sub/%2e%2e/%2E%2E/outside.bin"); },
     kBuffersFailed + "4"},
    {"buffer file by absolute path",
     [] { return WithBufferUri("/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/outside.bin"); },
     kBuffersFailed + "4"},
    {"buffer by URL", [] { return WithBufferUri("http://example.invalid/korvex.bin"); }, kBuffersFailed + "4"},
    {"data URI too short", [] { return WithBufferUri("data:application/octet-stream;base64,AAAA"); },
     kBuffersFailed + "4"},
    {"data URI not base64", [] { return WithBufferUri("data:application/octet-stream,hello"); },
     kBuffersFailed + "4"},
    {"data URI with foreign characters",
     [] { return WithBufferUri("data:application/octet-stream;base64," + std::string(200, '*')); },
     kBuffersFailed + "4"},
};

class BadModels : public ::testing::TestWithParam<BadCase> {};

}  // namespace

TEST_P(BadModels, LogTheFailureAndLeaveTheModelUnloaded) {
    Host h;
    // A file that exists just outside the model's folder must never be read as a buffer.
    std::string bin;
    GoodDoc(&bin);
    h.PutStorageFile("/storage/emulated/0/Android/data/com.rockstargames.gtasa/outside.bin", bin);
    h.PutStorageFile(KORVEX_FILES "/outside.bin", bin);
    StartWithModel(h, GetParam().make());
    EXPECT_TRUE(h.Logged(GetParam().line)) << (h.LogTexts().empty() ? "" : h.LogTexts().back());
    EXPECT_EQ(log_host::Lines().back().prio, 6);
    EXPECT_EQ(log_host::Lines().back().text, GetParam().line);
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
    EXPECT_TRUE(Meshes(h).empty());
    EXPECT_EQ(h.Var<void*>("g_pBumperGltf"), nullptr);
    // The game goes on; later searches find the same file and neither read nor log it.
    h.game.SetTimeMs(5000);
    h.game.Frame();
    EXPECT_EQ(h.CountLogged(GetParam().line), 1);
    EXPECT_EQ(h.CountLogged("Korvex: Loading 3D model from '" KORVEX_FILES "/korvex.glb'..."), 1);
}

INSTANTIATE_TEST_SUITE_P(Assets, BadModels, ::testing::ValuesIn(kBadCases));

TEST(BadModel, AccessorRunningPastItsViewReadsDefaults) {
    std::string bin;
    nlohmann::json doc = GoodDoc(&bin);
    // POSITION claims 5 elements over a view of 3; vertices 3 and 4 keep the defaults.
    doc["accessors"][0]["count"] = 5;
    doc["meshes"][0]["primitives"][0].erase("indices");
    // A view that itself runs past its buffer yields nothing at all.
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 4}, {"byteLength", 1u << 30}});
    doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                {"componentType", fixture::kFloat}, {"type", "VEC3"}, {"count", 5}});
    doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = doc["accessors"].size() - 1;
    Host h;
    StartWithModel(h, fixture::PackGlb(doc, bin));
    ASSERT_EQ(Meshes(h).size(), 1u);
    const GlbMesh& m = Meshes(h)[0];
    ASSERT_EQ(m.restVertices.size(), 5u);
    EXPECT_EQ(m.restVertices[2].y, 1.0f);
    EXPECT_EQ(m.restVertices[4].x, 0.0f);
    EXPECT_EQ(m.restVertices[0].ny, 1.0f);  // the NORMAL default: its view is out of range
    EXPECT_EQ(m.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
}

TEST(BadModel, IndicesReadingPastTheirViewGiveZero) {
    std::string bin;
    nlohmann::json doc = GoodDoc(&bin);
    const int indexAccessor = doc["meshes"][0]["primitives"][0]["indices"];
    doc["accessors"][size_t(indexAccessor)]["count"] = 6;  // 3 real, 3 past the view
    Host h;
    StartWithModel(h, fixture::PackGlb(doc, bin));
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_EQ(Meshes(h)[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 0, 0}));
}

TEST(BadModel, HugeCountsWithoutDataAreRefusedNotAllocated) {
    fixture::GltfBuilder b;
    fixture::Primitive p;
    p.extraAttributes["POSITION"] = b.AddAccessorWithoutView(fixture::kFloat, "VEC3", 400000000);
    fixture::Primitive small = Triangle();
    b.AddNode("body", b.AddMesh("cube", {p, small}));
    Host h;
    StartWithModel(h, b.Glb());
    EXPECT_TRUE(h.Logged(LoadedLine(1)));
    EXPECT_EQ(Meshes(h)[0].vertices.size(), 3u);
}

TEST(BadModel, ReadableButTooLargeFileIsUnreadable) {
    Host h;
    // A sparse file: large on disk in name only.
    h.PutStorageFile(kModelPaths[3], "");
    const std::string path = h.StorageRoot() + std::string(kModelPaths[3]).substr(strlen("/storage/emulated/0"));
    ASSERT_EQ(truncate(path.c_str(), off_t(65u << 20)), 0);
    h.Start();
    h.game.InitGame();
    EXPECT_TRUE(h.Logged(kParseFailed + "2"));
}

TEST(BadModel, BuffersTogetherPastTheFileLimitAreRefused) {
    // Two buffers naming one 40 MiB file: each alone would fit, together they are 80 MiB.
    std::string bin;
    nlohmann::json doc = GoodDoc(&bin);
    const uint64_t big = 40u << 20;
    doc["buffers"] = {{{"uri", "big.bin"}, {"byteLength", big}}, {{"uri", "big.bin"}, {"byteLength", big}}};
    Host h;
    h.PutStorageFile(KORVEX_FILES "/big.bin", bin);
    const std::string path = h.StorageRoot() + std::string(KORVEX_FILES "/big.bin").substr(strlen("/storage/emulated/0"));
    ASSERT_EQ(truncate(path.c_str(), off_t(big)), 0);
    StartWithModel(h, fixture::PackGltf(doc));
    EXPECT_TRUE(h.Logged(kBuffersFailed + "4"));
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
}
