// The rope model "rope.glb": read after the device model, turned into game-axis vertices in
// opaque white once, reported, and released by the model unload.
#include "render_fixture.h"

#include "support/gltf_builder.h"
#include "support/image_writer.h"

using namespace render_test;

namespace {

const std::string kFiles = "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/";
const std::string kFilesAndroid = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/";
// In the order the search tries them, so an index here is also a priority: both korvex/ folders
// come before both bare files/ folders. Tests pick a location by index, so reordering changes what
// they check. The strings are built from the two constants above, which therefore have to be
// defined first.
const std::string kRopePaths[4] = {kFiles + "korvex/rope.glb", kFilesAndroid + "korvex/rope.glb",
                                   kFiles + "rope.glb", kFilesAndroid + "rope.glb"};

std::string DeviceGlb() {
    fixture::GltfBuilder b;
    fixture::Primitive p;
    p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    p.indices = {0, 1, 2};
    b.AddNode("Body", b.AddMesh("body", {p}));
    return b.Glb();
}

// One triangle per mesh; `textured[i]` gives mesh i a texture.
std::string RopeGlb(const std::vector<bool>& textured) {
    fixture::GltfBuilder b;
    const uint8_t grey[4] = {90, 90, 90, 255};
    // Added once, outside the loop, so all textured meshes point at the same texture; the unload
    // test's texture count relies on that. The image is in the file even when no mesh uses it, as
    // with {false}.
    int texture = b.AddTexture(b.AddImage(fixture::EncodePng(fixture::SolidImage(2, 2, 4, grey)), "braid"));
    for (size_t i = 0; i < textured.size(); ++i) {
        fixture::Primitive p;
        // The first point has three different coordinates, so a swapped axis or a lost sign shows
        // in the result.
        p.positions = {1, 2, 3, 0, 0, 0, 0, 1, 0};
        p.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
        p.texcoords = {0.25f, 0.75f, 0, 0, 1, 1};
        // Neither the vertex colours nor the 0.5 factor below is white, so either one leaking into
        // the result would show: red would come out near 0.2 * 0.5 * 255 = 25 instead of 255.
        p.colours = {0.2f, 0.3f, 0.4f, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1};
        p.indices = {0, 1, 2};
        fixture::Material m;
        m.baseColour[0] = m.baseColour[1] = m.baseColour[2] = m.baseColour[3] = 0.5f;
        m.baseColourTexture = textured[i] ? texture : -1;
        p.material = b.AddMaterial(m);
        b.AddNode("rope" + std::to_string(i), b.AddMesh("rope", {p}));
    }
    return b.Glb();
}

std::vector<GlbMesh>& RopeMeshes(host::Host& h) { return h.Var<std::vector<GlbMesh>>("g_RopeMeshes"); }

// Stores the files before the game initialises, because InitGame is what loads the models. The
// device file is always present, as the rope is read after it. A null `rope` stores no rope file,
// and `ropePath` is an index into kRopePaths.
void StartWithModels(host::Host& h, const std::string* rope, int ropePath = 0) {
    h.PutStorageFile(kFiles + "korvex/korvex.glb", DeviceGlb());
    if (rope) h.PutStorageFile(kRopePaths[ropePath], *rope);
    h.Start();
    h.game.InitGame();
}

}  // namespace

TEST(RopeModel, VerticesTurnedToGameAxesInOpaqueWhite) {
    host::Host h;
    const std::string rope = RopeGlb({false});
    StartWithModels(h, &rope);
    EXPECT_TRUE(h.Logged("Korvex: Loading rope 3D model from '" + kRopePaths[0] + "'..."));
    EXPECT_TRUE(h.Logged("Korvex: rope.glb loaded successfully! Meshes=1, hasTexture=0"));
    EXPECT_TRUE(h.Var<bool>("g_bRopeLoaded"));
    ASSERT_EQ(RopeMeshes(h).size(), 1u);
    const RxObjSpace3DVertex& v = RopeMeshes(h)[0].vertices[0];
    // GLB (x, y, z) becomes (x, -z, y), so (1, 2, 3) gives (1, -3, 2). Swapping and negating round
    // nothing, hence the zero tolerance.
    EXPECT_VEC_NEAR(v.pos, 1, -3, 2, 0);
    EXPECT_VEC_NEAR(v.normal, 0, 0, 1, 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v.color[c], 255);  // neither COLOR_0 nor the factor
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.75f);
    // The parsed document stays held after a successful load, until the unload clears it.
    EXPECT_NE(h.Var<void*>("g_pRopeGltf"), nullptr);
}

TEST(RopeModel, HasTextureReportsTheFirstMesh) {
    struct Case {
        std::vector<bool> textured;
        const char* line;
    } cases[] = {
        {{false, true}, "Korvex: rope.glb loaded successfully! Meshes=2, hasTexture=0"},
        {{true, false}, "Korvex: rope.glb loaded successfully! Meshes=2, hasTexture=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host::Host h;
        const std::string rope = RopeGlb(c.textured);
        StartWithModels(h, &rope);
        EXPECT_TRUE(h.Logged(c.line));
        ASSERT_EQ(RopeMeshes(h).size(), 2u);
        // The second mesh still gets its own texture state, even where the logged flag, taken from
        // mesh 0, says the opposite.
        EXPECT_EQ(RopeMeshes(h)[1].texture != nullptr, bool(c.textured[1]));
    }
}

TEST(RopeModel, SearchPathsInOrder) {
    host::Host h;
    const std::string rope = RopeGlb({false});
    // A second copy at the lowest priority, beside the one at index 2. Indices 0 and 1 stay empty,
    // so the search has to pass over two misses and then stop at its first hit.
    h.PutStorageFile(kRopePaths[3], rope);
    StartWithModels(h, &rope, 2);
    EXPECT_TRUE(h.Logged("Korvex: Loading rope 3D model from '" + kRopePaths[2] + "'..."));
    EXPECT_EQ(h.CountLogged("Korvex: Loading rope 3D model from '" + kRopePaths[3] + "'..."), 0);
}

TEST(RopeModel, FailuresLeaveTheDeviceLoaded) {
    struct Case {
        const char* name;
        std::string file;  // empty: no rope file at all
        const char* line;
    } cases[] = {
        {"missing", "", "Korvex: rope.glb not found in storage!"},
        {"not glTF", "not a model at all", "Korvex: Failed to parse rope.glb! Result=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Host h;
        StartWithModels(h, c.file.empty() ? nullptr : &c.file);
        EXPECT_TRUE(h.Logged(c.line));
        EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
        EXPECT_FALSE(h.Var<bool>("g_bRopeLoaded"));
        EXPECT_TRUE(RopeMeshes(h).empty());
    }
    {
        SCOPED_TRACE("buffer file missing");
        host::Host h;
        fixture::GltfBuilder b;
        fixture::Primitive p;
        p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        b.AddNode("rope", b.AddMesh("rope", {p}));
        // The glTF itself parses, so the load gets as far as its buffers and fails there. The
        // document already exists by then and must be released, which the null g_pRopeGltf below
        // checks.
        const std::string rope = b.GltfWithBufferFile("rope.bin");  // rope.bin never written
        StartWithModels(h, &rope);
        EXPECT_TRUE(h.Logged("Korvex: Failed to load rope.glb buffers! Result=6"));
        EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
        EXPECT_EQ(h.Var<void*>("g_pRopeGltf"), nullptr);
    }
}

TEST(RopeModel, UnloadReleasesRopeTexturesAndTheBraid) {
    host::Host h;
    const std::string rope = RopeGlb({true, true});
    StartWithModels(h, &rope);
    ASSERT_EQ(RopeMeshes(h).size(), 2u);
    // Both rope meshes share one texture; a snared frame adds the generated braid.
    SnareForRope(h, {0, 0, 1}, {3, 0, 1});
    h.game.RenderEffects();
    ASSERT_NE(h.Var<void*>("g_pRopeTexture"), nullptr);
    // One texture shared by the two meshes plus one braid; a texture made per mesh would give
    // three.
    ASSERT_EQ(h.game.textures.size(), 2u);

    // Looked up by mangled name and called without an object, so the function has to remain a
    // static member taking no arguments; renaming it also means changing this string.
    auto unload = reinterpret_cast<void (*)()>(h.Symbol("_ZN12KorvexSystem17UnloadKorvexModelEv"));
    ASSERT_NE(unload, nullptr);
    unload();
    EXPECT_TRUE(h.game.textures.empty());
    EXPECT_TRUE(h.game.rasters.empty());
    // Both meshes hold the same texture, so releasing it once per mesh would destroy it twice.
    EXPECT_EQ(h.game.badDestroys, 0);
    EXPECT_TRUE(RopeMeshes(h).empty());
    EXPECT_FALSE(h.Var<bool>("g_bRopeLoaded"));
    EXPECT_EQ(h.Var<void*>("g_pRopeGltf"), nullptr);
    EXPECT_EQ(h.Var<void*>("g_pRopeTexture"), nullptr);

    // The next rope frame makes the braid anew; the next device load reads the rope again.
    h.game.ClearDrawRecords();
    // The snare set up earlier outlives the unload, so this frame draws a rope again without
    // another SnareForRope.
    h.game.RenderEffects();
    EXPECT_NE(h.Var<void*>("g_pRopeTexture"), nullptr);
    h.game.InitGame();
    // One line from the first load and one from the reload; hasTexture is 1 because mesh 0 is
    // textured.
    EXPECT_EQ(h.CountLogged("Korvex: rope.glb loaded successfully! Meshes=2, hasTexture=1"), 2);
}
