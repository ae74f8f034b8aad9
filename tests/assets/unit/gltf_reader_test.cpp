// The glTF reader on its own: accessor reads as cgltf makes them, index values, and no
// exception out of any input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <tiny_gltf.h>

#include "assets/gltf_reader.h"
#include "reader_fixture.h"
#include "support/gltf_builder.h"

namespace {

// A document of one accessor over `bytes`, parsed and with its buffer loaded.
struct OneAccessor {
    // Null when the document could not be built or loaded; the tests assert on it before they
    // read.
    tinygltf::Model* doc = nullptr;
    // The accessor is always index 0. `type` is glTF's name for the shape, such as "VEC3", and
    // `count` is written as given even if `bytes` holds fewer elements, which one case depends on.
    explicit OneAccessor(const std::string& bytes, int componentType, const char* type, size_t count,
                         bool normalized = false, int stride = 0, bool sparse = false) {
        fixture::GltfBuilder b;
        b.AddAccessor(bytes, componentType, type, count, normalized, stride);
        nlohmann::json json = b.Json();
        // The builder's JSON is changed before it is packed, so the sparse block is part of the
        // file that gets parsed.
        if (sparse) reader_test::AddOneSparseValue(json["accessors"][0]);
        doc = reader_test::LoadedGlb(json, b.Bin());
    }
    ~OneAccessor() { GltfFree(doc); }
};

// One accessor and one read from it: `element` is the index to read and `floats` the size of the
// output offered. `expected` has either `floats` entries or none; none means that the read must
// return false.
struct ReadCase {
    const char* what;
    std::string bytes;
    int componentType;
    const char* type;
    size_t count;
    bool normalized;
    int stride;
    size_t element;
    size_t floats;                // asked for
    std::vector<float> expected;  // what the output holds afterwards; empty: read yields nothing
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.what; }

// Each value is stored as its two's complement byte, so -128 becomes 0x80 and -1 becomes 0xFF.
std::string I8(std::vector<int> v) {
    std::string s;
    for (int x : v) s.push_back(char(int8_t(x)));
    return s;
}

// Fills the output before a read. No case reads this value from its data, so where it is still
// found, nothing was written.
const float kSentinel = -42.0f;

// Normalized signed bytes are divided by 127 without a clamp, so -128 gives about -1.008. The MAT2
// of bytes has columns padded to four: bytes 0, 1, 4 and 5 count (255, 51, 102, 0) and the nines
// are skipped. With a stride of 8, element 1 starts at the fifth short and reads 3, 4. In the case
// running past its view, element 1 needs bytes 8 to 15 of a view of 12.
const ReadCase kReads[] = {
    {"RGB read as four keeps the fourth", fixture::FloatBytes({0.1f, 0.2f, 0.3f}), fixture::kFloat, "VEC3", 1,
     false, 0, 0, 4, {0.1f, 0.2f, 0.3f, kSentinel}},
    {"VEC4 read as three yields nothing", fixture::FloatBytes({1, 2, 3, 4}), fixture::kFloat, "VEC4", 1, false, 0,
     0, 3, {}},
    {"scalar read as three", fixture::FloatBytes({5}), fixture::kFloat, "SCALAR", 1, false, 0, 0, 3,
     {5, kSentinel, kSentinel}},
    {"signed bytes normalized", I8({-128, -127, 127}), fixture::kByte, "VEC3", 1, true, 0, 0, 3,
     {-128.0f / 127.0f, -1.0f, 1.0f}},
    {"signed bytes as they are", I8({-128, 5, 127}), fixture::kByte, "VEC3", 1, false, 0, 0, 3, {-128, 5, 127}},
    {"unsigned shorts normalized", fixture::U16Bytes({65535, 0, 32768}), fixture::kUnsignedShort, "VEC3", 1, true,
     0, 0, 3, {1.0f, 0.0f, 32768.0f / 65535.0f}},
    {"small matrix with padded columns", fixture::U8Bytes({255, 51, 9, 9, 102, 0, 9, 9}), fixture::kUnsignedByte,
     "MAT2", 1, true, 0, 0, 4, {1.0f, 0.2f, 0.4f, 0.0f}},
    {"second element through a stride", fixture::U16Bytes({1, 2, 9, 9, 3, 4, 9, 9}), fixture::kUnsignedShort,
     "VEC2", 2, false, 8, 1, 2, {3, 4}},
    {"element past the count", fixture::FloatBytes({1, 2}), fixture::kFloat, "VEC2", 1, false, 0, 1, 2, {}},
    {"element running past its view", fixture::FloatBytes({1, 2, 3}), fixture::kFloat, "VEC2", 2, false, 0, 1, 2,
     {}},
    {"component type outside glTF 2.0", fixture::U32Bytes({1, 2}), 5124, "VEC2", 1, false, 0, 0, 2, {}},
};

class AccessorReads : public ::testing::TestWithParam<ReadCase> {};

}  // namespace

TEST_P(AccessorReads, FollowCgltf) {
    const ReadCase& c = GetParam();
    // An odd accessor must still parse and load, even with component type 5124; it is the read
    // that refuses it.
    OneAccessor a(c.bytes, c.componentType, c.type, c.count, c.normalized, c.stride);
    ASSERT_NE(a.doc, nullptr);
    std::vector<float> out(c.floats, kSentinel);
    const bool read = GltfReadFloats(*a.doc, 0, c.element, out.data(), out.size());
    EXPECT_EQ(read, !c.expected.empty());
    // A refused read must leave the whole output as it was, so every slot is compared with the
    // sentinel.
    const std::vector<float> expected = c.expected.empty() ? std::vector<float>(c.floats, kSentinel) : c.expected;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Reader, AccessorReads, ::testing::ValuesIn(kReads));

TEST(Reader, SparseAccessorsReadNothing) {
    // The dense data is a sound 1, 2, 3, so only the sparse block can be the reason for the
    // refusal.
    OneAccessor a(fixture::FloatBytes({1, 2, 3}), fixture::kFloat, "VEC3", 1, false, 0, true);
    ASSERT_NE(a.doc, nullptr);
    float out[3] = {7, 7, 7};
    EXPECT_FALSE(GltfReadFloats(*a.doc, 0, 0, out, 3));
    EXPECT_EQ(out[0], 7.0f);
    // GltfReadIndex has no way to report failure; it answers 0.
    EXPECT_EQ(GltfReadIndex(*a.doc, 0, 0), 0u);
}

TEST(Reader, IndexValuesOfEveryComponentType) {
    struct Case {
        std::string bytes;
        int type;
        uint32_t expected;
    };
    // Signed types are sign-extended and then taken as unsigned: the byte -1 gives 0xFFFFFFFF and
    // the short 0x8000 gives 0xFFFF8000. Floats are cut toward zero, so 3.7 gives 3. Negative
    // floats and NaN give 0, and 1e20 stops at the largest uint32_t. A plain C++ cast of those
    // last three is undefined, so the reader has to treat them apart.
    const Case cases[] = {
        {fixture::U8Bytes({200}), fixture::kUnsignedByte, 200},
        {I8({-1}), fixture::kByte, 0xFFFFFFFFu},
        {fixture::U16Bytes({65535}), fixture::kUnsignedShort, 65535},
        {fixture::U16Bytes({0x8000}), fixture::kShort, 0xFFFF8000u},
        {fixture::U32Bytes({70000}), fixture::kUnsignedInt, 70000},
        {fixture::FloatBytes({3.7f}), fixture::kFloat, 3},
        {fixture::FloatBytes({-2.0f}), fixture::kFloat, 0},
        {fixture::FloatBytes({1e20f}), fixture::kFloat, 0xFFFFFFFFu},
        {fixture::FloatBytes({NAN}), fixture::kFloat, 0},
    };
    for (const Case& c : cases) {
        OneAccessor a(c.bytes, c.type, "SCALAR", 1);
        ASSERT_NE(a.doc, nullptr);
        EXPECT_EQ(GltfReadIndex(*a.doc, 0, 0), c.expected) << c.type;
        // This 0 looks the same as a stored index 0, so callers must check the count themselves.
        EXPECT_EQ(GltfReadIndex(*a.doc, 0, 1), 0u);  // past the count
    }
}

TEST(Reader, NoInputThrowsAndOnlyDocumentsParse) {
    // Text padded with blanks past the 12 bytes of a GLB header.
    auto Pad = [](std::string text) {
        // Only lengthens: text of 16 bytes or more is left as it is.
        text.resize(std::max<size_t>(text.size(), 16), ' ');
        return text;
    };
    // The input is a std::string because the GLB cases hold zero bytes; they give their length
    // explicitly, or the literal would end at the first zero.
    struct Case {
        std::string input;
        GltfResult result;
    };
    // Length is judged before content: "{" alone is too short, and the same text padded is invalid
    // JSON. In the GLB cases the total 0x16 is 22: 12 bytes of header, 8 of chunk header and 2 of
    // "{}". 0x1e is 30, with 8 more for a second chunk header. A BIN chunk that claims 4 bytes
    // with none behind it is too short, while an empty one is accepted. A node may have one parent
    // only, so two nodes listing child 1 are refused.
    const Case cases[] = {
        // Shorter than a GLB header, whatever the kind of file.
        {"", kGltfDataTooShort},
        {"{", kGltfDataTooShort},
        {"[]", kGltfDataTooShort},
        {"{}", kGltfDataTooShort},
        {std::string("glTF\x02\0\0\0\x20\0\0", 11), kGltfDataTooShort},
        {Pad("{"), kGltfInvalidJson},
        {Pad("}"), kGltfInvalidJson},
        {"{\"nodes\": [{\"name\": \"\xC3\x28\"}]}", kGltfInvalidJson},  // not UTF-8
        {Pad("[]"), kGltfInvalidGltf},
        {Pad("null"), kGltfInvalidGltf},
        {Pad("\"glTF\""), kGltfInvalidGltf},
        {"{\"buffers\": [{\"byteLength\": -1}]}", kGltfInvalidGltf},
        {"{\"buffers\": [{\"byteLength\": 1e300}]}", kGltfInvalidGltf},
        {"{\"buffers\": [{\"byteLength\": 4, \"uri\": 4}]}", kGltfInvalidGltf},
        {"{\"images\": [{\"bufferView\": 1.5}]}", kGltfInvalidGltf},
        {"{\"images\": [{\"bufferView\": 0}]}", kGltfInvalidGltf},  // no such view
        {"{\"meshes\": [{\"primitives\": [7]}]}", kGltfInvalidGltf},
        {"{\"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": \"x\"}}]}]}", kGltfInvalidGltf},
        {"{\"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0}}]}]}", kGltfInvalidGltf},
        {"{\"nodes\": [{\"children\": [0]}]}", kGltfInvalidGltf},
        {"{\"nodes\": [{\"children\": [1]}, {\"children\": [1]}]}", kGltfInvalidGltf},
        {"{\"nodes\": [{\"children\": [2]}, {}, {}], \"scenes\": [{\"nodes\": [5]}]}", kGltfInvalidGltf},
        {"{\"scene\": 3, \"scenes\": []}", kGltfInvalidGltf},
        {"{\"accessors\": [{\"componentType\": 5126, \"type\": \"VEC3\", \"count\": 1, \"bufferView\": 9}]}",
         kGltfInvalidGltf},
        // A GLB container: its version, then its chunks.
        {std::string("glTF\x01\0\0\0\x16\0\0\0\x02\0\0\0JSON{}", 22), kGltfLegacyGltf},
        {std::string("glTF\x03\0\0\0\x16\0\0\0\x02\0\0\0JSON{}", 22), kGltfUnknownFormat},
        {std::string("glTF\x02\0\0\0\xFF\xFF\xFF\xFF\x00\x00\x00\x10JSON{}", 22), kGltfDataTooShort},
        {std::string("glTF\x02\0\0\0\x16\0\0\0\x02\0\0\0JSOX{}", 22), kGltfUnknownFormat},
        {std::string("glTF\x02\0\0\0\x1e\0\0\0\x02\0\0\0JSON{}\x04\0\0\0BIN\0", 30), kGltfDataTooShort},
        {std::string("glTF\x02\0\0\0\x1e\0\0\0\x02\0\0\0JSON{}\0\0\0\0BIX\0", 30), kGltfUnknownFormat},
        // Documents, if odd ones: tinygltf passes over optional members of the wrong type.
        {Pad("{}"), kGltfSuccess},
        {std::string("glTF\x02\0\0\0\x1e\0\0\0\x02\0\0\0JSON{}\0\0\0\0BIN\0", 30), kGltfSuccess},
        {"{\"asset\": 2, \"buffers\": 7}", kGltfSuccess},
        {"{\"buffers\": [{\"byteLength\": 0}]}", kGltfSuccess},
        {"{\"images\": [{\"uri\": \"data:image/png;base64,\"}]}", kGltfSuccess},  // never decoded
        {Pad("\xEF\xBB\xBF{}"), kGltfSuccess},                                     // byte-order mark
    };
    for (const Case& c : cases) {
        tinygltf::Model* doc = nullptr;
        GltfResult result = kGltfSuccess;
        // The result is assigned inside the macro, so an exception is reported for this input and
        // the loop goes on to the next.
        EXPECT_NO_THROW(result = GltfParseMemory(reinterpret_cast<const uint8_t*>(c.input.data()),
                                                 c.input.size(), &doc))
            << c.input;
        EXPECT_EQ(result, c.result) << c.input;
        EXPECT_EQ(doc != nullptr, result == kGltfSuccess);
        if (doc) {
            // The outcome of the load is not compared, since odd documents may fail here; it just
            // must not throw.
            EXPECT_NO_THROW(GltfLoadBuffers(doc, "/storage/emulated/0/x/korvex.glb"));
            GltfFree(doc);
        }
    }
}

TEST(Reader, FileResults) {
    // Starts null and must still be null afterwards: a missing file gives its own result and no
    // document to free.
    tinygltf::Model* doc = nullptr;
    EXPECT_EQ(GltfParseFile("/storage/emulated/0/no/such/korvex.glb", &doc), kGltfFileNotFound);
    EXPECT_EQ(doc, nullptr);
}
