// The model's JSON as the reader takes it in its one pass: strict JSON, the number kinds,
// escapes, the last of a repeated member, and what each member reads as.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <tiny_gltf.h>

#include "assets/gltf_reader.h"

namespace {

using Check = std::function<void(const tinygltf::Model&)>;

// One JSON text, the result its parse must give and, where the content matters, a check of the
// document. A null check means that the result alone is tested.
struct JsonCase {
    const char* what;
    // A std::string, since one case carries a zero byte that a C string would end at; that case
    // passes its length of 32 explicitly.
    std::string text;
    GltfResult result;
    Check check;  // on the document, when it parses
};

// Names the case by its description when GoogleTest prints the parameter.
std::ostream& operator<<(std::ostream& os, const JsonCase& c) { return os << c.what; }

// A bare member without the outer braces, to be pasted into a document. By index: 0 is VEC3, 1 is
// VEC2 and 2 is VEC4, all of floats (5126). The attribute case below refers to them by these
// numbers.
const char* const kThreeAccessors =
    "\"accessors\": [{\"componentType\": 5126, \"count\": 1, \"type\": \"VEC3\"},"
    "{\"componentType\": 5126, \"count\": 1, \"type\": \"VEC2\"},"
    "{\"componentType\": 5126, \"count\": 1, \"type\": \"VEC4\"}]";

// Broken JSON outranks a refused member: a byteLength of -1 followed by `tru` gives
// kGltfInvalidJson. The nesting limit comes first, though: 70 open brackets give kGltfInvalidGltf
// before the missing ends are noticed. For numbers the edge is double's range:
// 17976931348623157e292 is the largest double and passes, ...159e292 does not; 300 digits fit and
// 400 overflow, while -1e-400 merely underflows. The index 4294967296 is 2^32, whose low 32 bits
// are 0, so it names node 0.
const JsonCase kCases[] = {
    // Not JSON.
    {"text after the document", "{} x", kGltfInvalidJson, nullptr},
    {"a comma before the brace", "{\"a\": 1,}", kGltfInvalidJson, nullptr},
    {"a leading zero", "{\"a\": 01}", kGltfInvalidJson, nullptr},
    {"a minus alone", "{\"a\": -}", kGltfInvalidJson, nullptr},
    {"a fraction without digits", "{\"a\": 1.}", kGltfInvalidJson, nullptr},
    {"a literal cut short", "{\"a\": tru}", kGltfInvalidJson, nullptr},
    {"a tab inside a string", "{\"a\": \"x\ty\"}", kGltfInvalidJson, nullptr},
    {"an unknown escape", "{\"a\": \"\\x\"}", kGltfInvalidJson, nullptr},
    {"a lone high surrogate", "{\"a\": \"\\ud800\"}", kGltfInvalidJson, nullptr},
    {"a lone low surrogate", "{\"a\": \"\\udc00x\"}", kGltfInvalidJson, nullptr},
    {"an overlong UTF-8 slash", "{\"a\": \"\xC0\xAF\"}", kGltfInvalidJson, nullptr},
    {"a UTF-8 surrogate", "{\"a\": \"\xED\xA0\x80\"}", kGltfInvalidJson, nullptr},
    {"a string never closed", "{\"a\": \"abc", kGltfInvalidJson, nullptr},
    {"a number past double's range", "{\"a\": 1e309}", kGltfInvalidJson, nullptr},
    {"the first double past the largest", "{\"a\": 17976931348623159e292}", kGltfInvalidJson, nullptr},
    {"an integer of 400 digits", "{\"a\": " + std::string(400, '9') + "}", kGltfInvalidJson, nullptr},
    {"a refused member before broken text", "{\"buffers\": [{\"byteLength\": -1}], \"x\": tru}",
     kGltfInvalidJson, nullptr},
    {"broken text past the nesting limit", "{\"a\": " + std::string(70, '['), kGltfInvalidGltf, nullptr},
    // JSON, if unusual.
    {"the largest double", "{\"a\": 17976931348623157e292, \"b\": -1e-400}", kGltfSuccess, nullptr},
    {"a surrogate pair and UTF-8", "{\"a\": \"\\ud83d\\ude00 \xF0\x9F\x98\x80 \xC3\xA9\"}", kGltfSuccess,
     nullptr},
    {"an integer of 300 digits, passed over", "{\"a\": " + std::string(300, '9') + "}", kGltfSuccess, nullptr},
    {"a key and a name written with escapes", "{\"n\\u006fdes\": [{\"name\": \"A\\u00e9\\n\\\"\"}]}",
     kGltfSuccess,
     [](const tinygltf::Model& m) {
         ASSERT_EQ(m.nodes.size(), 1u);
         EXPECT_EQ(m.nodes[0].name, "A\xC3\xA9\n\"");
     }},
    // Members.
    {"the last of a repeated member counts", "{\"nodes\": [{\"mesh\": 5, \"mesh\": -1}]}", kGltfSuccess,
     [](const tinygltf::Model& m) { EXPECT_EQ(m.nodes[0].mesh, -1); }},
    {"a repeated section counts once", "{\"nodes\": [{}, {}], \"nodes\": [{\"name\": \"b\"}]}", kGltfSuccess,
     [](const tinygltf::Model& m) {
         // The first list has two nodes and the second one. A size of 1 shows that the later list
         // replaces the earlier; appending would give 3.
         ASSERT_EQ(m.nodes.size(), 1u);
         EXPECT_EQ(m.nodes[0].name, "b");
     }},
    {"a refused section written again counts as written last",
     "{\"bufferViews\": [{\"buffer\": 0}], \"buffers\": [{\"byteLength\": 4}], "
     "\"bufferViews\": [{\"buffer\": 0, \"byteLength\": 4}]}",
     kGltfSuccess, [](const tinygltf::Model& m) { EXPECT_EQ(m.bufferViews[0].byteLength, 4u); }},
    {"a refused member written again counts as written last",
     "{\"meshes\": [{\"primitives\": [7], \"primitives\": [{}]}], \"images\": [{\"uri\": 1, \"uri\": \"a.png\"}]}",
     kGltfSuccess, [](const tinygltf::Model& m) {
         // A primitive of 7 would be refused if it stood alone, so a refusal has to wait until the
         // object ends and must be dropped when the member comes again.
         EXPECT_EQ(m.meshes[0].primitives.size(), 1u);
         EXPECT_EQ(m.images[0].uri, "a.png");
     }},
    {"a zero byte ends the text", std::string("{\"nodes\": [{}]}\0 not JSON at all", 32), kGltfSuccess,
     [](const tinygltf::Model& m) { EXPECT_EQ(m.nodes.size(), 1u); }},
    {"an index takes its integer's low 32 bits",
     "{\"nodes\": [{}], \"scene\": 0, \"scenes\": [{\"nodes\": [4294967296]}]}", kGltfSuccess,
     [](const tinygltf::Model& m) { EXPECT_EQ(m.scenes[0].nodes, std::vector<int>{0}); }},
    {"a float where an index goes is passed over", "{\"nodes\": [{\"mesh\": 0.0}]}", kGltfSuccess,
     [](const tinygltf::Model& m) { EXPECT_EQ(m.nodes[0].mesh, -1); }},
    {"children up to the first that is no integer",
     "{\"nodes\": [{\"children\": [1, \"x\", 2]}, {}, {}]}", kGltfSuccess,
     [](const tinygltf::Model& m) { EXPECT_EQ(m.nodes[0].children, std::vector<int>{1}); }},
    {"minus zero is no byte length", "{\"buffers\": [{\"byteLength\": -0}]}", kGltfInvalidGltf, nullptr},
    {"a byte length as a float", "{\"buffers\": [{\"byteLength\": 4.0}]}", kGltfInvalidGltf, nullptr},
    {"a section element that is no object", "{\"textures\": [{}, 3]}", kGltfInvalidGltf, nullptr},
    {"a section that is no array is passed over", "{\"textures\": {\"source\": 0}}", kGltfSuccess,
     [](const tinygltf::Model& m) { EXPECT_TRUE(m.textures.empty()); }},
    {"the last attribute of a kind counts, under the kind's name",
     std::string("{") + kThreeAccessors +
         ", \"meshes\": [{\"primitives\": [{\"attributes\": {\"COLOR_1\": 0, \"TEXCOORD\": 1, "
         "\"COLOR_0\": 2, \"TEXCOORD_1\": 1, \"_X\": 0}}]}]}",
     kGltfSuccess,
     [](const tinygltf::Model& m) {
         // COLOR_1 and COLOR_0 both go under COLOR_0, so accessor 2, written later, replaces
         // accessor 0. TEXCOORD without a number becomes TEXCOORD_0, while TEXCOORD_1 and _X keep
         // their names.
         const std::map<std::string, int> want = {{"COLOR_0", 2}, {"TEXCOORD_0", 1}, {"TEXCOORD_1", 1}, {"_X", 0}};
         EXPECT_EQ(m.meshes[0].primitives[0].attributes, want);
         // The primitive gives no mode, and glTF's default is 4, triangles.
         EXPECT_EQ(m.meshes[0].primitives[0].mode, 4);
     }},
    {"an index accessor that is no integer", "{\"meshes\": [{\"primitives\": [{\"indices\": \"0\"}]}]}",
     kGltfInvalidGltf, nullptr},
    {"an accessor of an unknown component type",
     "{\"accessors\": [{\"componentType\": 5131, \"count\": 1, \"type\": \"VEC3\"}]}", kGltfInvalidGltf, nullptr},
    {"an accessor without a count", "{\"accessors\": [{\"componentType\": 5126, \"type\": \"VEC3\"}]}",
     kGltfInvalidGltf, nullptr},
    {"a sparse block without values",
     "{\"accessors\": [{\"componentType\": 5126, \"count\": 1, \"type\": \"VEC3\", "
     "\"sparse\": {\"count\": 1, \"indices\": {\"bufferView\": 0, \"componentType\": 5121}}}]}",
     kGltfInvalidGltf, nullptr},
    {"a stride that is no multiple of four",
     "{\"buffers\": [{\"byteLength\": 8}], \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 8, \"byteStride\": 6}]}",
     kGltfInvalidGltf, nullptr},
    {"a stride past 252",
     "{\"buffers\": [{\"byteLength\": 8}], \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 8, \"byteStride\": 256}]}",
     kGltfInvalidGltf, nullptr},
    {"an emissive factor of two numbers", "{\"materials\": [{\"emissiveFactor\": [1, 1]}]}", kGltfInvalidGltf, nullptr},
    {"a base colour of three numbers drops the block and its texture",
     "{\"textures\": [{}], \"materials\": [{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}, "
     "\"baseColorFactor\": [0.5, 0.5, 0.5]}}]}",
     kGltfSuccess,
     [](const tinygltf::Model& m) {
         // The texture is valid and stands before the bad factor in the text, so dropping the
         // block has to undo what was already read. -1 means no texture.
         EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorTexture.index, -1);
         // Four ones are glTF's default factor, not the three halves from the file padded out.
         EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorFactor, std::vector<double>(4, 1.0));
     }},
    {"a base colour and its texture",
     "{\"textures\": [{}], \"materials\": [{\"pbrMetallicRoughness\": {\"baseColorFactor\": [0.5, 0, 1, 1], "
     "\"baseColorTexture\": {\"index\": 0}}, \"emissiveTexture\": {\"texCoord\": 1}}]}",
     kGltfSuccess,
     [](const tinygltf::Model& m) {
         // The same two members as in the case above, in the other order and with a full factor:
         // both are kept.
         EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorTexture.index, 0);
         EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0.5, 0, 1, 1}));
         EXPECT_EQ(m.materials[0].emissiveTexture.index, -1);  // no "index"
     }},
    {"an image's view that is no integer", "{\"images\": [{\"bufferView\": \"0\"}]}", kGltfInvalidGltf, nullptr},
    {"extension lists, a name that is no string reading empty",
     "{\"extensionsUsed\": [\"A\"], \"extensionsRequired\": [\"B\", 5]}", kGltfSuccess,
     [](const tinygltf::Model& m) {
         EXPECT_EQ(m.extensionsUsed, std::vector<std::string>{"A"});
         // The 5 keeps its place as an empty string, so the list still counts two required
         // extensions.
         EXPECT_EQ(m.extensionsRequired, (std::vector<std::string>{"B", ""}));
     }},
    {"sections the meshes never use are passed over",
     "{\"animations\": [5], \"skins\": [{}], \"cameras\": [{\"type\": 3}], \"samplers\": \"x\"}", kGltfSuccess,
     nullptr},
};

// Each entry of kCases runs as a test of its own, so one failure does not hide the others.
class JsonReading : public ::testing::TestWithParam<JsonCase> {};

}  // namespace

TEST_P(JsonReading, AsTheReaderTakesIt) {
    const JsonCase& c = GetParam();
    tinygltf::Model* doc = nullptr;
    // Without the blanks a short text such as "{} x" would be turned away as too short before its
    // JSON was looked at. Blanks after a complete document are legal JSON, and an unclosed string
    // stays unclosed with them.
    const std::string file = c.text + std::string(12, ' ');  // at least a GLB header long
    const GltfResult result =
        GltfParseMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &doc);
    EXPECT_EQ(result, c.result) << c.text;
    // A document is handed out exactly when the parse succeeds; a failure must leave the pointer
    // null.
    ASSERT_EQ(doc != nullptr, result == kGltfSuccess);
    // Calling an empty std::function throws, hence the test of c.check. A failed ASSERT inside a
    // check returns from the lambda only, so the document is still freed below.
    if (doc && c.check) c.check(*doc);
    if (doc) GltfFree(doc);
}

INSTANTIATE_TEST_SUITE_P(Reader, JsonReading, ::testing::ValuesIn(kCases));
