// Models from shared storage are untrusted: broken files give the load failure lines with
// cgltf's result codes (assets/gltf_result.h), and the game runs on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

const std::string kParseFailed = "Korvex: Failed to parse GLB file! Result=";
const std::string kBuffersFailed = "Korvex: Failed to load GLB buffers! Result=";

nlohmann::json GoodDoc(std::string* bin) {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    p.indices = {0, 1, 2};
    b.AddNode("body", b.AddMesh("cube", {p}));
    *bin = b.Bin();
    return b.Json();
}

std::string GoodGlb() {
    std::string bin;
    const nlohmann::json doc = GoodDoc(&bin);
    return fixture::PackGlb(doc, bin);
}

void Put32(std::string& s, size_t at, uint32_t v) { memcpy(&s[at], &v, 4); }
uint32_t JsonChunkLength(const std::string& glb) {
    uint32_t n;
    memcpy(&n, &glb[12], 4);
    return n;
}

using File = std::function<std::string()>;

// The file as written.
File Bytes(std::string bytes) {
    return [bytes] { return bytes; };
}
// The good model with its document changed.
File Doc(void (*edit)(nlohmann::json& doc)) {
    return [edit] {
        std::string bin;
        nlohmann::json doc = GoodDoc(&bin);
        edit(doc);
        return fixture::PackGlb(doc, bin);
    };
}
// The good model's GLB bytes changed.
File Glb(void (*edit)(std::string& glb)) {
    return [edit] {
        std::string glb = GoodGlb();
        edit(glb);
        return glb;
    };
}
// The good model's JSON text with "extras" added to its top level.
File Extras(std::string (*extras)()) {
    return [extras] {
        std::string bin;
        std::string text = GoodDoc(&bin).dump();
        text.pop_back();
        return fixture::PackGlbText(text + ",\"extras\":" + extras() + "}", bin);
    };
}
// The good document, its one buffer given by this uri (the binary data not in the file).
File BufferUri(std::string uri) {
    return [uri] {
        std::string bin;
        nlohmann::json doc = GoodDoc(&bin);
        doc["buffers"][0]["uri"] = uri;
        return fixture::PackGltf(doc);
    };
}

// Which of the two failure lines a file gives, and cgltf's code in it.
enum class Stage { Parse, Buffers };

struct BadCase {
    const char* what;
    File make;
    Stage stage;
    int code;
};

std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.what; }

constexpr Stage P = Stage::Parse;
constexpr Stage B = Stage::Buffers;

// Every file fails the same way as the device model and as rope.glb.
const BadCase kBadCases[] = {
    // Too short to hold anything, whatever the kind of file.
    {"empty file", Bytes(""), P, 1},
    {"JSON text shorter than a GLB header", Bytes("{\"nodes\":0}"), P, 1},
    {"GLB header only", Glb([](std::string& g) { g.resize(12); }), P, 1},
    {"GLB truncated in its JSON", Glb([](std::string& g) { g.resize(40); }), P, 1},
    {"GLB JSON chunk longer than the file", Glb([](std::string& g) { Put32(g, 12, 0x7FFFFFF0u); }), P, 1},
    {"GLB BIN chunk longer than the file",
     Glb([](std::string& g) { Put32(g, 20 + JsonChunkLength(g), 0xFFFFFFFFu); }), P, 1},
    {"GLB cut inside its BIN chunk", Glb([](std::string& g) { g.resize(g.size() - 8); }), P, 1},
    // The container's kind and version.
    {"GLB version 1", Glb([](std::string& g) { Put32(g, 4, 1); }), P, 9},
    {"GLB version 3", Glb([](std::string& g) { Put32(g, 4, 3); }), P, 2},
    {"GLB first chunk not JSON", Glb([](std::string& g) { Put32(g, 16, 0x4E4F534Bu); }), P, 2},
    {"GLB second chunk not BIN",
     Glb([](std::string& g) { Put32(g, 24 + JsonChunkLength(g), 0x12345678u); }), P, 2},
    // JSON, then glTF.
    {"not json", Bytes("hello, this is not a model"), P, 3},
    {"bad json", Bytes("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [ {"), P, 3},
    {"GLB JSON chunk that is not JSON",
     Bytes(fixture::PackGlbText("{\"asset\": {\"version\": \"2.0\"},, }", "")), P, 3},
    {"json array", Bytes("[1, 2, 3, 4, 5, 6]"), P, 4},
    {"GLB JSON chunk holding a string", Bytes(fixture::PackGlbText("\"a glTF file, honest\"", "")), P, 4},
    {"accessor of an unknown type", Doc([](nlohmann::json& d) { d["accessors"][0]["type"] = "VEC5"; }), P, 4},
    {"attribute that is not an index",
     Doc([](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = "zero"; }), P, 4},
    {"node is its own child",
     Doc([](nlohmann::json& d) {
         d["nodes"][0]["children"] = {0};
         d["scene"] = 0;
         d["scenes"] = {{{"nodes", {0}}}};
     }),
     P, 4},
    {"two nodes in a loop",
     Doc([](nlohmann::json& d) {
         d["nodes"][0]["children"] = {1};
         d["nodes"].push_back({{"children", {0}}});
     }),
     P, 4},
    // An index past its array fails the whole parse.
    {"accessor index out of range",
     Doc([](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 40; }), P, 4},
    {"mesh index out of range", Doc([](nlohmann::json& d) { d["nodes"][0]["mesh"] = 5; }), P, 4},
    {"node child out of range", Doc([](nlohmann::json& d) { d["nodes"][0]["children"] = {7}; }), P, 4},
    {"scene node out of range", Doc([](nlohmann::json& d) { d["scenes"] = {{{"nodes", {3}}}}; }), P, 4},
    {"accessor's view out of range", Doc([](nlohmann::json& d) { d["accessors"][0]["bufferView"] = 99; }), P, 4},
    {"view's buffer out of range", Doc([](nlohmann::json& d) { d["bufferViews"][0]["buffer"] = 2; }), P, 4},
    // Our own limits.
    {"nesting a thousand deep", Extras([] { return std::string(1000, '[') + std::string(1000, ']'); }), P, 4},
    {"nesting 65 deep, one past the limit",  // the top-level object is the first level
     Extras([] { return std::string(64, '[') + std::string(64, ']'); }), P, 4},
    {"more than a million values",
     Extras([] {
         std::string values = "[";
         for (int i = 0; i < (1 << 20); ++i) values += "0,";
         return values + "0]";
     }),
     P, 4},
    // Buffers.
    {"buffer longer than the BIN chunk",  // past the chunk's padding too
     Doc([](nlohmann::json& d) { d["buffers"][0]["byteLength"] = d["buffers"][0]["byteLength"].get<int>() + 16; }),
     B, 1},
    {"buffer file missing", BufferUri("korvex.bin"), B, 6},
    {"buffer file shorter than the buffer", BufferUri("sub/short.bin"), B, 7},
    {"data URI too short", BufferUri("data:application/octet-stream;base64,AAAA"), B, 7},
    {"data URI with foreign characters",
     BufferUri("data:application/octet-stream;base64," + std::string(200, '*')), B, 7},
    {"data URI not base64", BufferUri("data:application/octet-stream,hello"), B, 2},
    {"buffer by URL", BufferUri("http://example.invalid/korvex.bin"), B, 2},
    {"buffer by URL also found below the folder", BufferUri("file://inside.bin"), B, 2},
    // Our own refusals: a path that leaves the model's folder.
    {"buffer file outside the folder", BufferUri("../outside.bin"), B, 4},
    {"buffer file climbing with escapes", BufferUri("sub/%2e%2e/%2E%2E/outside.bin"), B, 4},
    {"buffer file by absolute path",
     BufferUri("/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/outside.bin"), B, 4},
    {"buffer file by an absolute path also found below the folder", BufferUri("/sub/inside.bin"), B, 4},
};

// The device model (korvex.glb) or the rope model (rope.glb, beside a good device model).
enum class Role { Device, Rope };

std::string FailureLine(Role role, Stage stage, int code) {
    const char* head = role == Role::Device
                           ? (stage == P ? "Korvex: Failed to parse GLB file! Result="
                                         : "Korvex: Failed to load GLB buffers! Result=")
                           : (stage == P ? "Korvex: Failed to parse rope.glb! Result="
                                         : "Korvex: Failed to load rope.glb buffers! Result=");
    return head + std::to_string(code);
}

class BadModels : public ::testing::TestWithParam<std::tuple<BadCase, Role>> {};

}  // namespace

TEST_P(BadModels, LogTheFailureWithItsCodeAndLeaveTheModelUnloaded) {
    const BadCase& c = std::get<0>(GetParam());
    const Role role = std::get<1>(GetParam());
    const std::string line = FailureLine(role, c.stage, c.code);
    Host h;
    // A file that exists just outside the model's folder must never be read as a buffer;
    // the folder "sub" exists, so a path climbing through it would reach that file.
    std::string bin;
    GoodDoc(&bin);
    h.PutStorageFile("/storage/emulated/0/Android/data/com.rockstargames.gtasa/outside.bin", bin);
    h.PutStorageFile(KORVEX_FILES "/outside.bin", bin);
    h.PutStorageFile(KORVEX_FILES "/sub/inside.bin", bin);
    h.PutStorageFile(KORVEX_FILES "/sub/short.bin", bin.substr(0, bin.size() - 1));
    h.PutStorageFile(KORVEX_FILES "/file:/inside.bin", bin);  // what "file://inside.bin" would name
    if (role == Role::Rope) {
        h.PutStorageFile(KORVEX_FILES "/rope.glb", c.make());
        StartWithModel(h, GoodGlb());
        EXPECT_TRUE(h.Logged(line)) << (h.LogTexts().empty() ? "" : h.LogTexts().back());
        EXPECT_EQ(log_host::Lines().back().prio, 6);
        EXPECT_EQ(log_host::Lines().back().text, line);
        EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
        EXPECT_FALSE(h.Var<bool>("g_bRopeLoaded"));
        EXPECT_EQ(h.Var<void*>("g_pRopeGltf"), nullptr);
        return;
    }
    StartWithModel(h, c.make());
    EXPECT_TRUE(h.Logged(line)) << (h.LogTexts().empty() ? "" : h.LogTexts().back());
    EXPECT_EQ(log_host::Lines().back().prio, 6);
    EXPECT_EQ(log_host::Lines().back().text, line);
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
    EXPECT_TRUE(Meshes(h).empty());
    EXPECT_EQ(h.Var<void*>("g_pBumperGltf"), nullptr);
    // The game goes on; later searches find the same file and neither read nor log it.
    h.game.SetTimeMs(5000);
    h.game.Frame();
    EXPECT_EQ(h.CountLogged(line), 1);
    EXPECT_EQ(h.CountLogged("Korvex: Loading 3D model from '" KORVEX_FILES "/korvex.glb'..."), 1);
}

INSTANTIATE_TEST_SUITE_P(Assets, BadModels,
                         ::testing::Combine(::testing::ValuesIn(kBadCases),
                                            ::testing::Values(Role::Device, Role::Rope)),
                         [](const ::testing::TestParamInfo<BadModels::ParamType>& info) {
                             std::string name = std::get<1>(info.param) == Role::Device ? "Device_" : "Rope_";
                             for (const char* c = std::get<0>(info.param).what; *c; ++c)
                                 name += isalnum(uint8_t(*c)) ? *c : '_';
                             return name;
                         });

// cgltf asks for no "asset" object: a document without one is read like any other.
TEST(BadModel, JsonWithoutAnAssetObjectLoads) {
    std::string bin;
    nlohmann::json doc = GoodDoc(&bin);
    doc.erase("asset");
    doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + fixture::Base64(bin);
    const std::string text = doc.dump();
    ASSERT_EQ(text.find("\"asset\""), std::string::npos);
    for (Role role : {Role::Device, Role::Rope}) {
        SCOPED_TRACE(role == Role::Device ? "device" : "rope");
        Host h;
        if (role == Role::Rope) h.PutStorageFile(KORVEX_FILES "/rope.glb", text);
        StartWithModel(h, role == Role::Device ? text : GoodGlb());
        EXPECT_TRUE(h.Logged(LoadedLine(1)));
        if (role == Role::Rope) {
            EXPECT_TRUE(h.Logged("Korvex: rope.glb loaded successfully! Meshes=1, hasTexture=0"));
        }
    }
}

// Nesting up to the limit and base64 payloads of exactly the characters their bytes need
// (no padding) are sound: the checks above must not refuse them.
TEST(BadModel, ModelsJustInsideTheLimitsLoad) {
    Host h;
    StartWithModel(h, Extras([] { return std::string(63, '[') + std::string(63, ']'); })());  // 64 deep
    EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
    // Padded out to 3n, 3n + 1 and 3n + 2 bytes, short payloads and ones long enough to be
    // read straight from the file.
    for (size_t extra : {0u, 1u, 2u, 300u, 301u, 302u}) {
        SCOPED_TRACE(extra);
        std::string bin;
        nlohmann::json doc = GoodDoc(&bin);
        bin.append(extra + (3 - bin.size() % 3) % 3, '\0');
        doc["buffers"][0]["byteLength"] = bin.size();
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        for (size_t i = 0; i < bin.size(); i += 3) {
            uint32_t bits = uint8_t(bin[i]) << 16;
            if (i + 1 < bin.size()) bits |= uint8_t(bin[i + 1]) << 8;
            if (i + 2 < bin.size()) bits |= uint8_t(bin[i + 2]);
            const size_t chars = std::min<size_t>(4, (bin.size() - i) * 4 / 3 + ((bin.size() - i) % 3 != 0));
            for (size_t c = 0; c < chars; ++c) text += kAlphabet[(bits >> (18 - 6 * c)) & 63];
        }
        ASSERT_EQ(text.size(), (bin.size() * 8 + 5) / 6);
        doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + text;
        Host each;
        StartWithModel(each, fixture::PackGltf(doc));
        EXPECT_TRUE(each.Korvex<bool>("m_bModelLoaded"));
    }
}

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

// Over our size limit: a refusal of ours, so invalid glTF.
TEST(BadModel, ReadableButTooLargeFileIsRefused) {
    Host h;
    // A sparse file: large on disk in name only.
    h.PutStorageFile(kModelPaths[3], "");
    const std::string path = h.StorageRoot() + std::string(kModelPaths[3]).substr(strlen("/storage/emulated/0"));
    ASSERT_EQ(truncate(path.c_str(), off_t(65u << 20)), 0);
    h.Start();
    h.game.InitGame();
    EXPECT_TRUE(h.Logged(kParseFailed + "4"));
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
