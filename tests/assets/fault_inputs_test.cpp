// Every input kept in the fuzz corpus under the name of a fault it once found (and a few
// sound files named as such), through the real library: each image as the button's image file and as a model's texture, each model
// as the device model. The game goes on, and each is decoded or refused as its fix says.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

struct Expected {
    bool asFile;     // decodes as an image file (the button)
    bool asTexture;  // decodes as a model's texture (PNG or JPEG only)
};

// What each fault input gives once fixed; an input found later and not listed here is
// only required to leave the game running. The "sound-" files are sound JPEGs of the kinds
// the table checks must let through (progressive, restart markers, 16-bit tables).
const std::map<std::string, Expected> kExpected = {
    {"sound-jpeg-progressive", {true, true}},
    {"sound-jpeg-progressive-grey", {true, true}},
    {"sound-jpeg-progressive-restarts", {true, true}},
    {"sound-jpeg-16-bit-quantisation-tables", {true, true}},
    {"crash-jpeg-undefined-huffman-table", {false, false}},
    {"crash-jpeg-no-huffman-tables", {false, false}},
    {"crash-jpeg-huffman-table-over-256-codes", {false, false}},
    {"uninit-jpeg-no-quantisation-table", {false, false}},
    {"uninit-jpeg-frame-without-scan", {false, false}},
    {"ubsan-jpeg-16-bit-quantisation-dc-overflow", {true, true}},
    {"slow-jpeg-endless-scans", {false, false}},
    {"crash-png-chunk-past-the-end", {false, false}},
    {"oom-png-data-chunk-2-gib", {false, false}},
    {"bomb-png-inflating-past-its-size", {false, false}},
    {"ubsan-png-empty-first-data-chunk", {true, true}},
    {"uninit-png-distance-code-30", {true, true}},
    {"uninit-png-distance-code-31", {true, true}},
    {"uninit-tga-pixel-data-ends-early", {true, false}},
    {"slow-tga-768x15617", {true, false}},
    {"uninit-bmp-index-past-palette", {true, false}},
    {"uninit-bmp-no-room-for-palette", {false, false}},
};

// The corpus files of a room named after a fault (the rest are named by their hash).
std::vector<std::string> FaultFiles(const std::string& room) {
    std::vector<std::string> names;
    const std::string dir = std::string(KORVEX_FUZZ_CORPUS) + "/" + room;
    if (DIR* d = opendir(dir.c_str())) {
        // The 64-bit form: a 32-bit readdir gives up on an inode number past 32 bits.
        while (dirent64* e = readdir64(d)) {
            const std::string name = e->d_name;
            const bool hash = name.size() == 40 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
            if (name[0] != '.' && !hash) names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read(const std::string& room, const std::string& name) {
    std::ifstream in(std::string(KORVEX_FUZZ_CORPUS) + "/" + room + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

TEST(FaultInputs, EveryImageIsDecodedOrRefusedAsFixed) {
    const std::vector<std::string> names = FaultFiles("image");
    for (const auto& [name, expected] : kExpected)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not in the corpus";
    // All images as textures of one model, a sound one last.
    fixture::GltfBuilder b;
    std::vector<fixture::Primitive> prims;
    std::vector<std::string> textureNames = names;
    textureNames.push_back("sound");
    Host h;
    for (const std::string& name : textureNames) {
        const std::string bytes = name == "sound" ? fixture::EncodePng(fixture::PatternImage(2, 2, 4)) : Read("image", name);
        h.PutStorageFile(KORVEX_FILES "/images/" + name, bytes);
        fixture::Material m;
        m.baseColourTexture = b.AddTexture(b.AddImage(bytes, name));
        fixture::Primitive p = Triangle();
        p.material = b.AddMaterial(m);
        prims.push_back(p);
    }
    b.AddNode("body", b.AddMesh("cube", prims));
    StartWithModel(h, b.Glb());
    ASSERT_EQ(Meshes(h).size(), textureNames.size());
    EXPECT_NE(Meshes(h).back().texture, nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        RwTexture* file = LoadTexture(h, KORVEX_FILES "/images/" + names[i], "fault");
        const auto it = kExpected.find(names[i]);
        if (it == kExpected.end()) continue;
        EXPECT_EQ(file != nullptr, it->second.asFile);
        EXPECT_EQ(Meshes(h)[i].texture != nullptr, it->second.asTexture);
        EXPECT_EQ(h.Logged("Korvex: Failed to decode embedded GLB texture '" + names[i] + "'"), !it->second.asTexture);
    }
    h.game.Frame();  // and the game goes on
}

TEST(FaultInputs, EveryModelLoadsWithoutItsFaultyTextures) {
    for (const std::string& name : FaultFiles("model")) {
        SCOPED_TRACE(name);
        Host h;
        StartWithModel(h, Read("model", name));
        h.game.Frame();
        if (name == "crash-model-stale-huffman-table.glb") {
            ASSERT_EQ(Meshes(h).size(), 2u);
            EXPECT_NE(Meshes(h)[0].texture, nullptr);
            EXPECT_EQ(Meshes(h)[1].texture, nullptr);
            EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'stale'"));
        } else if (name == "uninit-model-bmp-texture.glb") {
            ASSERT_EQ(Meshes(h).size(), 1u);
            EXPECT_EQ(Meshes(h)[0].texture, nullptr);
            EXPECT_TRUE(h.Logged("Korvex: Failed to decode embedded GLB texture 'palette'"));
        }
    }
}
