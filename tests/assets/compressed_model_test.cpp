// A model whose geometry exists only compressed (Draco, meshopt: named in
// extensionsRequired) is refused as a broken file, with a line that says why; the same
// model with the compression optional (plain accessors beside it) loads as any other.
#include <gtest/gtest.h>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

constexpr const char* kDraco = "KHR_draco_mesh_compression";
constexpr const char* kMeshopt = "EXT_meshopt_compression";
const std::string kRefused = "Korvex: Failed to parse GLB file! Result=4";

std::string CompressedLine(const std::string& extension, const char* file = "korvex.glb") {
    return std::string("Korvex: ") + file + " needs " + extension +
           " (compressed geometry), which the mod cannot decode: export it without compression";
}

// One arm triangle whose primitive also carries the extension's block, the way an
// exporter writes it; `required` lists the extension in extensionsRequired as well.
std::string ModelWith(const std::string& extension, bool required, const std::string& node = "arm_net") {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    p.indices = {0, 1, 2};
    b.AddNode(node, b.AddMesh("cube", {p}));
    nlohmann::json doc = b.Json();
    doc["extensionsUsed"] = {extension};
    if (required) doc["extensionsRequired"] = {extension};
    doc["meshes"][0]["primitives"][0]["extensions"][extension] = {{"bufferView", 0},
                                                                  {"attributes", {{"POSITION", 0}}}};
    return fixture::PackGlb(doc, b.Bin());
}

void Play(Host& h, uint32_t ms) {
    const uint32_t end = h.game.TimeMs() + ms;
    while (h.game.TimeMs() < end) h.game.Frame();
}

}  // namespace

TEST(CompressedModel, RequiredCompressionIsRefusedOnceWithItsNameAndAFileWithoutItLoads) {
    for (const char* extension : {kDraco, kMeshopt}) {
        SCOPED_TRACE(extension);
        Host h;
        host::Vehicle* car = h.game.AddVehicle({});
        h.game.SeatPlayer(car);
        h.game.SetFrameMs(16);
        h.PutStorageFile(kModelPaths[3], ModelWith(extension, true));
        h.Start();
        h.game.InitGame();
        Play(h, 5000);

        EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
        EXPECT_EQ(h.CountLogged(kRefused), 1);
        EXPECT_EQ(h.CountLogged(CompressedLine(extension)), 1);
        EXPECT_FALSE(h.Logged(LoadedLine(0)));
        // The refused file is read once: it is probed each second, never read again.
        int reads = 0;
        for (const std::string& path : host::StorageOpens()) reads += path == kModelPaths[3];
        EXPECT_EQ(reads, 1 + 5) << "one read, then one probe a second";
        // The two lines in order, next to each other.
        const auto& lines = log_host::Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == kRefused) {
                ASSERT_LT(i + 1, lines.size());
                EXPECT_EQ(lines[i + 1].text, CompressedLine(extension));
                EXPECT_EQ(lines[i + 1].prio, 6);
            }

        // Exported again with the compression optional: drawn within a second.
        h.PutStorageFile(kModelPaths[3], ModelWith(extension, false, "arm_net again"));
        h.game.ClearDrawRecords();
        Play(h, 1100);
        EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
        EXPECT_TRUE(h.Logged(LoadedLine(1)));
        EXPECT_FALSE(h.game.batches.empty());
        EXPECT_EQ(h.CountLogged(CompressedLine(extension)), 1);
    }
}

TEST(CompressedModel, OtherRequiredExtensionsLoadAndARopeWithRequiredCompressionIsRefused) {
    // A required extension the library does not apply (here texture transforms) still loads.
    Host h;
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    b.AddNode("body", b.AddMesh("cube", {p}));
    nlohmann::json doc = b.Json();
    doc["extensionsUsed"] = {"KHR_texture_transform"};
    doc["extensionsRequired"] = {"KHR_texture_transform"};
    h.PutStorageFile(KORVEX_FILES "/korvex/rope.glb", ModelWith(kMeshopt, true));
    StartWithModel(h, fixture::PackGlb(doc, b.Bin()));

    EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
    EXPECT_EQ(h.CountLogged("Korvex: Failed to parse rope.glb! Result=4"), 1);
    EXPECT_EQ(h.CountLogged(CompressedLine(kMeshopt, "rope.glb")), 1);
    EXPECT_FALSE(h.Logged(CompressedLine(kMeshopt)));
}
