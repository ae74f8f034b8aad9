// Loading the device model through the real library: search paths, messages, the kept
// document, the loaded flag, the mounted flag, empty models read again once changed, unload.
#include <gtest/gtest.h>
#include <malloc.h>

#include <set>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

std::string LoadingLine(const char* path) {
    return std::string("Korvex: Loading 3D model from '") + path + "'...";
}

int CountContaining(const std::string& piece) {
    int n = 0;
    // Adds 0 or 1 for each line, so a line holding the piece twice still counts once.
    for (const auto& line : log_host::Lines()) n += line.text.find(piece) != std::string::npos;
    return n;
}

// Two meshes with three primitives in all, every one using the same material and so the same
// texture. The library makes one entry of each primitive, so the tests expect three meshes and a
// single texture.
std::string TexturedTwoMeshModel(int* textureCount = nullptr) {
    fixture::GltfBuilder b;
    const uint8_t red[4] = {255, 0, 0, 255};
    int tex = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, red)), "red"));
    fixture::Material m;
    m.baseColourTexture = tex;
    fixture::Primitive p = Triangle();
    p.material = b.AddMaterial(m);
    b.AddNode("a", b.AddMesh("one", {p, p}));
    b.AddNode("b", b.AddMesh("two", {p}));
    if (textureCount) *textureCount = 1;
    return b.Glb();
}

}  // namespace

// Each case runs in its own process: one host per process.
struct PathCase {
    // Indexes into kModelPaths of the files that exist; used is the one that must win. With {1, 2,
    // 3} present, path 1 is taken.
    std::vector<int> present;
    int used;
};
class ModelPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(ModelPaths, TakesTheFirstPathThatOpens) {
    Host h;
    for (int i : GetParam().present) h.PutStorageFile(kModelPaths[i], SingleMeshModel(Triangle()));
    h.Start();
    h.game.InitGame();
    EXPECT_TRUE(h.Logged(LoadingLine(kModelPaths[GetParam().used])));
    // Exactly one loading line: paths that do not open are passed over in silence, and the search
    // ends at the first that does.
    EXPECT_EQ(CountContaining("Korvex: Loading 3D model from"), 1);
    EXPECT_TRUE(h.Logged(LoadedLine(1)));
    EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
}

INSTANTIATE_TEST_SUITE_P(ModelLoad, ModelPaths,
                         ::testing::Values(PathCase{{2}, 2}, PathCase{{0, 3}, 0},
                                           PathCase{{1, 2, 3}, 1}, PathCase{{3}, 3}));

TEST(ModelLoad, MissingFileLogsOnlyTheErrorOnce) {
    Host h;
    h.Start();
    // Counted after the start, so that the one extra line can only come from InitGame, which does
    // the loading.
    const size_t before = log_host::Lines().size();
    h.game.InitGame();
    ASSERT_EQ(log_host::Lines().size(), before + 1);
    EXPECT_EQ(log_host::Lines().back().text, "Korvex: korvex.glb not found in storage!");
    EXPECT_EQ(log_host::Lines().back().prio, 6);
    // A search that finds the same nothing says nothing.
    LoadModel(h);
    EXPECT_EQ(log_host::Lines().size(), before + 1);
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
}

TEST(ModelLoad, SecondCallAfterSuccessDoesNothing) {
    Host h;
    StartWithModel(h, SingleMeshModel(Triangle()));
    // The address of the parsed document. Finding it unchanged at the end shows that the later
    // calls neither dropped the document nor put another in its place.
    const void* doc = h.Var<void*>("g_pBumperGltf");
    ASSERT_NE(doc, nullptr);
    const size_t lines = log_host::Lines().size();
    h.game.InitGame();
    LoadModel(h);
    EXPECT_EQ(log_host::Lines().size(), lines);
    EXPECT_EQ(h.Var<void*>("g_pBumperGltf"), doc);
}

class MountedFlag : public ::testing::TestWithParam<bool> {};

TEST_P(MountedFlag, FollowsAlwaysMountedAndPoseIsStowed) {
    const bool mounted = GetParam();
    Host h;
    h.PutStorageFile(kModelPaths[3], SingleMeshModel(Triangle()));
    h.Start();
    h.Korvex<bool>("m_bAlwaysMounted") = mounted;
    // Starts as the opposite of what is expected, and the progress below as 0.7, so a load that
    // leaves either alone fails the test. All three are set before InitGame, because the load
    // there reads the first and resets the others.
    h.Korvex<bool>("m_bBumperAttached") = !mounted;
    h.Korvex<float>("m_fDeployProgress") = 0.7f;
    h.game.InitGame();
    EXPECT_EQ(h.Korvex<bool>("m_bBumperAttached"), mounted);
    EXPECT_EQ(h.Korvex<float>("m_fDeployProgress"), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ModelLoad, MountedFlag, ::testing::Bool());

TEST(ModelLoad, ModelWithoutTrianglesStaysUnloadedAndIsReadAgainOnlyWhenChanged) {
    fixture::GltfBuilder b;
    fixture::Primitive lines = Triangle();
    lines.mode = 1;  // lines are not drawn
    const uint8_t grey[4] = {9, 9, 9, 255};
    // A texture reached only through a primitive that is not drawn, to show that such a texture is
    // not left behind in the game.
    int tex = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(4, 4, 4, grey))));
    fixture::Material m;
    m.baseColourTexture = tex;
    lines.material = b.AddMaterial(m);
    b.AddNode("korvex_net", b.AddMesh("net", {lines}));
    Host h;
    StartWithModel(h, b.Glb());
    EXPECT_TRUE(h.Logged(LoadedLine(0)));
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
    EXPECT_TRUE(Meshes(h).empty());
    EXPECT_TRUE(h.game.textures.empty());  // its only texture was unused

    // The same file again is not read again.
    for (int i = 0; i < 3; ++i) LoadModel(h);
    EXPECT_EQ(h.CountLogged(LoadedLine(0)), 1);

    // Each change is read, and every further read must give back all it took. The host
    // keeps log lines: they are dropped before each measurement (only the list's capacity
    // stays); it keeps no list of storage opens here.
    host::CountStorageOpensUnder("");
    // Only the file's time is changed and its bytes stay the same, which is enough for it to be
    // read again. Steps of a whole second keep each time different from the last.
    int64_t time = 1700000000;
    // Three reads before measuring, so that memory taken once and then kept is already in the
    // figure.
    for (int i = 0; i < 3; ++i) h.SetStorageFileTime(kModelPaths[3], ++time), LoadModel(h);
    log_host::Clear();
    // Bytes in use on the heap. The 16 KiB allowed below is spread over 50 reads, so a steady leak
    // of 328 bytes or more a read (50 * 328 = 16400) fails.
    const size_t held = mallinfo2().uordblks;
    for (int i = 0; i < 50; ++i) h.SetStorageFileTime(kModelPaths[3], ++time), LoadModel(h);
    // Proves that all 50 reads took place; had they been skipped, the memory check would pass
    // without testing anything.
    EXPECT_EQ(h.CountLogged(LoadedLine(0)), 50);
    log_host::Clear();
    EXPECT_TRUE(h.game.textures.empty());
    EXPECT_TRUE(h.game.rasters.empty());
    EXPECT_LE(mallinfo2().uordblks, held + 16 * 1024);
}

// The three meshes hold the same texture pointer, so an unload that destroyed one texture for each
// mesh would destroy it three times. The unload must also clear the document and the flag, or the
// load that follows would do nothing.
TEST(ModelLoad, UnloadDestroysEachSharedTextureOnce) {
    Host h;
    StartWithModel(h, TexturedTwoMeshModel());
    const auto& meshes = Meshes(h);
    ASSERT_EQ(meshes.size(), 3u);
    ASSERT_NE(meshes[0].texture, nullptr);
    EXPECT_EQ(meshes[0].texture, meshes[1].texture);
    EXPECT_EQ(meshes[0].texture, meshes[2].texture);
    ASSERT_EQ(h.game.textures.size(), 1u);

    UnloadModel(h);
    EXPECT_EQ(h.game.badDestroys, 0);
    EXPECT_TRUE(h.game.textures.empty());
    EXPECT_TRUE(Meshes(h).empty());
    EXPECT_EQ(h.Var<void*>("g_pBumperGltf"), nullptr);
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));

    // A model unloaded loads again.
    LoadModel(h);
    EXPECT_EQ(Meshes(h).size(), 3u);
    EXPECT_EQ(h.game.textures.size(), 1u);
}

TEST(ModelLoad, JsonModelWithBufferFileBesideIt) {
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {Triangle()}));
    Host h;
    // The file keeps its .glb name but holds JSON, so the format has to be told from the content.
    // The buffer's path is relative and resolved from the model's own folder.
    h.PutStorageFile(KORVEX_FILES "/korvex.glb", b.GltfWithBufferFile("parts/korvex.bin"));
    h.PutStorageFile(KORVEX_FILES "/parts/korvex.bin", b.Bin());
    h.Start();
    h.game.InitGame();
    EXPECT_TRUE(h.Logged(LoadedLine(1)));
    ASSERT_EQ(Meshes(h).size(), 1u);
    // A coordinate that is not zero shows that the vertices really came from the separate buffer
    // file.
    EXPECT_FLOAT_EQ(Meshes(h)[0].restVertices[1].x, 1.0f);
}

TEST(ModelLoad, JsonModelWithDataUriBuffer) {
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {Triangle()}));
    Host h;
    // The buffer is encoded inside the JSON itself, so no second file is stored; the vertex
    // checked below must come from the decoded text.
    StartWithModel(h, b.GltfWithDataUri());
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_FLOAT_EQ(Meshes(h)[0].restVertices[2].y, 1.0f);
}
