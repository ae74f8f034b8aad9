// Ranges of accessor elements read at once give exactly what reading them one by one
// gives, for every layout: each component type and shape, normalized or not, strided,
// offset, running past the view, past the count, without a view, sparse.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <tiny_gltf.h>

#include "assets/gltf_reader.h"
#include "reader_fixture.h"
#include "support/gltf_builder.h"

namespace {

constexpr size_t kCount = 7;  // elements of every accessor

// One way an accessor can lie in its buffer. Document builds a model from it, and the printed form
// names it when a comparison fails.
struct Layout {
    int componentType;
    const char* type;
    bool normalized;
    int stride;      // 0: packed
    int offset;      // the accessor's byteOffset
    int cut;         // bytes taken off the end of the view: the last elements run past it
    bool noView;     // an accessor without a buffer view
    bool sparse;
};

std::ostream& operator<<(std::ostream& os, const Layout& l) {
    return os << l.componentType << " " << l.type << (l.normalized ? " normalized" : "")
              << " stride " << l.stride << " offset " << l.offset << " cut " << l.cut
              << (l.noView ? " no view" : "") << (l.sparse ? " sparse" : "");
}

// Bytes of every value a component can take, floats among them mostly ordinary numbers.
std::string Bytes(size_t size, unsigned seed) {
    // The seed is passed in, so a failing layout gets the same bytes on every run.
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(rng());
    for (size_t i = 0; i + 4 <= size; i += 4)
        if (rng() % 4) {
            // Three words in four become a multiple of 1/64 between -15.625 and 15.625. The rest
            // keep their random bits, which as floats may be NaN or infinite.
            const float f = float(int(rng() % 2001) - 1000) / 64.0f;
            memcpy(&out[i], &f, 4);
        }
    return out;
}

// Builds a GLB with a single accessor, index 0, in the given layout and owns the parsed model
// until it is destroyed. The pointer is null if loading failed, so users check it first.
struct Document {
    tinygltf::Model* doc = nullptr;
    explicit Document(const Layout& l) {
        fixture::GltfBuilder b;
        // The widest packed element, a MAT3 of 4-byte components, takes 36 bytes, so 64 for each
        // leaves spare bytes behind the view.
        const size_t stride = l.stride ? size_t(l.stride) : 64;  // room enough either way
        b.AddAccessor(Bytes(size_t(l.offset) + stride * kCount, unsigned(l.componentType) ^ unsigned(l.stride)),
                      l.componentType, l.type, kCount, l.normalized, l.stride);
        // The layout is applied to the JSON alone. The binary keeps all its bytes, so a shortened
        // view ends in front of real data that a careless read would pick up unnoticed.
        nlohmann::json json = b.Json();
        nlohmann::json& acc = json["accessors"][0];
        nlohmann::json& view = json["bufferViews"][0];
        acc["byteOffset"] = l.offset;
        if (!l.stride) {
            // Packed: the view ends where the last element ends, less the cut.
            const int sizes[] = {1, 1, 2, 2, 0, 4, 4};  // 5120 ... 5126
            const std::map<std::string, int> elements = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3},
                                                         {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}};
            // glTF starts each matrix column on a 4-byte boundary, which the two lines below add.
            // A MAT2 of bytes grows from 4 to 8, a MAT3 of bytes from 9 to 12 and a MAT3 of shorts
            // from 18 to 24.
            int element = sizes[l.componentType - fixture::kByte] * elements.at(l.type);
            if (std::string(l.type) == "MAT2" && element == 4) element = 8;
            if (std::string(l.type) == "MAT3" && element < 36) element = 12 * (element / 9);
            // For a float VEC3 at offset 4 with a cut of 5 this is 4 + 12 * 7 - 5 = 83, while the
            // last element spans bytes 76 to 87 and so runs past the end.
            view["byteLength"] = l.offset + element * int(kCount) - l.cut;
        } else {
            // With a stride the cut first takes the unused bytes behind the last element, so a
            // narrow element still fits and only one that nearly fills its stride is cut.
            view["byteLength"] = view["byteLength"].get<int>() - l.cut;
        }
        if (l.noView) acc.erase("bufferView");
        if (l.sparse) reader_test::AddOneSparseValue(acc);
        doc = reader_test::LoadedGlb(json, b.Bin());
    }
    ~Document() { GltfFree(doc); }
};

// The full product of types, shapes, strides, offsets and cuts, less the pairs skipped below,
// comes to 552 layouts; four single cases without a view or with a sparse value make it 556.
std::vector<Layout> Layouts() {
    std::vector<Layout> out;
    const int types[] = {fixture::kByte, fixture::kUnsignedByte, fixture::kShort,
                         fixture::kUnsignedShort, fixture::kUnsignedInt, fixture::kFloat};
    for (int componentType : types)
        for (const char* type : {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3"})
            for (bool normalized : {false, true})
                for (int stride : {0, 40, 12})
                    for (int offset : {0, 4})
                        for (int cut : {0, 5}) {
                            // Normalizing means something for integer components only.
                            if (normalized && componentType == fixture::kFloat) continue;
                            // Twelve bytes is the size of a float VEC3, so there the stride is
                            // written out yet the elements are packed. A wider float shape, such
                            // as the 16-byte VEC4, overlaps its neighbours.
                            if (stride == 12 && componentType != fixture::kFloat) continue;
                            out.push_back({componentType, type, normalized, stride, offset, cut, false, false});
                        }
    out.push_back({fixture::kFloat, "VEC3", false, 0, 0, 0, true, false});
    out.push_back({fixture::kFloat, "VEC3", false, 0, 0, 0, false, true});
    out.push_back({fixture::kUnsignedShort, "SCALAR", false, 0, 0, 0, true, false});
    out.push_back({fixture::kUnsignedShort, "SCALAR", false, 0, 0, 0, false, true});
    return out;
}

constexpr float kSentinel = -42.0f;
// At most four floats are asked for, so at least one in each row must still hold the sentinel
// after the read.
constexpr size_t kDestFloats = 5;  // a destination row: more floats than asked for

// Reads each span once as a range and once element by element into equal buffers filled with the
// sentinel, then compares the whole buffers, gaps between the rows included.
void ExpectFloatRangesAsElements(const Layout& layout) {
    Document d(layout);
    ASSERT_NE(d.doc, nullptr);
    // All elements, some from the middle, a span that starts inside and runs out (5 and 6 exist, 7
    // to 14 do not), and one wholly past the end.
    const struct {
        size_t first, n;
    } spans[] = {{0, kCount}, {2, 3}, {5, 10}, {kCount, 2}};
    // Asks for both fewer and more floats than a shape holds, such as two of a VEC4 or four of a
    // SCALAR.
    for (size_t count : {2u, 3u, 4u}) {
        for (const auto& span : spans) {
            std::vector<float> bulk(span.n * kDestFloats, kSentinel), single = bulk;
            GltfReadFloatRange(*d.doc, 0, span.first, span.n, bulk.data(), kDestFloats * sizeof(float),
                               count);
            for (size_t i = 0; i < span.n; ++i) {
                std::vector<float> out(count, kSentinel);
                // A failed element leaves its row at the sentinel, and anything written to out
                // before the failure is dropped. The range read must leave that row untouched as
                // well.
                if (GltfReadFloats(*d.doc, 0, span.first + i, out.data(), count))
                    std::copy(out.begin(), out.end(), single.begin() + long(i * kDestFloats));
            }
            // Compared as bits, because a NaN among the random values would not equal itself.
            EXPECT_EQ(memcmp(bulk.data(), single.data(), bulk.size() * sizeof(float)), 0)
                << count << " floats from " << span.first << ", " << span.n << " elements";
        }
    }
}

void ExpectIndexRangesAsElements(const Layout& layout) {
    Document d(layout);
    ASSERT_NE(d.doc, nullptr);
    for (size_t n : {kCount, kCount + 3, size_t(2)}) {
        // The bulk buffer starts at a value other than zero, so an entry that the range read skips
        // is not mistaken for a zero index.
        std::vector<uint16_t> bulk(n, 0xABCD), single(n);
        GltfReadIndexRange(*d.doc, 0, n, bulk.data());
        // A wider index is compared by its low 16 bits: 0x12345 counts as 0x2345. For n above
        // kCount the last reads lie past the end, where both ways must still agree.
        for (size_t j = 0; j < n; ++j) single[j] = uint16_t(GltfReadIndex(*d.doc, 0, j));
        EXPECT_EQ(bulk, single) << n << " indices";
    }
}

}  // namespace

// One test over the whole table each (a process per layout would be hundreds).
TEST(Reader, FloatRangesAsElementByElement) {
    for (const Layout& layout : Layouts()) {
        // Names the layout in each failure. A fatal check in the helper only leaves the helper, so
        // the remaining layouts still run.
        SCOPED_TRACE(::testing::Message() << layout);
        ExpectFloatRangesAsElements(layout);
    }
}

TEST(Reader, IndexRangesAsElementByElement) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(::testing::Message() << layout);
        ExpectIndexRangesAsElements(layout);
    }
}

// The document's only accessor is 0, so 1 is past the end and -1 is below the range. The two
// readers differ here: the float range leaves its destination as it was, while the index range
// writes zeros.
TEST(Reader, RangesOfAnAccessorThatIsNotThereReadNothing) {
    Document d({fixture::kFloat, "VEC3", false, 0, 0, 0, false, false});
    ASSERT_NE(d.doc, nullptr);
    float out[3] = {kSentinel, kSentinel, kSentinel};
    GltfReadFloatRange(*d.doc, 1, 0, 1, out, sizeof out, 3);
    GltfReadFloatRange(*d.doc, -1, 0, 1, out, sizeof out, 3);
    for (float f : out) EXPECT_EQ(f, kSentinel);
    uint16_t index = 0xABCD;
    GltfReadIndexRange(*d.doc, 1, 1, &index);
    EXPECT_EQ(index, 0);
}
