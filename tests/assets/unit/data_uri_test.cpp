// Base64 data URIs are decoded from the file's own bytes, around the JSON parser: the
// buffers must come out exactly as a parser reading every string would give them, whatever
// a file does to make some other text pass for a URI.
#include <gtest/gtest.h>

#include <cstring>

#include <tiny_gltf.h>

#include "assets/gltf_reader.h"
#include "support/gltf_builder.h"

namespace {

// 300 bytes: their base64 is long enough to be decoded around the parser, and holds '/'.
std::string Payload(uint8_t seed) {
    // Byte i is 0xFF when i is a multiple of 7, else the low 8 bits of seed + 13 * i: seed 1 gives
    // 0xFF, 14, 27 and so on. The leading 0xFF makes the first base64 character '/'. 300 is a
    // multiple of 3, so the base64 is 400 characters with no '=' padding, which the cases that cut
    // or extend it count on.
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes.push_back(char(i % 7 == 0 ? 0xFF : uint8_t(seed + 13 * i)));
    return bytes;
}
// Two payloads of equal length and different bytes, so a view shows which of two competing URIs
// was used. The strings below and kCases are built from these, so they must stay declared first in
// this file.
const std::string kA = Payload(1), kB = Payload(2);
const std::string kUriA = "data:application/octet-stream;base64," + fixture::Base64(kA);
const std::string kUriB = "data:application/octet-stream;base64," + fixture::Base64(kB);

// The search goes on after the inserted text, so a replacement may contain what it replaces: "/"
// to "\/" would otherwise find its own slash for ever. `from` must not be empty.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A document of one buffer view over the given buffer, the rest of the text as given.
std::string Document(const std::string& buffers, const std::string& more = "") {
    // `more` lands inside the root object after both lists, so it must open with a comma, and a
    // second "buffers" member given there is the later of the two. View 0 spans the whole 300
    // bytes of buffer 0; further buffers are never looked at through it.
    return "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": " + buffers +
           ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 300}]" + more + "}";
}
// The text is pasted between the quotes as it is, so escapes, stray quotes and control characters
// reach the reader exactly as a case writes them.
std::string Buffer(const std::string& uriText) {
    return "{\"byteLength\": 300, \"uri\": \"" + uriText + "\"}";
}

// Takes a file through parse, buffer load and a read of view 0, stopping at the first step that
// fails. It owns the document, which must outlive the view's bytes only until they are copied into
// `view`.
struct Loaded {
    GltfResult parse = kGltfSuccess, buffers = kGltfSuccess;  // buffers: parse's when unparsed
    std::string view;  // the bytes of view 0
    tinygltf::Model* doc = nullptr;
    explicit Loaded(const std::string& file) {
        parse = GltfParseMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &doc);
        // A failed parse shows in both results, so a test that finds `buffers` successful also
        // knows that doc is set.
        buffers = parse;
        if (!doc) return;
        // The data URIs here carry their bytes themselves; the path only tells the reader where
        // the model would lie.
        buffers = GltfLoadBuffers(doc, "/storage/emulated/0/x/korvex.gltf");
        const uint8_t* data = nullptr;
        size_t size = 0;
        // `view` stays empty when the load or the read fails, and so can't equal a payload.
        if (buffers == kGltfSuccess && GltfViewBytes(*doc, 0, &data, &size))
            view.assign(reinterpret_cast<const char*>(data), size);
    }
    ~Loaded() { GltfFree(doc); }
};

// What one document must give at each stage. `bytes` points at kA or kB and is null where no view
// is to be compared.
struct Case {
    const char* what;
    std::string file;
    GltfResult parse, buffers;
    const std::string* bytes;  // view 0 afterwards, when loaded
};

// GoogleTest prints a parameter with this, so a failing case is named by its description and not
// by a dump of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.what; }

// The literal is split because a C++ hex escape takes in all hex digits that follow: "\x7f0" would
// be one escape, not DEL and a '0'.
const std::string kDelRaw = "data:application/octet-stream;base64,\x7f" "0";
const std::string kDelEscaped = "data:application/octet-stream;base64,\\u007F0";

// In the three cases about DEL, buffer 1 holds a real long URI while view 0 lies on buffer 0: the
// load must fail rather than hand kA's bytes to the wrong buffer. The URI prefix is 37 characters,
// so a cut at 100 falls 63 characters into the payload. Dropping the last 8 characters leaves 392,
// or 294 bytes, six short of the 300 needed. The full 400 give exactly 300, so the "**" after them
// is never reached.
const Case kCases[] = {
    {"a plain data URI", Document("[" + Buffer(kUriA) + "]"), kGltfSuccess, kGltfSuccess, &kA},
    {"two uri keys: the last counts",
     Document("[{\"byteLength\": 300, \"uri\": \"" + kUriA + "\", \"uri\": \"" + kUriB + "\"}]"),
     kGltfSuccess, kGltfSuccess, &kB},
    {"two uri keys the other way round",
     Document("[{\"byteLength\": 300, \"uri\": \"" + kUriB + "\", \"uri\": \"" + kUriA + "\"}]"),
     kGltfSuccess, kGltfSuccess, &kA},
    {"two buffer lists: the last counts",
     Document("[" + Buffer(kUriA) + "]", ", \"buffers\": [" + Buffer(kUriB) + "]"), kGltfSuccess,
     kGltfSuccess, &kB},
    {"a key and a value elsewhere that read like a URI",
     Document("[" + Buffer(kUriB) + "]", ", \"extras\": {\"" + kUriA + "\": \"" + kUriA + "\"}"),
     kGltfSuccess, kGltfSuccess, &kB},
    {"a URI written inside another string with escaped quotes",
     Document("[" + Buffer(kUriB) + "]",
              ", \"nodes\": [{\"name\": \"x\\\", \\\"uri\\\": \\\"" + kUriA + "\\\"\"}]"),
     kGltfSuccess, kGltfSuccess, &kB},
    {"a name ending in an escaped backslash before the buffers",
     "{\"nodes\": [{\"name\": \"x\\\\\"}, {\"name\": \"\\\\\\\"uri\\\": \\\"" + kUriA + "\\\"\"}], " +
         Document("[" + Buffer(kUriB) + "]").substr(1),
     kGltfSuccess, kGltfSuccess, &kB},
    {"a URI with escapes is unescaped as the parser does",
     Document("[" + Buffer(Replace(Replace(kUriA, "/", "\\/"), "A", "\\u0041")) + "]"), kGltfSuccess,
     kGltfSuccess, &kA},
    {"a raw DEL marker of the file's own is not a URI",
     Document("[{\"byteLength\": 1, \"uri\": \"" + kDelRaw + "\"}, " + Buffer(kUriA) + "]"),
     kGltfSuccess, kGltfIoError, nullptr},
    {"an escaped DEL marker of the file's own is not a URI",
     Document("[{\"byteLength\": 1, \"uri\": \"" + kDelEscaped + "\"}, " + Buffer(kUriA) + "]"),
     kGltfSuccess, kGltfIoError, nullptr},
    {"a DEL marker in a key does not make one",
     Document("[{\"byteLength\": 1, \"uri\": \"data:application/octet-stream;base64,0\"}, " +
              Buffer(kUriA) + "]", ", \"extras\": {\"\\u007f\": 1}"),
     kGltfSuccess, kGltfIoError, nullptr},
    {"a control character in the payload is not JSON",
     Document("[" + Buffer(kUriA.substr(0, 100) + "\t" + kUriA.substr(100)) + "]"), kGltfInvalidJson,
     kGltfInvalidJson, nullptr},
    {"a byte that is not UTF-8 in the payload is not JSON",
     Document("[" + Buffer(kUriA.substr(0, 100) + "\xFF" + kUriA.substr(100)) + "]"), kGltfInvalidJson,
     kGltfInvalidJson, nullptr},
    {"a payload that is not base64",
     Document("[" + Buffer(kUriA.substr(0, 100) + "*" + kUriA.substr(101)) + "]"), kGltfSuccess,
     kGltfIoError, nullptr},
    {"a payload too short for the buffer",
     Document("[" + Buffer(kUriA.substr(0, kUriA.size() - 8)) + "]"), kGltfSuccess, kGltfIoError,
     nullptr},
    {"what follows the bytes a buffer needs is not read", Document("[" + Buffer(kUriA + "**") + "]"),
     kGltfSuccess, kGltfSuccess, &kA},
};

class DataUris : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(DataUris, ReadAsTheParserSeesThem) {
    const Case& c = GetParam();
    Loaded l(c.file);
    EXPECT_EQ(l.parse, c.parse);
    // Without a document there are no buffers to judge, and Loaded has only repeated the parse
    // result.
    if (c.parse != kGltfSuccess) return;
    EXPECT_EQ(l.buffers, c.buffers);
    if (c.bytes) {
        // Compared as a bool, so a mismatch does not print 300 raw bytes.
        EXPECT_TRUE(l.view == *c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, DataUris, ::testing::ValuesIn(kCases));

TEST(Reader, NamesThatHoldAUriKeepTheirText) {
    // Names decide a part's kind ("net", "004" may sit in base64): they reach the parser whole.
    Loaded l(Document("[" + Buffer(kUriB) + "]", ", \"nodes\": [{\"name\": \"" + kUriA + "\"}], " +
                      "\"meshes\": [{\"name\": \"" + kUriA + "\", \"primitives\": []}]"));
    // Success here also means that doc is not null, which the lines below rely on.
    ASSERT_EQ(l.buffers, kGltfSuccess);
    EXPECT_TRUE(l.view == kB);
    ASSERT_EQ(l.doc->nodes.size(), 1u);
    ASSERT_EQ(l.doc->meshes.size(), 1u);
    EXPECT_EQ(l.doc->nodes[0].name, kUriA);
    EXPECT_EQ(l.doc->meshes[0].name, kUriA);
}

TEST(Reader, DataUriBesideTheBinaryChunkOfAGlb) {
    fixture::GltfBuilder b;
    // The builder's data travels in the GLB's binary chunk and becomes view 0 over buffer 0.
    b.AddBufferView(kA);
    nlohmann::json json = b.Json();
    // Appended after the builder's one buffer, so this is buffer 1, the index the new view names.
    // Only this one has a URI; both sources must load in the same document.
    json["buffers"].push_back({{"byteLength", 300}, {"uri", kUriB}});
    json["bufferViews"].push_back({{"buffer", 1}, {"byteLength", 300}});
    const std::string glb = fixture::PackGlb(json, b.Bin());
    tinygltf::Model* doc = nullptr;
    ASSERT_EQ(GltfParseMemory(reinterpret_cast<const uint8_t*>(glb.data()), glb.size(), &doc),
              kGltfSuccess);
    ASSERT_EQ(GltfLoadBuffers(doc, "/storage/emulated/0/x/korvex.glb"), kGltfSuccess);
    for (int view = 0; view < 2; ++view) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(GltfViewBytes(*doc, view, &data, &size));
        // View 0 must give the chunk's bytes and view 1 the decoded URI's; swapped buffers would
        // fail on both.
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(data), size) == (view == 0 ? kA : kB));
    }
    GltfFree(doc);
}
