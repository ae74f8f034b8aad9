// Mesh extraction seen through the device's mesh list after a real load: roots and node
// order, part kinds, the animated-node line, attributes, colours, indices, textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <tiny_gltf.h>

#include "asset_helpers.h"

using namespace assets_test;
using host::Host;

namespace {

// Both names reach SingleMeshModel as std::string, so neither may be null; an empty string stands
// for a node or mesh without a name.
struct KindCase {
    const char* node;  // "" : unnamed
    const char* mesh;  // "" : unnamed
    int32_t kind;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its two names
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const KindCase& c) {
    return os << "node '" << c.node << "' mesh '" << c.mesh << "'";
}

class PartKinds : public ::testing::TestWithParam<KindCase> {};

}  // namespace

// The node's name is tried first and the mesh's name counts only when the node's decides nothing.
// The size check has to be an ASSERT, because the next line indexes the list.
TEST_P(PartKinds, FollowNodeThenMeshName) {
    Host h;
    StartWithModel(h, SingleMeshModel(Triangle(), GetParam().node, GetParam().mesh));
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_EQ(Meshes(h)[0].kind, GetParam().kind);
}

// Matching is by substring, as "netting" shows, and a number wins over "net" on meshes too:
// "net_003" gives ArmFlip, not Arm. A new case should differ from its neighbour in one respect, so
// that a failure points at one rule.
INSTANTIATE_TEST_SUITE_P(
    Extraction, PartKinds,
    ::testing::Values(KindCase{"part_004_net", "cube", ArmFlip},  // "004" before "net"
                      KindCase{"arm.001", "cube", Arm},
                      KindCase{"korvex_net", "cube", Arm},
                      KindCase{"x003", "cube", Static},            // "003" only on meshes
                      KindCase{"", "net_003", ArmFlip},
                      KindCase{"", "hook_004", ArmFlip},
                      KindCase{"", "netting", Arm},
                      KindCase{"Body", "Net", Static},             // case-sensitive
                      KindCase{"Body", "mesh_001", Static},        // "001" only on nodes
                      KindCase{"Body", "net", Arm},                // node unmatched: mesh decides
                      KindCase{"", "", Static}));

// Five nodes share one mesh. The last three names are near misses: another suffix, a capital
// letter and a trailing space.
TEST(Extraction, AnimatedNodeLineOnlyForTheExactNames) {
    fixture::GltfBuilder b;
    const int mesh = b.AddMesh("m", {Triangle()});
    for (const char* name : {"korvex_net", "korvex_net.001", "korvex_net.002", "Korvex_net",
                             "korvex_net "})
        b.AddNode(name, mesh);
    Host h;
    StartWithModel(h, b.Glb());
    EXPECT_EQ(h.CountLogged("Korvex: Found animated node 'korvex_net'"), 1);
    EXPECT_EQ(h.CountLogged("Korvex: Found animated node 'korvex_net.001'"), 1);
    int animated = 0;
    // rfind with position 0 can match only at the start of the text, so this counts the lines that
    // begin with the prefix, whichever node they name. The total of 2 then rules out a line for
    // the three near misses.
    for (const auto& text : h.LogTexts()) animated += text.rfind("Korvex: Found animated node", 0) == 0;
    EXPECT_EQ(animated, 2);
}

TEST(Extraction, ParentlessNodesInOrderEachDepthFirst) {
    // Roots 0 and 3 (no default scene); node 0 has children 2 then 1; node 1 has child 4.
    fixture::GltfBuilder b;
    std::vector<int> meshes;
    for (int i = 0; i < 5; ++i) {
        fixture::Primitive p = Triangle();
        p.positions[0] = float(i);  // tells the meshes apart
        meshes.push_back(b.AddMesh("m" + std::to_string(i), {p}));
    }
    for (int i = 0; i < 5; ++i) b.AddNode("n" + std::to_string(i), meshes[size_t(i)]);
    // Child 2 is added before child 1 on purpose. A walk in index order would give 0, 1, 4, 2, 3
    // and fail below.
    b.AddChild(0, 2);
    b.AddChild(0, 1);
    b.AddChild(1, 4);
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 5u);
    // Root 0 comes first, then its child 2, then its child 1 followed at once by that node's child
    // 4, and root 3 last.
    const float expected[] = {0, 2, 1, 4, 3};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list[i].restVertices[0].x, expected[i]) << i;
}

// Node "b" has no parent either, but the scene leaves it out, so it must not appear. The scene
// lists 2 before 0, so "c" ahead of "a" shows that the scene's order is kept, not the nodes'
// order.
TEST(Extraction, DefaultSceneListsItsRootsOnly) {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    const int mesh = b.AddMesh("m", {p});
    b.AddNode("a", mesh);
    b.AddNode("b", mesh);
    b.AddNode("c", mesh);
    b.SetDefaultScene(b.AddScene({2, 0}));
    Host h;
    StartWithModel(h, b.Glb());
    ASSERT_EQ(Meshes(h).size(), 2u);
    // `node` points into the document the loader keeps.
    EXPECT_EQ(Meshes(h)[0].node->name, "c");
    EXPECT_EQ(Meshes(h)[1].node->name, "a");
}

// An empty scene does not fall back to the parentless nodes: "body" would otherwise give one mesh.
// The load still logs success with a count of 0, yet the loaded flag stays false, so the log line
// alone does not mean there is something to draw.
TEST(Extraction, EmptyDefaultSceneGivesNoMeshes) {
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {Triangle()}));
    b.SetDefaultScene(b.AddScene({}));
    Host h;
    StartWithModel(h, b.Glb());
    EXPECT_TRUE(h.Logged(LoadedLine(0)));
    EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));
}

TEST(Extraction, SkipsNonTrianglePrimitivesAndThoseWithoutPosition) {
    // In glTF, mode 5 is a triangle strip, 6 a triangle fan and 0 points. Each copy keeps valid
    // positions, so the mode is the only reason to skip it; noPos has normals alone.
    fixture::Primitive strip = Triangle(), fan = Triangle(), points = Triangle(), noPos;
    strip.mode = 5;
    fan.mode = 6;
    points.mode = 0;
    noPos.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    fixture::Primitive kept = Triangle();
    kept.positions[0] = 7;
    Host h;
    fixture::GltfBuilder b;
    // The usable primitive stands last, so the test also fails if a skipped primitive ends the
    // walk over the mesh. Its x of 7 identifies it.
    b.AddNode("body", b.AddMesh("cube", {strip, fan, points, noPos, kept}));
    StartWithModel(h, b.Glb());
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_EQ(Meshes(h)[0].restVertices[0].x, 7.0f);
}

TEST(Extraction, RestVerticesAsReadDrawableOnesZeroedWithUvAndDefaults) {
    fixture::Primitive withAll = Triangle();
    // The third normal and the second texture coordinate are the ones checked below, so an
    // attribute read at the wrong element shows up.
    withAll.normals = {0, 0, -1, 1, 0, 0, 0.6f, 0.8f, 0};
    withAll.texcoords = {0.25f, 0.75f, 1.5f, -2.0f, 0, 1};
    fixture::Primitive bare = Triangle();
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {withAll, bare}));
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 2u);
    const GlbRestVertex& r = list[0].restVertices[2];
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 1.0f);
    EXPECT_EQ(r.nx, 0.6f);
    EXPECT_EQ(r.ny, 0.8f);
    const RxObjSpace3DVertex& v = list[0].vertices[1];
    EXPECT_EQ(v.u, 1.5f);  // no flip, no wrap
    EXPECT_EQ(v.v, -2.0f);
    // Without NORMAL: (0, 0, 1); without TEXCOORD_0: (0, 0).
    EXPECT_EQ(list[1].restVertices[1].nz, 1.0f);
    // A missing NORMAL differs from one whose view runs past its buffer: that one leaves (0, 1,
    // 0), so ny must be 0 here.
    EXPECT_EQ(list[1].restVertices[1].ny, 0.0f);
    EXPECT_EQ(list[1].vertices[1].u, 0.0f);
}

TEST(Extraction, ColoursTimesFactorTruncated) {
    fixture::GltfBuilder b;
    // A factor of 0.5 tells truncation from rounding: 0.5 x 255 is 127.5, which must become 127
    // and not 128.
    fixture::Material half;
    half.baseColour[0] = 0.5f;
    half.baseColour[1] = 1.0f;
    half.baseColour[2] = 0.2f;
    half.baseColour[3] = 0.5f;
    fixture::Material noPbr;
    noPbr.pbr = false;

    fixture::Primitive rgb = Triangle();  // COLOR_0 as RGB: alpha reads as 1
    rgb.colours = {1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0.25f, 1};
    rgb.colourComponents = 3;
    rgb.material = b.AddMaterial(half);
    // Without COLOR_0 the vertex colour counts as white, so the bytes come from the material's
    // factor alone. With neither colours nor a factor, as in `plain`, all four bytes are 255.
    fixture::Primitive factorOnly = Triangle();
    factorOnly.material = rgb.material;
    fixture::Primitive plain = Triangle();
    plain.material = b.AddMaterial(noPbr);
    fixture::Primitive rgba = Triangle();
    rgba.colours = {1, 0, 0, 0.5f, 0, 1, 0, 1, 0, 0, 1, 0};
    b.AddNode("body", b.AddMesh("cube", {rgb, factorOnly, plain, rgba}));
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 4u);

    // Widened to int so that the four channels compare with a vector<int> and print as numbers
    // when they differ.
    auto bytes = [](const RxObjSpace3DVertex& v) {
        return std::vector<int>{v.color[0], v.color[1], v.color[2], v.color[3]};
    };
    // Each byte: truncate((factor x colour) x 255), computed here in floats as well.
    auto byte = [](float factor, float colour) { return int(unsigned((factor * colour) * 255.0f)); };
    EXPECT_EQ(bytes(list[0].vertices[0]), (std::vector<int>{127, 255, byte(0.2f, 1), 127}));
    // Traced for the grey vertex: 0.5 x 0.5 x 255 = 63.75 gives 63, and 1 x 0.5 x 255 = 127.5
    // gives 127. Alpha is the factor 0.5 times the implied 1, again 127.
    EXPECT_EQ(bytes(list[0].vertices[1]),
              (std::vector<int>{byte(0.5f, 0.5f), byte(1, 0.5f), byte(0.2f, 0.5f), 127}));
    EXPECT_EQ(bytes(list[0].vertices[2]), (std::vector<int>{0, byte(1, 0.25f), byte(0.2f, 1), 127}));
    EXPECT_EQ(bytes(list[1].vertices[2]), (std::vector<int>{127, 255, byte(0.2f, 1), 127}));
    EXPECT_EQ(bytes(list[2].vertices[0]), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(bytes(list[3].vertices[0]), (std::vector<int>{255, 0, 0, 127}));
    EXPECT_EQ(bytes(list[3].vertices[2]), (std::vector<int>{0, 0, 255, 0}));
}

// Indices are 16 bits wide, so without an index accessor vertex n gets n modulo 65536. Neither 5
// nor 70000 is a multiple of three: leftover indices are kept, not trimmed.
TEST(Extraction, GeneratedIndicesCountUpAndWrapAt16Bits) {
    fixture::Primitive five;
    for (int i = 0; i < 5; ++i) five.positions.insert(five.positions.end(), {float(i), 0, 0});
    fixture::Primitive big;
    big.positions.assign(70000 * 3, 0.0f);
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {five, big}));
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(list[1].indices.size(), 70000u);
    ASSERT_EQ(list[1].vertices.size(), 70000u);
    EXPECT_EQ(list[1].indices[65535], 65535);
    EXPECT_EQ(list[1].indices[65536], 0);
    // This is 4463, a valid vertex number, so the wrapped primitive passes the check that drops
    // indices past the vertices.
    EXPECT_EQ(list[1].indices[69999], 69999 - 65536);
}

// All source widths end up as uint16_t. The index count follows the accessor, not the vertices
// (p16 has six for three vertices), and the degenerate triangle 2, 2, 1 is kept as written.
TEST(Extraction, IndexAccessorsOfEachComponentType) {
    fixture::Primitive p8 = Triangle(), p16 = Triangle(), p32 = Triangle();
    p8.indices = {2, 1, 0};
    p8.indexComponentType = fixture::kUnsignedByte;
    p16.indices = {1, 2, 0, 0, 2, 1};
    p32.indices = {2, 2, 1};
    p32.indexComponentType = fixture::kUnsignedInt;
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {p8, p16, p32}));
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].indices, (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_EQ(list[1].indices, (std::vector<uint16_t>{1, 2, 0, 0, 2, 1}));
    EXPECT_EQ(list[2].indices, (std::vector<uint16_t>{2, 2, 1}));
}

// With three vertices the valid indices are 0 to 2, so a single 3 drops the whole primitive. The
// range check sees the value after it is narrowed: 65538 becomes 2 and passes. The two survivors
// are therefore `wraps` and `good`, in that order.
TEST(Extraction, PrimitiveWithAnIndexPastItsVerticesIsSkipped) {
    fixture::Primitive bad = Triangle(), wraps = Triangle(), good = Triangle();
    bad.indices = {0, 1, 3};
    wraps.indices = {0, 1, 65536 + 2};  // reduced to 2: in range
    wraps.indexComponentType = fixture::kUnsignedInt;
    good.indices = {0, 1, 2};
    fixture::GltfBuilder b;
    b.AddNode("body", b.AddMesh("cube", {bad, wraps, good}));
    Host h;
    StartWithModel(h, b.Glb());
    const auto& list = Meshes(h);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(list[1].indices, (std::vector<uint16_t>{0, 1, 2}));
}

TEST(Extraction, LastListedColourSetCounts) {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    const int red = b.AddFloatAccessor({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, "VEC4");
    const int blue = b.AddFloatAccessor({0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}, "VEC4");
    int mesh = b.AddMesh("m", {p});
    b.AddNode("body", mesh);
    // Written by hand: COLOR_1 listed before COLOR_0, so COLOR_0 (blue) is the last one.
    std::string json = b.Json().dump();
    // nlohmann::json keeps object keys sorted, so a document edited as JSON would always put
    // COLOR_0 before COLOR_1. The order can only be reversed in the dumped text.
    const std::string from = "\"attributes\":{\"POSITION\":";
    const size_t at = json.find(from);
    ASSERT_NE(at, std::string::npos);
    // Stepping back over the "POSITION" key lands just after the opening brace of the attributes,
    // so both colours go in front of it: COLOR_1, COLOR_0, POSITION.
    json.insert(at + from.size() - std::string("\"POSITION\":").size(),
                "\"COLOR_1\":" + std::to_string(red) + ",\"COLOR_0\":" + std::to_string(blue) + ",");
    // The text must be packed as it stands; parsing it back into a json object would sort the keys
    // again.
    Host h;
    StartWithModel(h, fixture::PackGlbText(json, b.Bin()));
    ASSERT_EQ(Meshes(h).size(), 1u);
    EXPECT_EQ(Meshes(h)[0].vertices[0].color[2], 255);
    EXPECT_EQ(Meshes(h)[0].vertices[0].color[0], 0);
}

TEST(Extraction, AccessorWithoutBufferViewReadsZeros) {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    p.extraAttributes["NORMAL"] = b.AddAccessorWithoutView(fixture::kFloat, "VEC3", 3);
    p.extraAttributes["COLOR_0"] = b.AddAccessorWithoutView(fixture::kFloat, "VEC4", 3);
    b.AddNode("body", b.AddMesh("cube", {p}));
    // An index accessor without a view: every index reads 0.
    nlohmann::json doc = b.Json();
    // Six zeros are all valid for three vertices, so the primitive is kept and its index list can
    // be checked.
    doc["accessors"].push_back({{"componentType", fixture::kUnsignedShort}, {"type", "SCALAR"}, {"count", 6}});
    doc["meshes"][0]["primitives"][0]["indices"] = doc["accessors"].size() - 1;
    Host h;
    StartWithModel(h, fixture::PackGlb(doc, b.Bin()));
    ASSERT_EQ(Meshes(h).size(), 1u);
    const GlbMesh& m = Meshes(h)[0];
    EXPECT_EQ(m.restVertices[1].ny, 0.0f);  // zeros, not the (0, 1, 0) default
    EXPECT_EQ(m.restVertices[1].nz, 0.0f);
    // Alpha tells a colour set read as zeros from an absent one, which would give 255.
    EXPECT_EQ(m.vertices[1].color[3], 0);
    EXPECT_EQ(m.indices, (std::vector<uint16_t>(6, 0)));
}

TEST(Extraction, NormalizedIntegerAttributes) {
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    // RGBA8 colours, normalized: 255 -> 1, 128 -> 128 / 255.
    p.extraAttributes["COLOR_0"] = b.AddAccessor(fixture::U8Bytes({255, 128, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}),
                                                 fixture::kUnsignedByte, "VEC4", 3, true);
    // Texture coordinates as normalized 16-bit: 65535 -> 1.
    p.extraAttributes["TEXCOORD_0"] = b.AddAccessor(fixture::U16Bytes({65535, 0, 0, 32768, 0, 0}),
                                                    fixture::kUnsignedShort, "VEC2", 3, true);
    b.AddNode("body", b.AddMesh("cube", {p}));
    Host h;
    StartWithModel(h, b.Glb());
    ASSERT_EQ(Meshes(h).size(), 1u);
    const RxObjSpace3DVertex& v = Meshes(h)[0].vertices[0];
    EXPECT_EQ(v.color[0], 255);
    // Dividing by 255 and multiplying back in floats may not return exactly 128, and truncation
    // would expose that, so the expected byte goes through the same arithmetic.
    EXPECT_EQ(v.color[1], int(unsigned((128.0f / 255.0f) * 255.0f)));
    EXPECT_EQ(v.u, 1.0f);
    // The second pair is (0, 32768), so v is just above one half, about 0.500008.
    EXPECT_FLOAT_EQ(Meshes(h)[0].vertices[1].v, 32768.0f / 65535.0f);
}

TEST(Extraction, InterleavedPositionsWithByteStride) {
    // Position and normal interleaved in one view, 24 bytes apart.
    std::vector<float> interleaved;
    // Six floats a vertex make the 24-byte stride. Vertex 2 starts at byte 48 and holds (2, 4, 3);
    // if the stride were ignored, a packed read would take byte 24 and find vertex 1's (1, 2, 3).
    for (int i = 0; i < 3; ++i) interleaved.insert(interleaved.end(), {float(i), 2.0f * i, 3, 0, 1, 0});
    fixture::GltfBuilder b;
    const int view = b.AddBufferView(fixture::FloatBytes(interleaved), 24);
    nlohmann::json doc = b.Json();
    doc["accessors"] = {{{"bufferView", view}, {"componentType", fixture::kFloat}, {"type", "VEC3"}, {"count", 3}},
                        {{"bufferView", view}, {"byteOffset", 12}, {"componentType", fixture::kFloat},
                         {"type", "VEC3"}, {"count", 3}}};
    // In nlohmann brace lists, a list made up only of pairs that start with a string becomes an
    // object, and other lists become arrays. The extra outer braces are what make "meshes" and
    // "primitives" arrays of one element.
    doc["meshes"] = {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}}}}}};
    doc["nodes"] = {{{"mesh", 0}}};
    Host h;
    StartWithModel(h, fixture::PackGlb(doc, b.Bin()));
    ASSERT_EQ(Meshes(h).size(), 1u);
    const GlbRestVertex& r = Meshes(h)[0].restVertices[2];
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(r.y, 4.0f);
    EXPECT_EQ(r.z, 3.0f);
    EXPECT_EQ(r.ny, 1.0f);
}

TEST(Extraction, SameMeshesFromAGlbAndFromItsJsonWithADataUri) {
    // Enough vertices that the JSON's base64 is decoded from the file, around the parser.
    fixture::GltfBuilder b;
    std::vector<fixture::Primitive> prims(2);
    for (size_t k = 0; k < prims.size(); ++k) {
        fixture::Primitive& p = prims[k];
        for (int i = 0; i < 300; ++i) {
            // The second primitive's values are shifted by 1, so swapped primitives would not
            // compare equal. The red channel takes the shift off again to stay between 0 and 1.
            const float t = float(i) / 300.0f + float(k);
            p.positions.insert(p.positions.end(), {t, -t, 0.5f * t});
            p.normals.insert(p.normals.end(), {0.0f, 0.6f, 0.8f});
            p.texcoords.insert(p.texcoords.end(), {t, 1.0f - t});
            p.colours.insert(p.colours.end(), {t - float(k), 0.5f, 0.25f, 1.0f});
        }
        // The last i is 297, so the largest index is 299, the last vertex; going further would
        // make the loader skip the primitive.
        for (int i = 0; i + 2 < 300; ++i)
            p.indices.insert(p.indices.end(), {uint32_t(i), uint32_t(i + 2), uint32_t(i + 1)});
    }
    b.AddNode("body", b.AddMesh("cube", prims));
    // One host at a time; the meshes are copied out of each.
    auto load = [](const std::string& file) {
        Host h;
        StartWithModel(h, file);
        // The copies outlive their Host but their `node` pointers refer to the loader's document,
        // so only vertex and index data may be used after this.
        return std::vector<GlbMesh>(Meshes(h).begin(), Meshes(h).end());
    };
    const std::vector<GlbMesh> a = load(b.Glb());
    const std::vector<GlbMesh> c = load(b.GltfWithDataUri());
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(c.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
        ASSERT_EQ(a[m].vertices.size(), 300u);
        ASSERT_EQ(c[m].vertices.size(), 300u);
        ASSERT_EQ(c[m].indices.size(), a[m].indices.size());
        EXPECT_EQ(memcmp(a[m].vertices.data(), c[m].vertices.data(), 300 * sizeof(RxObjSpace3DVertex)), 0);
        EXPECT_EQ(memcmp(a[m].restVertices.data(), c[m].restVertices.data(), 300 * sizeof(GlbRestVertex)), 0);
        EXPECT_EQ(a[m].indices, c[m].indices);
        // The two loads could agree and both be wrong, so the last x and one green byte (0.5 x
        // 255, truncated to 127) are also held against the source data.
        EXPECT_EQ(c[m].restVertices[299].x, prims[m].positions[3 * 299]);
        EXPECT_EQ(c[m].vertices[150].color[1], 127);
    }
}

// A model's load poses it stowed as it makes the rest copies: every drawable vertex holds
// exactly (bit for bit, zeros' signs and NaNs too) what posing the rest copies stowed gives.
TEST(Extraction, StowedPoseAtLoadIsThePoseOfTheRestCopies) {
    fixture::GltfBuilder b;
    const float nan = std::nanf("");
    std::vector<int> roots;
    // These node names give one Static, one Arm and one ArmFlip part; the scene lists them in this
    // order, so mesh i belongs to name i.
    for (const char* name : {"Body", "Arm_001", "Flip_004"}) {
        fixture::Primitive p;
        p.positions = {0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 1.5f, -2.25f, nan, -1e30f, 3.0f, 0.125f};
        p.normals = {0.0f, 1.0f, -0.0f, -0.0f, -0.0f, 1.0f, 0.6f, 0.0f, -0.8f, nan, 0.0f, 0.0f};
        p.indices = {0, 1, 2, 1, 2, 3};
        roots.push_back(b.AddNode(name, b.AddMesh(name, {p})));
    }
    b.SetDefaultScene(b.AddScene(roots));
    host::Host h;
    StartWithModel(h, b.Glb());
    // Taken by mutable reference, not through Meshes(), because the posed flag has to be cleared
    // below.
    std::vector<GlbMesh>& meshes = h.Var<std::vector<GlbMesh>>("g_BumperMeshes");
    ASSERT_EQ(meshes.size(), 3u);
    std::vector<std::vector<RxObjSpace3DVertex>> loaded;
    for (GlbMesh& m : meshes) {
        // The vertices must be copied before the pose call, which writes to the same arrays.
        loaded.emplace_back(m.vertices.begin(), m.vertices.end());
        m.posed = false;  // posed afresh from the rest copies
    }
    // A deploy amount of 0 is the stowed pose. The symbol is the mangled name of
    // ApplyDeployPose(float), so a change of its name or parameter must be repeated here.
    ModFunction<void (*)(float)>(h, "_Z15ApplyDeployPosef")(0.0f);
    for (size_t i = 0; i < meshes.size(); ++i) {
        ASSERT_EQ(meshes[i].vertices.size(), 4u);
        // Compared as bytes, since a float comparison would treat -0 and 0 as equal and a NaN as
        // unequal to itself.
        EXPECT_EQ(memcmp(meshes[i].vertices.data(), loaded[i].data(), 4 * sizeof(RxObjSpace3DVertex)), 0)
            << meshes[i].kind;
        EXPECT_EQ(meshes[i].restVertices[1].y, 0.0f);
        // Comparing with 0 would accept either sign, so the sign bit is read to show that the rest
        // copy kept -0.
        EXPECT_TRUE(std::signbit(meshes[i].restVertices[1].x));  // as read
    }
    EXPECT_EQ(meshes[1].kind, Arm);
    EXPECT_EQ(meshes[2].kind, ArmFlip);
}
