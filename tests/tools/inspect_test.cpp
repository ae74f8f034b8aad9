// ./korvex inspect on models written here: the kind and rule of each part, the warnings a
// model maker needs, the exit code, and the pictures of the project's own model.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/default_assets.h"
#include "inspect/inspect.h"
#include "inspect_run.h"
#include "support/gltf_builder.h"

namespace {

namespace fs = std::filesystem;

// A 2 x 2 cm square in the glTF x-y plane at (x, y), scaled by `size` metres.
fixture::Primitive Square(float x, float y, float size = 0.1f) {
    // `size` is the side length in metres, so the default gives a 10 cm square: Square(0.2f, 0)
    // spans x 0.2 to 0.3 and y 0 to 0.1. Corners run from the lower left, counter-clockwise seen
    // from +Z; tests that add texcoords list them in this order.
    fixture::Primitive p;
    p.positions = {x, y, 0, x + size, y, 0, x + size, y + size, 0, x, y + size, 0};
    // Both triangles share the diagonal from corner 0 to corner 2. Four vertices and six indices
    // are what the bad-index case's message counts on.
    p.indices = {0, 1, 2, 0, 2, 3};
    return p;
}

// What InspectRun holds plus the picture folder, so a test can look for the files a run wrote.
struct Result {
    int code = -1;
    std::string report;
    fs::path out;
};

// Gives each test a temporary folder of its own for the model, its side files and the pictures.
// Tests that loop over cases reuse that folder, and each call to Inspect overwrites korvex.glb in
// it.
class InspectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char dir[] = "/tmp/korvex-inspect-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes `bytes` as the model and runs inspect on it in this process. The name korvex.glb is
    // used even when the bytes are JSON text or no model at all. The validator stays off, and
    // pictures are drawn only when asked for.
    Result Inspect(const std::string& bytes, bool pictures = false) {
        const fs::path model = dir_ / "korvex.glb";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // inspect opens the file.
        std::ofstream(model, std::ios::binary) << bytes;
        inspect::Options options;
        options.model = model.string();
        options.out = (dir_ / "pictures").string();
        options.validator = false;
        options.pictures = pictures;
        const InspectRun inspected = RunInspect(options);
        return {inspected.code, inspected.report, options.out};
    }

    // The report's line for a part: the row that starts with the node's label.
    static std::string Row(const std::string& report, const std::string& node) {
        // The newline and two spaces tie the match to a row's start, and the space after the label
        // stops a longer name from matching: "korvex_net" does not find the row of
        // "korvex_net.004". The first matching row wins; no match gives an empty string.
        size_t at = report.find("\n  " + node + " ");
        if (at == std::string::npos) return "";
        // Steps over the newline that was part of the search text, so the row begins with its two
        // spaces.
        at += 1;
        // On a last line without a newline, find gives npos; the count is then larger than what is
        // left, and substr stops at the end of the report.
        return report.substr(at, report.find('\n', at) - at);
    }

    fs::path dir_;
};

TEST_F(InspectTest, NamesTheKindAndTheRuleOfEachPart) {
    fixture::GltfBuilder b;
    // The rows also fix how the rules rank and differ. "part_004_net" holds both "004" and "net",
    // and "004" wins. "003" counts in a mesh name (net_003) but not in a node name (x003). Case
    // matters: the mesh name "Net" does not match "net".
    struct Case {
        const char* node;
        const char* mesh;
        const char* label;  // how the row starts
        const char* kind;
        const char* rule;
    } cases[] = {
        {"part_004_net", "m1", "part_004_net", "flipping part", "node name has \"004\""},
        {"hinge.001", "m2", "hinge.001", "arm", "node name has \"001\""},
        {"korvex_net", "m3", "korvex_net", "arm", "node name has \"net\""},
        {"x003", "cube", "x003", "body", "no name rule matched"},
        {"", "net_003", "(unnamed)", "flipping part", "mesh name has \"003\""},
        {"claw", "claw004", "claw", "flipping part", "mesh name has \"004\""},
        {"Body", "Net", "Body", "body", "no name rule matched"},
    };
    std::vector<int> roots;
    float x = 0;
    // Each square is 0.1 m wide and x grows by 0.12 before use, so the first spans 0.12 to 0.22,
    // the next starts at 0.24, and the parts stand 2 cm apart.
    for (const Case& c : cases) roots.push_back(b.AddNode(c.node, b.AddMesh(c.mesh, {Square(x += 0.12f, 0)})));
    b.SetDefaultScene(b.AddScene(roots));
    const Result run = Inspect(b.Glb());
    EXPECT_EQ(run.code, 0) << run.report;
    for (const Case& c : cases) {
        const std::string row = Row(run.report, c.label);
        ASSERT_FALSE(row.empty()) << c.label << "\n" << run.report;
        // With a space on both sides the kind must stand as a word of its own: " arm " is not
        // found inside a name such as "arm_net".
        EXPECT_NE(row.find(std::string(" ") + c.kind + " "), std::string::npos) << row;
        EXPECT_NE(row.find(c.rule), std::string::npos) << row;
    }
    // One mesh per row of the table: adding or removing a case changes this count.
    EXPECT_NE(run.report.find("Korvex: GLB loaded successfully! Meshes=7"), std::string::npos) << run.report;
}

TEST_F(InspectTest, WarnsOfWhatAModelMakerMustFixWithTheNodeItConcerns) {
    // `what` only labels a failure. An empty `node` means the warning concerns the whole file and
    // carries no "node '...'" prefix.
    struct Case {
        const char* what;
        std::string model;
        const char* node;
        const char* warning;
    };
    std::vector<Case> cases;
    {
        // 70 000 vertices without indices: those past 65 535 wrap back to 0.
        fixture::GltfBuilder b;
        // A grid 300 vertices wide at 1 mm steps: the last vertex, 69999, lies at x 0.299, y
        // 0.233. The part stays the size of a bumper, so the warning about wrong units does not
        // join the one expected here.
        fixture::Primitive big;
        for (int i = 0; i < 70000; ++i)
            big.positions.insert(big.positions.end(), {0.001f * float(i % 300), 0.001f * float(i / 300), 0.0f});
        const int body = b.AddNode("heavy_body", b.AddMesh("scan", {big}));
        // The models here carry a "korvex_net" arm, except the one made to lack it. Without it the
        // "no arm part" warning would be added and the count of one would fail.
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        cases.push_back({"70 000 vertices", b.Glb(), "heavy_body", "70000 vertices: indices are 16 bits"});
    }
    {
        fixture::GltfBuilder b;
        fixture::Primitive bad = Square(0, 0);
        // The last entry, index 5, points to vertex 9 while the square has vertices 0 to 3; the
        // message quotes both numbers.
        bad.indices = {0, 1, 2, 0, 2, 9};
        // The sound square goes first, so the bad primitive is number 1 counted from 0, as in
        // "frame #1".
        const int body = b.AddNode("frame", b.AddMesh("frame", {Square(0.2f, 0), bad}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        cases.push_back({"index past", b.Glb(), "frame", "frame #1 left out: an index past the vertices (index 5 is 9, 4 vertices)"});
    }
    {
        // Made in centimetres: 100 units across read as 100 m.
        fixture::GltfBuilder b;
        // x runs from -50 to 50 and y from 0 to 100, which gives the 100.0 m in the message. The
        // arm, x 0 to 10 and y 5 to 15, lies inside that range and does not widen it.
        const int body = b.AddNode("bumper", b.AddMesh("bumper", {Square(-50, 0, 100)}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 5, 10)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        cases.push_back({"100 m", b.Glb(), "", "the model is 100.0 m across, far larger than a bumper: likely the wrong units"});
    }
    {
        fixture::GltfBuilder b;
        fixture::Primitive lines = Square(0, 0);
        lines.mode = 1;
        // Again the second primitive is the faulty one, hence "frame #1". The data is a valid
        // square; only its mode differs.
        const int body = b.AddNode("frame", b.AddMesh("frame", {Square(0.2f, 0), lines}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        cases.push_back({"lines", b.Glb(), "frame", "frame #1 left out: not triangles (mode 1: lines)"});
    }
    // Both rounds build the same textured part and differ only in how the image is given: by a
    // URI, or as embedded bytes that are no picture.
    for (bool byUri : {true, false}) {
        fixture::GltfBuilder b;
        fixture::Material m;
        m.baseColourTexture = b.AddTexture(byUri ? b.AddImageUri("paint.png", "paint") : b.AddImage("not a picture", "paint"));
        fixture::Primitive painted = Square(0, 0);
        painted.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
        painted.material = b.AddMaterial(m);
        const int body = b.AddNode("frame", b.AddMesh("frame", {painted}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        cases.push_back({byUri ? "image by URI" : "corrupt image", b.Glb(), "frame",
                         byUri ? "not decoded: images given by URI are not decoded"
                               : "not decoded: the decoder refused it (not PNG or JPEG data)"});
    }
    {
        fixture::GltfBuilder b;
        // Neither the node name nor the mesh name matches a name rule, so the single part is a
        // body and nothing counts as an arm.
        b.SetDefaultScene(b.AddScene({b.AddNode("frame", b.AddMesh("frame", {Square(0, 0)}))}));
        cases.push_back({"no arm", b.Glb(), "", "no arm part: nothing will move"});
    }
    for (const Case& c : cases) {
        const Result run = Inspect(c.model);
        // Warnings alone do not fail a run: the model still loads, so the exit code stays 0.
        EXPECT_EQ(run.code, 0) << c.what;
        // `*c.node` is the first character, which is zero for an empty name; the line is then just
        // "warning: ".
        const std::string line = std::string("warning: ") + (*c.node ? std::string("node '") + c.node + "': " : "");
        const size_t at = run.report.find(line);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << run.report;
        // The search starts at the warning's prefix, so the same words earlier in the report do
        // not count.
        EXPECT_NE(run.report.find(c.warning, at), std::string::npos) << c.what << "\n" << run.report;
        // Each model warns of that one thing only.
        EXPECT_NE(run.report.find("--- warnings (1)"), std::string::npos) << c.what << "\n" << run.report;
    }
}

// What an export loses that the game will not show, each named with its node and the way
// out: every case an editor or a compressor commonly produces.
TEST_F(InspectTest, NamesWhatAnExportLosesWithTheNodeAndTheWayOut) {
    // `wayOut` is the advice that must stand on the same report line as `warning`, after it.
    struct Case {
        const char* what;
        std::string model;
        const char* node;
        const char* warning;
        const char* wayOut;
    };
    // A body and an arm, each a square; `edit` changes the document before it is packed.
    auto model = [](const std::string& bodyNode, void (*edit)(nlohmann::json&), std::string* bin = nullptr,
                    fixture::Primitive body = Square(0.2f, 0)) {
        fixture::GltfBuilder b;
        // The body becomes node 0 and the arm node 1, so a node appended by `edit` gets index 2.
        // The edits below rely on this numbering.
        const int root = b.AddNode(bodyNode, b.AddMesh("frame", {body}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({root, arm}));
        nlohmann::json doc = b.Json();
        if (edit) edit(doc);
        // `edit` changes only the JSON. The binary chunk stays the builder's unless `bin` is
        // given, so an edit has to leave the buffer views matching those bytes.
        return fixture::PackGlb(doc, bin ? *bin : b.Bin());
    };
    std::vector<Case> cases = {
        {"a turned, scaled parent", model("frame", [](nlohmann::json& d) {
             // The quaternion (x, y, z, w) is a turn of 90 degrees about +Y. The new node takes
             // the body, node 0, as its child.
             d["nodes"].push_back({{"name", "holder"}, {"rotation", {0, 0.7071068, 0, 0.7071068}}, {"scale", {2, 2, 2}}, {"children", {0}}});
             // The scene's first root was the body. Pointing it at the holder leaves the body
             // reachable only through its parent, so the parent's transform applies to it.
             d["scenes"][0]["nodes"][0] = 2;
         }), "frame", "its parent 'holder' moves its mesh", "./korvex fix"},
        {"Blender's second Bolt", model("Bolt.001", nullptr), "Bolt.001",
         "node 'Bolt.001' is an arm part only because of the editor's duplicate suffix '.001'", "rename it in Blender"},
        {"texture transform required", model("frame", [](nlohmann::json& d) {
             d["extensionsUsed"] = {"KHR_texture_transform"};
             d["extensionsRequired"] = {"KHR_texture_transform"};
         }), "", "the file requires KHR_texture_transform; texture offsets, rotations and scales are lost", "Blender"},
    };
    {
        fixture::Primitive q = Square(0, 0);
        fixture::GltfBuilder b;
        // Four shorts per vertex, x, y, z and one of padding, give the stride of 8 that keeps each
        // vertex on a 4-byte boundary. The values are at most 100, so the unsigned writer yields
        // the same bytes as signed shorts would.
        const int pos = b.AddAccessor(fixture::U16Bytes({0, 0, 0, 0, 100, 0, 0, 0, 100, 100, 0, 0, 0, 100, 0, 0}),
                                      fixture::kShort, "VEC3", 4, false, 8);
        fixture::Primitive p;
        p.indices = {0, 1, 2, 0, 2, 3};
        // `positions` stays empty, so the builder writes no float POSITION and this accessor takes
        // its place.
        p.extraAttributes["POSITION"] = pos;
        const int body = b.AddNode("frame", b.AddMesh("frame", {p}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        nlohmann::json doc = b.Json();
        doc["extensionsUsed"] = {"KHR_mesh_quantization"};
        // Node 0 is the body. The scale brings the stored 100 back to 0.1 m, the size of the other
        // squares.
        doc["nodes"][0]["scale"] = {0.001, 0.001, 0.001};
        cases.push_back({"quantized positions", fixture::PackGlb(doc, b.Bin()), "frame",
                         "frame #0 has its POSITION quantized (16-bit integers", "./korvex fix"});
    }
    {
        // Modelled at the arm's end (transforms applied): the game lifts it 0.56 m more.
        fixture::GltfBuilder b;
        const int body = b.AddNode("frame", b.AddMesh("frame", {Square(0.2f, 0)}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        // "004" makes this a flipping part. Its square spans y 0.52 to 0.62, already around the
        // hinge height of 0.56, so the lift puts it at 1.08 to 1.18.
        const int claw = b.AddNode("claw_004", b.AddMesh("claw", {Square(-0.05f, 0.52f)}));
        b.SetDefaultScene(b.AddScene({body, arm, claw}));
        cases.push_back({"claw at its hinge's place", b.Glb(), "claw_004", "so it floats 0.56 m above the arm's end",
                         "put its origin on the hinge"});
    }
    for (const char* format : {"webp", "avif"}) {
        fixture::GltfBuilder b;
        // The length is given because the data holds zero bytes, at which a plain literal would
        // end. In the AVIF text the literal is split after \x1c, since the "f" of "ftyp" would
        // otherwise be read as another hex digit.
        const std::string bytes = std::string(format) == "webp" ? std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)
                                                                 : std::string("\0\0\0\x1c" "ftypavif\0\0\0\0", 16);
        const int image = b.AddImage(bytes, "paint", std::string("image/") + format);
        fixture::Material m;
        // The texture has no source of its own; the image is reached only through the extension
        // entry added to the document below.
        m.baseColourTexture = b.AddTexture(-1);
        fixture::Primitive painted = Square(0, 0);
        painted.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
        painted.material = b.AddMaterial(m);
        const int body = b.AddNode("frame", b.AddMesh("frame", {painted}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        nlohmann::json doc = b.Json();
        const std::string ext = std::string("EXT_texture_") + format;
        // operator[] creates the missing "extensions" objects on the way. Texture 0 is the one
        // made above.
        doc["textures"][0]["extensions"][ext]["source"] = image;
        doc["extensionsUsed"] = {ext};
        cases.push_back({ext == "EXT_texture_webp" ? "WebP texture" : "AVIF texture", fixture::PackGlb(doc, b.Bin()), "frame",
                         std::string(format) == "webp" ? "not decoded: WebP (EXT_texture_webp), which the game does not decode"
                                                       : "not decoded: AVIF (EXT_texture_avif), which the game does not decode",
                         "export the texture as PNG or JPEG"});
    }
    {
        // An 8192 x 8192 PNG: its header says so.
        std::string png = "\x89PNG\r\n\x1a\n";
        // Width and height are big-endian: 00 00 20 00 is 0x2000, or 8192. The length of 21 is
        // given because of the zero bytes. No pixel data follows, so the expected size can come
        // only from this header.
        png += std::string("\0\0\0\x0dIHDR\0\0\x20\0\0\0\x20\0\x08\x06\0\0\0", 21);
        png += std::string(4, '\0');
        fixture::GltfBuilder b;
        fixture::Material m;
        m.baseColourTexture = b.AddTexture(b.AddImage(png, "huge"));
        fixture::Primitive painted = Square(0, 0);
        painted.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
        painted.material = b.AddMaterial(m);
        const int body = b.AddNode("frame", b.AddMesh("frame", {painted}));
        const int arm = b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0.3f)}));
        b.SetDefaultScene(b.AddScene({body, arm}));
        cases.push_back({"8192 x 8192 PNG", b.Glb(), "frame",
                         "not decoded: PNG of 8192 x 8192 pixels, over the game's limit of 4096 x 4096", "scale it down"});
    }
    for (const Case& c : cases) {
        const Result run = Inspect(c.model);
        EXPECT_EQ(run.code, 0) << c.what << "\n" << run.report;
        const std::string line = std::string("warning: ") + (*c.node ? std::string("node '") + c.node + "': " : "");
        const size_t at = run.report.find(line + "");
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << run.report;
        // When the warning is missing both searches give npos, which is harmless here; the
        // assertion on `found` ends the test before substr would use it.
        const size_t end = run.report.find('\n', run.report.find(c.warning, at));
        const size_t found = run.report.find(c.warning, at);
        ASSERT_NE(found, std::string::npos) << c.what << "\n" << run.report;
        // Only the rest of the warning's own line is searched, so advice belonging to another line
        // does not satisfy the check.
        EXPECT_NE(run.report.substr(found, end - found).find(c.wayOut), std::string::npos) << c.what << "\n" << run.report;
        EXPECT_NE(run.report.find("--- warnings (1)"), std::string::npos) << c.what << "\n" << run.report;
    }
}

// A model whose geometry exists only compressed is refused by the library; inspect says
// so and how to make one it draws.
TEST_F(InspectTest, RequiredDracoIsRefusedAndSaysHowToExportIt) {
    fixture::GltfBuilder b;
    b.SetDefaultScene(b.AddScene({b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0)}))}));
    nlohmann::json doc = b.Json();
    doc["extensionsUsed"] = doc["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    // Buffer view 0 holds plain vertex data, not a Draco stream. The ordinary accessors stay in
    // the primitive too; listing the extension as required is enough for the refusal expected
    // below.
    doc["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"] = {{"bufferView", 0}, {"attributes", {{"POSITION", 0}}}};
    const Result run = Inspect(fixture::PackGlb(doc, b.Bin()));
    // Unlike the cases that only warn, a refused model gives exit code 1, yet the report still has
    // to carry both warnings: one for the file and one for the node.
    EXPECT_EQ(run.code, 1) << run.report;
    EXPECT_NE(run.report.find("Korvex: Failed to parse GLB file! Result=4"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("warning: the file requires KHR_draco_mesh_compression; the game refuses the whole model"),
              std::string::npos) << run.report;
    EXPECT_NE(run.report.find("warning: node 'korvex_net': arm #0 is compressed (KHR_draco_mesh_compression)"),
              std::string::npos) << run.report;
}

// Inspect places a buffer file under the name the library will open (exporters write a
// space as %20), and by the library's own rule: "mesh..v2.bin" is a name, not a step up.
TEST_F(InspectTest, PlacesABufferFileWhereTheLibraryOpensIt) {
    const struct {
        const char* uri;
        const char* file;
    } cases[] = {{"my%20data.bin", "my data.bin"}, {"mesh..v2.bin", "mesh..v2.bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        fixture::GltfBuilder b;
        b.SetDefaultScene(b.AddScene({b.AddNode("korvex_net", b.AddMesh("arm", {Square(0, 0)}))}));
        // The bytes are stored under the decoded name while the document keeps the URI as written,
        // so the load succeeds only if "my%20data.bin" is resolved to "my data.bin".
        std::ofstream(dir_ / c.file, std::ios::binary) << b.Bin();
        const Result run = Inspect(b.GltfWithBufferFile(c.uri));
        EXPECT_EQ(run.code, 0) << run.report;
        EXPECT_NE(run.report.find("Korvex: GLB loaded successfully! Meshes=1"), std::string::npos) << run.report;
        EXPECT_EQ(run.report.find("not found beside the model"), std::string::npos) << run.report;
    }
}

TEST_F(InspectTest, ExitsNonZeroWhenTheLibraryCannotLoadTheFile) {
    // The last case parses and logs a successful load, but with no meshes there is nothing to
    // draw, and it must still exit with 1. The glTF 1.0 header is given its length of 20 because
    // it contains zero bytes.
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"not glTF", "this is not a model", "Korvex: Failed to parse GLB file! Result=3  (invalid JSON)"},
        {"a glTF 1.0 file", std::string("glTF\x01\0\0\0\x14\0\0\0\0\0\0\0JSON", 20),
         "Korvex: Failed to parse GLB file! Result=9  (legacy glTF: a glTF 1.0 file)"},
        {"no meshes", fixture::PackGlb({{"asset", {{"version", "2.0"}}}}, ""), "Korvex: GLB loaded successfully! Meshes=0"},
    };
    for (const Case& c : cases) {
        const Result run = Inspect(c.bytes);
        EXPECT_EQ(run.code, 1) << c.what << "\n" << run.report;
        EXPECT_NE(run.report.find(c.logged), std::string::npos) << c.what << "\n" << run.report;
        EXPECT_FALSE(fs::exists(run.out / "contact_sheet.png")) << c.what;
    }
}

TEST_F(InspectTest, TheProjectsOwnModelGivesItsPartsAndEveryPicture) {
    const Result run = Inspect(assets::DeviceGlb(), true);
    EXPECT_EQ(run.code, 0) << run.report;
    EXPECT_NE(Row(run.report, "bumper_frame").find(" body "), std::string::npos) << run.report;
    // Row's trailing space matters here, as the model also has a part called "korvex_net.004".
    EXPECT_NE(Row(run.report, "korvex_net").find(" arm "), std::string::npos) << run.report;
    EXPECT_NE(Row(run.report, "korvex_net.004").find(" flipping part "), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("32x16 'hazard_stripes'"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("--- warnings (0)"), std::string::npos) << run.report;
    // Three poses from three views make nine device pictures; the rope picture and the contact
    // sheet come on top.
    for (const char* pose : {"stowed", "half", "lowered"})
        for (const char* view : {"side", "front", "three-quarter"})
            EXPECT_TRUE(fs::exists(run.out / (std::string("device_") + pose + "_" + view + ".png"))) << pose << view;
    EXPECT_TRUE(fs::exists(run.out / "rope_side.png"));
    EXPECT_TRUE(fs::exists(run.out / "contact_sheet.png"));
}

// The rope model is read and logged, never drawn: its own lines, a warning when it fails
// to load, and a word that the rope in the pictures is not the file's.
TEST_F(InspectTest, ReportsTheRopeModelsLoadAndThatTheRopeDrawnIsNotTheFile) {
    const std::string device = assets::DeviceGlb();
    // `warned` is not the same as a failed parse: a rope file without meshes logs a successful
    // load and is still warned about.
    struct Case {
        const char* what;
        std::string rope;
        const char* logged;
        bool warned;
    } cases[] = {
        {"broken", "glTF but not really", "E/PoliceKorvex: Korvex: Failed to parse rope.glb! Result=", true},
        {"no meshes", fixture::PackGlb({{"asset", {{"version", "2.0"}}}}, ""),
         "I/PoliceKorvex: Korvex: rope.glb loaded successfully! Meshes=0", true},
        {"the default", assets::RopeGlb(), "I/PoliceKorvex: Korvex: rope.glb loaded successfully! Meshes=1", false},
    };
    for (const Case& c : cases) {
        const fs::path model = dir_ / "korvex.glb", rope = dir_ / "my_rope.glb";
        std::ofstream(model, std::ios::binary) << device;
        std::ofstream(rope, std::ios::binary) << c.rope;
        // The options are filled in here because the fixture's Inspect has no way to pass a rope
        // file.
        inspect::Options options;
        options.model = model.string();
        options.rope = rope.string();
        options.validator = false;
        options.pictures = false;
        const auto [code, report] = RunInspect(options);
        EXPECT_EQ(code, 0) << c.what;  // the device model itself loaded
        // The searches for the logged line and the note start at this heading, so the device
        // model's own log lines cannot satisfy them.
        const size_t section = report.find("--- the rope model (" + rope.string() + "): the library's lines");
        ASSERT_NE(section, std::string::npos) << c.what << "\n" << report;
        EXPECT_NE(report.find(c.logged, section), std::string::npos) << c.what << "\n" << report;
        // The sentence is wrapped in the report, so the text searched for includes the line break
        // and the indent after it.
        EXPECT_NE(report.find("it does\n  not come from the rope file", section), std::string::npos) << c.what;
        const bool warned = report.find("warning: the rope model " + rope.string()) != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.what << "\n" << report;
        // The device model adds no warning of its own, so the count is zero exactly when the rope
        // is not warned about.
        EXPECT_EQ(report.find("--- warnings (0)") != std::string::npos, !c.warned) << c.what;
    }
}

// Without --out the pictures go under the build, not into the folder inspect runs in.
TEST_F(InspectTest, PicturesGoUnderTheBuildByDefault) {
    const fs::path model = dir_ / "korvex.glb";
    std::ofstream(model, std::ios::binary) << assets::DeviceGlb();
    const fs::path here = dir_ / "here";
    fs::create_directory(here);
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process. It is put back right after the run and
    // before any assertion, so a failing check cannot leave later tests inside a folder that
    // TearDown deletes.
    fs::current_path(here);
    // `out` is left unset on purpose, as the default folder is what this test looks at; `pictures`
    // keeps its default too.
    inspect::Options options;
    options.model = model.string();
    options.validator = false;
    const auto [code, report] = RunInspect(options);
    fs::current_path(before);
    EXPECT_EQ(code, 0) << report;
    EXPECT_TRUE(fs::is_empty(here));
    // The slash is part of the search, so the printed folder must be an absolute path.
    const size_t at = report.find("--- pictures in /");
    ASSERT_NE(at, std::string::npos) << report;
    // "--- pictures in " is 16 characters long, so the path is cut from its leading slash up to
    // the end of the line.
    const std::string dir = report.substr(at + 16, report.find('\n', at) - at - 16);
    EXPECT_EQ(fs::path(dir).filename(), "inspect") << dir;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "contact_sheet.png")) << dir;
}

}  // namespace
