// ./korvex fix on exports a model maker makes (tests/tools/fix_models, written by
// tools/fix/make_test_models.mjs; fixed into the build folder before these run): each
// fixed model, loaded by the real library, draws every part where the editor showed it,
// with the names and kinds the maker gave.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tiny_gltf.h>  // the node records the library's meshes point to

#include "assets/glb_mesh.h"
#include "world/host.h"

namespace {

constexpr const char* kModelPath =
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/korvex.glb";

struct P {
    float x, y, z;
};

// Each part as the editor shows it (glTF axes, metres) and the kind its name gives.
struct Part {
    const char* node;
    int32_t kind;
    std::vector<P> world;
    bool shear = false;  // only the hand-written file keeps a shearing matrix
};
const std::vector<Part> kParts = {
    // under "frame": turned 90 degrees about +Y, doubled, raised 0.2 m
    {"body", Static, {{0, 0.2f, -0.2f}, {0, 0.4f, 0}, {0.2f, 0.2f, 0}}},
    // its matrix shears x by 0.5 y
    {"arm_net", Arm, {{0, 0, 0}, {0.1f, 0.2f, 0}, {0.12f, 0.2f, 0}}, true},
    // one mesh on two nodes, 0.3 m either side
    {"bolt_left", Static, {{-0.3f, 0, 0}, {-0.25f, 0, 0}, {-0.3f, 0.05f, 0}}},
    {"bolt_right", Static, {{0.3f, 0, 0}, {0.35f, 0, 0}, {0.3f, 0.05f, 0}}},
    // turned 90 degrees about +X about its hinge, 0.56 m up
    {"claw_004", ArmFlip, {{-0.03f, 0.56f, -0.1f}, {0.03f, 0.56f, -0.1f}, {0, 0.56f, 0.1f}}},
    // its mesh on an unnamed child of "tail", 0.4 m back
    {"tail", Static, {{0, 0, 0.4f}, {0.1f, 0, 0.4f}, {0, 0.1f, 0.4f}}},
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FixedModel : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(FixedModel, DrawsEveryPartWhereTheEditorShowedItWithItsNameAndKind) {
    const std::string fixed = std::string(KORVEX_FIXED_MODELS) + "/" + GetParam() + ".fixed.glb";
    const std::string bytes = ReadFile(fixed);
    ASSERT_FALSE(bytes.empty()) << fixed << " was not written";
    const bool handWritten = std::string(GetParam()) == "transforms";
    const float tolerance = handWritten ? 1e-5f : 2e-3f;  // the compressors quantize

    host::Host h;
    h.PutStorageFile(kModelPath, bytes);
    h.Start();
    host::Vehicle* car = h.game.AddVehicle({});
    h.game.SeatPlayer(car);
    h.game.InitGame();
    ASSERT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
    const auto& meshes = h.Var<std::vector<GlbMesh>>("g_BumperMeshes");
    h.game.ClearDrawRecords();
    h.game.RenderVehicle(car);
    ASSERT_EQ(meshes.size(), kParts.size());
    ASSERT_EQ(h.game.batches.size(), kParts.size());

    for (size_t i = 0; i < kParts.size(); ++i) {
        const Part& part = kParts[i];
        SCOPED_TRACE(part.node);
        ASSERT_NE(meshes[i].node, nullptr);
        EXPECT_EQ(meshes[i].node->name, part.node);
        EXPECT_EQ(meshes[i].kind, part.kind);
        if (part.shear && !handWritten) continue;
        // Stowed, the game draws glTF (x, y, z) at model (x, -z, y); the flipping part
        // lifted onto its hinge. Compressors may reorder vertices: each is looked for.
        const auto& drawn = h.game.batches[i].vertices;
        ASSERT_EQ(drawn.size(), part.world.size());
        for (const P& w : part.world) {
            bool found = false;
            for (const auto& v : drawn)
                found |= std::fabs(v.pos.x - w.x) < tolerance && std::fabs(v.pos.y + w.z) < tolerance &&
                         std::fabs(v.pos.z - w.y) < tolerance;
            EXPECT_TRUE(found) << "no vertex drawn at editor (" << w.x << ", " << w.y << ", " << w.z << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fix, FixedModel, ::testing::Values("transforms", "quantized", "draco", "meshopt"));

// A WebP texture under a texture transform (Blender's Mapping node), and a PNG over the
// game's pixel limit: after fix both are drawn textured, the transform in the coordinates.
TEST(Fix, TexturesTheGameCannotReadAreDrawnAfterwards) {
    const std::string bytes = ReadFile(std::string(KORVEX_FIXED_MODELS) + "/textures.fixed.glb");
    ASSERT_FALSE(bytes.empty());
    host::Host h;
    h.PutStorageFile(kModelPath, bytes);
    h.Start();
    h.game.InitGame();
    const auto& meshes = h.Var<std::vector<GlbMesh>>("g_BumperMeshes");
    ASSERT_EQ(meshes.size(), 2u);
    struct Expect {
        const char* node;
        int width, height;
    } expect[] = {{"body", 4, 4}, {"arm_net", 4096, 3998}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expect[i].node);
        EXPECT_EQ(meshes[i].node->name, expect[i].node);
        ASSERT_NE(meshes[i].texture, nullptr);
        const host::RasterInfo* r = h.game.Raster(reinterpret_cast<const host::Texture*>(meshes[i].texture)->raster);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, expect[i].width);
        EXPECT_EQ(r->height, expect[i].height);
    }
    // (0, 0) (1, 0) (1, 1) (0, 1), offset (0.5, 0.25) and scaled 2x.
    const float uv[4][2] = {{0.5f, 0.25f}, {2.5f, 0.25f}, {2.5f, 2.25f}, {0.5f, 2.25f}};
    ASSERT_EQ(meshes[0].vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(meshes[0].vertices[i].u, uv[i][0], 1e-6) << i;
        EXPECT_NEAR(meshes[0].vertices[i].v, uv[i][1], 1e-6) << i;
    }
}
