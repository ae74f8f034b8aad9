// Anything can sit at a model's, a buffer's or the button's path on shared storage. A FIFO
// must not hold the game thread in its open (nobody will ever write to it), and neither it
// nor a directory is read as a file: each is passed over like a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

const std::string kRopePath = KORVEX_FILES "/rope.glb";
const std::string kBufferPath = KORVEX_FILES "/korvex.bin";
const std::string kButtonPath = KORVEX_FILES "/korvex/korvex_button.png";  // first folder

enum class Kind { Fifo, Directory };

std::ostream& operator<<(std::ostream& os, Kind k) { return os << (k == Kind::Fifo ? "fifo" : "directory"); }

// Puts a FIFO or a directory at an Android path under the host's storage root.
void PutSpecial(Host& h, const std::string& androidPath, Kind kind) {
    h.PutStorageFile(androidPath, "");
    const std::string path = h.StorageRoot() + androidPath.substr(strlen("/storage/emulated/0"));
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(kind == Kind::Fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
}

std::string TexturedTriangleGlb() {
    fixture::GltfBuilder b;
    const uint8_t red[4] = {255, 0, 0, 255};
    fixture::Material m;
    m.baseColourTexture = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, red)), "paint"));
    fixture::Primitive p = Triangle();
    p.material = b.AddMaterial(m);
    b.AddNode("body", b.AddMesh("cube", {p}));
    return b.Glb();
}

// A blocked open ends the test process instead of hanging the run.
class SpecialFiles : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { alarm(20); }
    void TearDown() override { alarm(0); }
};

}  // namespace

TEST_P(SpecialFiles, AtTheFirstModelPathArePassedOverForTheNextPath) {
    Host h;
    PutSpecial(h, kModelPaths[0], GetParam());
    StartWithModel(h, TexturedTriangleGlb(), 3);
    EXPECT_TRUE(h.Logged(std::string("Korvex: Loading 3D model from '") + kModelPaths[3] + "'..."));
    EXPECT_TRUE(h.Logged(LoadedLine(1)));
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_NE(Meshes(h)[0].texture, nullptr);
}

TEST_P(SpecialFiles, AtEveryModelPathGiveNotFound) {
    Host h;
    for (const char* path : kModelPaths) PutSpecial(h, path, GetParam());
    h.Start();
    h.game.InitGame();
    EXPECT_TRUE(h.Logged("Korvex: korvex.glb not found in storage!"));
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
}

TEST_P(SpecialFiles, AsTheRopeModelGiveNotFound) {
    Host h;
    PutSpecial(h, kRopePath, GetParam());
    StartWithModel(h, TexturedTriangleGlb(), 3);
    EXPECT_TRUE(h.Logged(LoadedLine(1)));
    EXPECT_TRUE(h.Logged("Korvex: rope.glb not found in storage!"));
}

TEST_P(SpecialFiles, AsABufferFileGiveFileNotFound) {
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {Triangle()}));
    Host h;
    PutSpecial(h, kBufferPath, GetParam());
    StartWithModel(h, b.GltfWithBufferFile("korvex.bin"), 3);
    EXPECT_TRUE(h.Logged("Korvex: Failed to load GLB buffers! Result=6"));
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
}

TEST_P(SpecialFiles, AsTheButtonImageGiveTheFailureLineAndTheNextFolderIsTried) {
    Host h;
    PutSpecial(h, kButtonPath, GetParam());
    const uint8_t white[4] = {255, 255, 255, 255};
    h.PutStorageFile(KORVEX_FILES_U "/korvex/korvex_button.png",
                     fixture::EncodePng(fixture::SolidImage(4, 4, 4, white)));
    h.Start();
    h.game.SeatPlayer(h.game.AddVehicle({}));
    h.game.DrawHud();
    EXPECT_TRUE(h.Logged("TextureManager: Failed to load image " + kButtonPath));
    EXPECT_TRUE(h.Logged("Korvex: Loaded button texture from " KORVEX_FILES_U "/korvex/korvex_button.png"));
    EXPECT_NE(h.Var<RwTexture*>("g_pButtonTexture"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Storage, SpecialFiles, ::testing::Values(Kind::Fifo, Kind::Directory),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Fifo ? std::string("Fifo") : std::string("Directory");
                         });
