// Our glTF reader over tinygltf (the one unit that holds tinygltf's implementation).
//
// Sections:
//   [SECTION] The document          tinygltf's model plus what the buffer step needs
//   [SECTION] File and container    the whole file, the GLB's two chunks
//   [SECTION] Taking buffers and images out of tinygltf's hands
//   [SECTION] References            every index in range, nodes a forest; the JSON scan
//                                   (limits, long base64 data URIs lifted out)
//   [SECTION] Buffers               binary chunk, data URIs, files in the model's folder
//   [SECTION] Accessor elements     one element as cgltf reads it, every offset checked
//   [SECTION] Entry points          exceptions caught here
//   [SECTION] Ranges of elements    many elements, the whole range checked once
//
//   GltfParseFile -> ReadWholeFile (into the document) -> ParseOwnedFile
//   GltfParseMemory -> copy into the document -> ParseOwnedFile
//     ParseOwnedFile -> SplitGlb (GLB: binary chunk left in place) | whole text (JSON)
//                    -> ScanJson: limits, long base64 data URIs lifted out of the text
//                    -> PrepareJson: buffers and images taken out of tinygltf's hands
//                    -> TinyGLTF::LoadASCIIFromString -> RestoreSources -> CheckReferences
//     Hand -> RequiredCompression: Draco or meshopt required is refused
//   GltfReleaseBuffers: the bytes go once the meshes are read (views read nothing after)
//   GltfLoadBuffers -> GLB binary chunk in place | DecodeBase64 (lifted URI straight from
//                      the file, or the URI's text) | ReadBufferFile (model's folder only)
//   GltfReadFloats / GltfReadIndex -> ElementAt (every offset checked against the view)
//   GltfReadFloatRange / GltfReadIndexRange -> ResolveAccessor (the whole range checked
//                      once) -> typed loops
//
// tinygltf reads buffers and images itself, in the middle of parsing. We hand it a
// document whose buffers are one-byte data URIs and whose images carry a placeholder
// URI, so it touches no file and no buffer bytes; the real sources are kept aside, put
// back afterwards, and the buffers are read in a step of their own. No exception leaves
// this file: nlohmann and tinygltf throw on some bad input, and every entry point catches.
//
// A buffer's bytes live once: a GLB's binary chunk stays in the file's bytes, which the
// document holds; a data URI or a buffer file is decoded into tinygltf's buffer. A long
// base64 payload never goes through the JSON parser: the parser sees a marker in its
// place (DEL and the payload's number, see ScanJson) and the payload is decoded from the
// file's bytes.
#include "assets/gltf_reader.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

// tinygltf's writer needs <fstream> even without file access.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include "assets/storage.h"

namespace {

using ojson = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------
// The document: tinygltf's model plus what the buffer step needs
// ---------------------------------------------------------------------------------------
struct BufferSource {
    bool hasUri = false;
    std::string uri;
    uint64_t byteLength = 0;
};

// A base64 payload located in the file's bytes.
struct LiftedPayload {
    size_t offset = 0;
    size_t size = 0;
};

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct GltfDocument : tinygltf::Model {
    std::vector<BufferSource> sources;  // one per buffer
    std::vector<uint8_t> file;          // the model file's bytes
    size_t binOffset = 0, binSize = 0;  // the GLB's binary chunk inside `file`
    bool hasBin = false;
    std::vector<LiftedPayload> lifted;  // markers stand for these; empty: no marker is ours
    std::vector<Bytes> bufferBytes;     // one per buffer once loaded
};

constexpr const char* kPlaceholderBuffer = "data:application/octet-stream;base64,AA==";
constexpr const char* kPlaceholderImage = "korvex-image-placeholder";

constexpr size_t kGlbHeaderBytes = 12;         // magic, version, length
constexpr uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kGlbChunkJson = 0x4E4F534A;  // "JSON"
constexpr uint32_t kGlbChunkBin = 0x004E4942;   // "BIN\0"

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// ---------------------------------------------------------------------------------------
// File and container
// ---------------------------------------------------------------------------------------
// The whole file: file not found, I/O error (it opens but cannot be read whole), or
// invalid glTF for a file over our size limit.
GltfResult ReadWholeFile(const std::string& androidPath, std::vector<uint8_t>* out) {
    StorageFile f{StorageOpen(androidPath, "rb")};
    if (!f) return kGltfFileNotFound;
    long size = -1;
    if (fseek(f.get(), 0, SEEK_END) == 0) size = ftell(f.get());
    if (size < 0 || fseek(f.get(), 0, SEEK_SET) != 0) return kGltfIoError;
    if (uint64_t(size) > kGltfMaxFileBytes) return kGltfInvalidGltf;
    out->resize(size_t(size));
    if (size != 0 && fread(out->data(), 1, size_t(size), f.get()) != size_t(size)) return kGltfIoError;
    return kGltfSuccess;
}

// Splits a GLB held in the document's file into its JSON chunk and, when there is one,
// its binary chunk (left in place), with cgltf's codes for a broken container.
GltfResult SplitGlb(GltfDocument* doc, size_t* jsonOffset, size_t* jsonSize) {
    const uint8_t* bytes = doc->file.data();
    const size_t size = doc->file.size();
    const uint32_t version = Le32(bytes + 4);
    if (version != 2) return version < 2 ? kGltfLegacyGltf : kGltfUnknownFormat;
    if (size < 20) return kGltfDataTooShort;
    const uint64_t jsonLength = Le32(bytes + 12);
    if (20 + jsonLength > size) return kGltfDataTooShort;
    if (Le32(bytes + 16) != kGlbChunkJson) return kGltfUnknownFormat;
    *jsonOffset = 20;
    *jsonSize = size_t(jsonLength);
    const uint64_t rest = 20 + jsonLength;
    if (rest + 8 <= size) {
        const uint64_t binLength = Le32(bytes + rest);
        if (rest + 8 + binLength > size) return kGltfDataTooShort;
        if (Le32(bytes + rest + 4) != kGlbChunkBin) return kGltfUnknownFormat;
        doc->binOffset = size_t(rest + 8);
        doc->binSize = size_t(binLength);
        doc->hasBin = true;
    }
    return kGltfSuccess;
}

// ---------------------------------------------------------------------------------------
// Taking buffers and images out of tinygltf's hands
// ---------------------------------------------------------------------------------------
struct ImageSource {
    int bufferView = -1;
    bool hasUri = false;
    std::string uri;
};

struct Sources {
    std::vector<ImageSource> images;
    std::vector<std::vector<int>> indices;  // [mesh][primitive], -1: none
};

// Attribute kinds as the name reads: "COLOR", "COLOR_1" are colours; "TEXCOORD_0" and
// "TEXCOORD" are the first texture-coordinate set.
enum AttributeSlot { kSlotPosition, kSlotNormal, kSlotTexcoord0, kSlotColour, kSlotOther };

AttributeSlot ClassifyAttribute(const std::string& name) {
    if (name.empty() || name[0] == '_') return kSlotOther;
    const size_t us = name.find('_');
    const std::string head = name.substr(0, us);
    const int set = us == std::string::npos ? 0 : atoi(name.c_str() + us + 1);
    if (head == "POSITION") return kSlotPosition;
    if (head == "NORMAL") return kSlotNormal;
    if (head == "TEXCOORD") return set == 0 ? kSlotTexcoord0 : kSlotOther;
    if (head == "COLOR") return kSlotColour;
    return kSlotOther;
}

const char* const kSlotNames[4] = {"POSITION", "NORMAL", "TEXCOORD_0", "COLOR_0"};

// The attributes we read, one per kind, the last one listed winning; others kept as they are.
bool CanonicalAttributes(ojson& attributes) {
    if (!attributes.is_object()) return false;
    ojson out = ojson::object();
    ojson winners[4];
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (!it.value().is_number_integer()) return false;
        const AttributeSlot slot = ClassifyAttribute(it.key());
        if (slot == kSlotOther) out[it.key()] = it.value();
        else winners[slot] = it.value();
    }
    for (int s = 0; s < 4; ++s)
        if (!winners[s].is_null()) out[kSlotNames[s]] = winners[s];
    attributes = std::move(out);
    return true;
}

bool PrepareJson(ojson& root, GltfDocument* doc, Sources* sources) {
    if (!root.is_object()) return false;

    auto buffers = root.find("buffers");
    if (buffers != root.end() && buffers->is_array()) {
        for (ojson& b : *buffers) {
            if (!b.is_object()) return false;
            BufferSource src;
            auto length = b.find("byteLength");
            if (length == b.end() || !length->is_number_unsigned()) return false;
            src.byteLength = length->get<uint64_t>();
            auto uri = b.find("uri");
            if (uri != b.end()) {
                if (!uri->is_string()) return false;
                src.hasUri = true;
                src.uri = uri->get<std::string>();
            }
            b["uri"] = kPlaceholderBuffer;
            b["byteLength"] = 1;
            doc->sources.push_back(std::move(src));
        }
    }

    auto images = root.find("images");
    if (images != root.end() && images->is_array()) {
        for (ojson& image : *images) {
            if (!image.is_object()) return false;
            ImageSource src;
            auto view = image.find("bufferView");
            if (view != image.end()) {
                if (!view->is_number_integer()) return false;
                src.bufferView = view->get<int>();
                image.erase("bufferView");
            }
            auto uri = image.find("uri");
            if (uri != image.end()) {
                if (!uri->is_string()) return false;
                src.hasUri = true;
                src.uri = uri->get<std::string>();
            }
            image["uri"] = kPlaceholderImage;
            sources->images.push_back(std::move(src));
        }
    }

    // An index accessor without a buffer view reads zeros; tinygltf would refuse the
    // whole document for it, so the index references are kept aside too.
    auto meshes = root.find("meshes");
    if (meshes != root.end() && meshes->is_array()) {
        for (ojson& mesh : *meshes) {
            std::vector<int> indices;
            if (mesh.is_object()) {
                auto prims = mesh.find("primitives");
                if (prims != mesh.end() && prims->is_array()) {
                    for (ojson& prim : *prims) {
                        if (!prim.is_object()) return false;
                        int index = -1;
                        auto it = prim.find("indices");
                        if (it != prim.end()) {
                            if (!it->is_number_integer()) return false;
                            index = it->get<int>();
                            prim.erase("indices");
                        }
                        indices.push_back(index);
                        if (prim.find("attributes") == prim.end()) prim["attributes"] = ojson::object();
                        if (!CanonicalAttributes(prim["attributes"])) return false;
                    }
                }
            }
            sources->indices.push_back(std::move(indices));
        }
    }
    return true;
}

bool RestoreSources(GltfDocument* doc, const Sources& sources) {
    if (doc->buffers.size() != doc->sources.size()) return false;
    for (size_t i = 0; i < doc->buffers.size(); ++i) {
        doc->buffers[i].data.clear();
        doc->buffers[i].uri = doc->sources[i].uri;
    }
    if (doc->images.size() != sources.images.size()) return false;
    for (size_t i = 0; i < doc->images.size(); ++i) {
        doc->images[i].bufferView = sources.images[i].bufferView;
        doc->images[i].uri = sources.images[i].uri;
    }
    if (doc->meshes.size() != sources.indices.size()) return false;
    for (size_t m = 0; m < doc->meshes.size(); ++m) {
        auto& prims = doc->meshes[m].primitives;
        if (prims.size() != sources.indices[m].size()) return false;
        for (size_t p = 0; p < prims.size(); ++p) prims[p].indices = sources.indices[m][p];
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// References: every index in range, nodes form a forest
// ---------------------------------------------------------------------------------------
bool InRange(int index, size_t count) { return index >= 0 && size_t(index) < count; }
bool NoneOrInRange(int index, size_t count) { return index == -1 || InRange(index, count); }

bool NodesFormForest(const tinygltf::Model& m) {
    const size_t n = m.nodes.size();
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        for (int child : m.nodes[i].children) {
            if (!InRange(child, n) || parent[size_t(child)] != -1) return false;
            parent[size_t(child)] = int(i);
        }
    }
    // Walk down from every parentless node; a node never reached sits on a loop.
    std::vector<bool> reached(n, false);
    std::vector<int> stack;
    for (size_t i = 0; i < n; ++i) {
        if (parent[i] != -1) continue;
        stack.push_back(int(i));
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            reached[size_t(node)] = true;
            for (int child : m.nodes[size_t(node)].children) stack.push_back(child);
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (!reached[i]) return false;
    return true;
}

bool CheckReferences(const tinygltf::Model& m) {
    for (const auto& view : m.bufferViews)
        if (!InRange(view.buffer, m.buffers.size())) return false;
    for (const auto& acc : m.accessors)
        if (!NoneOrInRange(acc.bufferView, m.bufferViews.size())) return false;
    for (const auto& image : m.images)
        if (!NoneOrInRange(image.bufferView, m.bufferViews.size())) return false;
    for (const auto& tex : m.textures)
        if (!NoneOrInRange(tex.source, m.images.size())) return false;
    for (const auto& mat : m.materials) {
        if (!NoneOrInRange(mat.pbrMetallicRoughness.baseColorTexture.index, m.textures.size()))
            return false;
        if (!NoneOrInRange(mat.emissiveTexture.index, m.textures.size())) return false;
    }
    for (const auto& mesh : m.meshes) {
        for (const auto& prim : mesh.primitives) {
            if (!NoneOrInRange(prim.material, m.materials.size())) return false;
            if (!NoneOrInRange(prim.indices, m.accessors.size())) return false;
            for (const auto& attr : prim.attributes)
                if (!InRange(attr.second, m.accessors.size())) return false;
        }
    }
    for (const auto& node : m.nodes)
        if (!NoneOrInRange(node.mesh, m.meshes.size())) return false;
    for (const auto& scene : m.scenes)
        for (int node : scene.nodes)
            if (!InRange(node, m.nodes.size())) return false;
    if (!NoneOrInRange(m.defaultScene, m.scenes.size())) return false;
    return NodesFormForest(m);
}

bool IgnoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                 const unsigned char*, int, void*) {
    return true;
}

// Deeper nesting and more values than any model needs are refused before parsing
// (kMaxJsonNesting, kMaxJsonValues).

// Payloads shorter than this go through the parser as they are.
constexpr size_t kMinLiftedPayload = 256;

// A string's bytes that can be lifted: "data:...;base64,<payload>" with nothing but plain
// printable ASCII (so the parser would take it byte for byte, and nothing to unescape).
// Returns the payload's offset in the string, or 0.
size_t LiftablePayload(const uint8_t* s, size_t size) {
    if (size < 5 + kMinLiftedPayload || memcmp(s, "data:", 5) != 0) return 0;
    const uint8_t* comma = static_cast<const uint8_t*>(memchr(s, ',', size));
    if (!comma) return 0;
    const size_t at = size_t(comma - s);
    if (at < 7 || memcmp(comma - 7, ";base64", 7) != 0 || size - at - 1 < kMinLiftedPayload)
        return 0;
    uint8_t outside = 0;  // a loop the compiler can widen: megabytes pass through here
    for (size_t i = 0; i < size; ++i) outside |= uint8_t(uint8_t(s[i] - 0x20) > 0x5E);
    return outside || memchr(s, '\\', size) ? 0 : at + 1;
}

// Where the string opened just before `start` ends (its closing quote, or `size`).
size_t StringEnd(const uint8_t* text, size_t start, size_t size) {
    const void* quote = memchr(text + start, '"', size - start);
    const size_t end = quote ? size_t(static_cast<const uint8_t*>(quote) - text) : size;
    if (!memchr(text + start, '\\', end - start)) return end;
    size_t i = start;  // escapes: a quote after a backslash does not close it
    while (i < size && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return i < size ? i : size;
}

// A DEL, raw or as a \u007f escape, in text the parser reads.
bool HoldsDel(const uint8_t* s, size_t size) {
    if (memchr(s, 0x7F, size)) return true;
    for (const uint8_t* p = s; (p = static_cast<const uint8_t*>(memchr(p, '\\', size_t(s + size - p))));
         ++p)
        if (s + size - p >= 6 && p[1] == 'u' && memcmp(p + 2, "007", 3) == 0 && (p[5] | 0x20) == 'f')
            return true;
    return false;
}

// One pass over the text: the limits above, and the long base64 data URIs given as the
// value of a "uri" key (as written, without escapes), wherever that key sits; every other
// string (names above all) reaches the parser whole. The parser then sees "<DEL><n>" in
// place of payload n. No text of the file can stand in for a marker: a file holding a DEL
// byte or a \u007f escape anywhere has nothing lifted (its payloads go through the
// parser as they are).
bool ScanJson(const uint8_t* text, size_t size, size_t textOffset,
              std::vector<LiftedPayload>* lifted) {
    int depth = 0;
    size_t values = 1;  // at most one more than the commas and containers
    bool foreignDel = false;
    bool uriKey = false, uriValue = false;  // the last tokens: "uri", then "uri" :
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = text[i];
        if (c == '"') {
            const size_t start = i + 1;
            const size_t end = StringEnd(text, start, size);
            const size_t payload = uriValue ? LiftablePayload(text + start, end - start) : 0;
            if (payload) lifted->push_back({textOffset + start + payload, end - start - payload});
            else if (!foreignDel) foreignDel = HoldsDel(text + start, end - start);
            uriKey = end - start == 3 && memcmp(text + start, "uri", 3) == 0;
            uriValue = false;
            i = end;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        uriValue = c == ':' && uriKey;
        uriKey = false;
        if (c == 0x7F) {
            foreignDel = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting || ++values > kMaxJsonValues) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',') {
            if (++values > kMaxJsonValues) return false;
        }
    }
    if (foreignDel) lifted->clear();
    return true;
}

// The text the parser gets: the JSON with every lifted payload replaced by its marker.
std::string MarkedText(const uint8_t* file, size_t textOffset, size_t size,
                       const std::vector<LiftedPayload>& lifted) {
    std::string out;
    size_t from = textOffset;
    for (size_t n = 0; n < lifted.size(); ++n) {
        out.append(reinterpret_cast<const char*>(file) + from, lifted[n].offset - from);
        out.push_back('\x7f');
        out += std::to_string(n);
        from = lifted[n].offset + lifted[n].size;
    }
    out.append(reinterpret_cast<const char*>(file) + from, textOffset + size - from);
    return out;
}

// The JSON at [offset, offset + size) of the document's file.
GltfResult ParseJson(size_t offset, size_t size, GltfDocument* doc) {
    const uint8_t* text = doc->file.data() + offset;
    // GLB writers pad the JSON chunk with spaces or zeros.
    while (size > 0 && (text[size - 1] == 0 || text[size - 1] == ' ' || text[size - 1] == '\n' ||
                        text[size - 1] == '\r' || text[size - 1] == '\t'))
        --size;
    // Past our nesting or value limit: a refusal of ours, so invalid glTF.
    if (!ScanJson(text, size, offset, &doc->lifted)) return kGltfInvalidGltf;
    ojson root;
    if (doc->lifted.empty()) {
        root = ojson::parse(text, text + size, nullptr, false);
    } else {
        const std::string marked = MarkedText(doc->file.data(), offset, size, doc->lifted);
        root = ojson::parse(marked.begin(), marked.end(), nullptr, false);
    }
    if (root.is_discarded()) return kGltfInvalidJson;
    // From here on the text is JSON: whatever is refused is invalid glTF.
    Sources sources;
    if (!PrepareJson(root, doc, &sources)) return kGltfInvalidGltf;
    std::string prepared = root.dump();
    if (prepared.size() < 4) prepared.resize(4, ' ');  // tinygltf wants at least 4 bytes
    if (prepared.size() > 0xFFFFFFFFu) return kGltfInvalidGltf;

    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(IgnoreImage, nullptr);
    std::string err, warn;
    if (!loader.LoadASCIIFromString(doc, &err, &warn, prepared.data(),
                                    unsigned(prepared.size()), "", tinygltf::NO_REQUIRE))
        return kGltfInvalidGltf;
    if (!RestoreSources(doc, sources) || !CheckReferences(*doc)) return kGltfInvalidGltf;
    return kGltfSuccess;
}

// ---------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------
// 0-63 for the base64 alphabet, 64 for anything else.
struct Base64Table {
    uint8_t value[256];
    constexpr Base64Table() : value() {
        for (int i = 0; i < 256; ++i) value[i] = 64;
        for (int i = 0; i < 26; ++i) value['A' + i] = uint8_t(i), value['a' + i] = uint8_t(26 + i);
        for (int i = 0; i < 10; ++i) value['0' + i] = uint8_t(52 + i);
        value[int('+')] = 62;
        value[int('/')] = 63;
    }
};
constexpr Base64Table kBase64;

// Exactly `size` bytes from the text (what follows them is not looked at); false when it
// runs out or a character they need is foreign.
bool DecodeBase64(const uint8_t* text, size_t length, uint64_t size, std::vector<uint8_t>* out) {
    if (size > (uint64_t(length) * 6) / 8) return false;
    out->resize(size_t(size));
    uint8_t* dest = out->data();
    const uint8_t* v = kBase64.value;
    const size_t groups = size_t(size) / 3;
    for (size_t g = 0; g < groups; ++g, text += 4, dest += 3) {
        const uint32_t a = v[text[0]], b = v[text[1]], c = v[text[2]], d = v[text[3]];
        if ((a | b | c | d) & 64) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        dest[0] = uint8_t(bits >> 16), dest[1] = uint8_t(bits >> 8), dest[2] = uint8_t(bits);
    }
    const size_t rest = size_t(size) % 3;  // 1 byte needs 2 characters, 2 bytes need 3
    if (rest) {
        const uint32_t a = v[text[0]], b = v[text[1]], c = rest == 2 ? v[text[2]] : 0;
        if ((a | b | c) & 64) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6);
        dest[0] = uint8_t(bits >> 16);
        if (rest == 2) dest[1] = uint8_t(bits >> 8);
    }
    return true;
}

// A buffer file must sit in the model's own folder or below it: no absolute path, no
// step up, no embedded terminator.
bool InsideModelFolder(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The first `size` bytes of a buffer file: file not found, or an I/O error when it is
// shorter or cannot be read.
GltfResult ReadBufferFile(const std::string& androidPath, uint64_t size, std::vector<uint8_t>* out) {
    StorageFile f{StorageOpen(androidPath, "rb")};
    if (!f) return kGltfFileNotFound;
    long fileSize = -1;
    if (fseek(f.get(), 0, SEEK_END) == 0) fileSize = ftell(f.get());
    if (fileSize < 0 || uint64_t(fileSize) < size || fseek(f.get(), 0, SEEK_SET) != 0)
        return kGltfIoError;
    out->resize(size_t(size));
    if (size != 0 && fread(out->data(), 1, size_t(size), f.get()) != size_t(size)) return kGltfIoError;
    return kGltfSuccess;
}

// The payload a marker (see ScanJson) stands for, or null when `text` is not one of ours.
const LiftedPayload* MarkedPayload(const GltfDocument& doc, const std::string& text, size_t from) {
    if (doc.lifted.empty() || from + 1 >= text.size() || uint8_t(text[from]) != 0x7F) return nullptr;
    size_t n = 0;
    for (size_t i = from + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || n > doc.lifted.size()) return nullptr;
        n = n * 10 + size_t(text[i] - '0');
    }
    return n < doc.lifted.size() ? &doc.lifted[n] : nullptr;
}

// Fills doc->bufferBytes[i]. `budget`: the bytes all buffers of the model may still take
// (several buffers may name one large file). Our own refusals (the budget, a path leaving
// the model's folder) are invalid glTF; the rest are cgltf's codes for the same fault.
GltfResult LoadOneBuffer(GltfDocument* doc, size_t i, const std::string& modelPath, uint64_t* budget) {
    const BufferSource& src = doc->sources[i];
    std::vector<uint8_t>& data = doc->buffers[i].data;
    Bytes& bytes = doc->bufferBytes[i];
    const bool fromBin = i == 0 && !src.hasUri && doc->hasBin;
    if (fromBin || src.hasUri) {
        if (src.byteLength > *budget) return kGltfInvalidGltf;
        *budget -= src.byteLength;
    }
    if (fromBin) {
        if (doc->binSize < src.byteLength) return kGltfDataTooShort;
        bytes = {doc->file.data() + doc->binOffset, size_t(src.byteLength)};
        return kGltfSuccess;
    }
    if (!src.hasUri) return kGltfSuccess;  // no data: reads from it yield nothing
    const std::string& uri = src.uri;
    if (uri.compare(0, 5, "data:") == 0) {
        const size_t comma = uri.find(',');
        if (comma == std::string::npos || comma < 7 || uri.compare(comma - 7, 7, ";base64") != 0)
            return kGltfUnknownFormat;
        bool decoded;
        if (const LiftedPayload* payload = MarkedPayload(*doc, uri, comma + 1))
            decoded = DecodeBase64(doc->file.data() + payload->offset, payload->size,
                                   src.byteLength, &data);
        else
            decoded = DecodeBase64(reinterpret_cast<const uint8_t*>(uri.data()) + comma + 1,
                                   uri.size() - comma - 1, src.byteLength, &data);
        if (!decoded) return kGltfIoError;  // too short, or a character outside base64
        bytes = {data.data(), data.size()};
        return kGltfSuccess;
    }
    if (uri.find("://") != std::string::npos) return kGltfUnknownFormat;
    const std::string relative = GltfPercentDecode(uri);
    if (!InsideModelFolder(relative)) return kGltfInvalidGltf;
    const size_t slash = modelPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : modelPath.substr(0, slash + 1);
    const GltfResult read = ReadBufferFile(folder + relative, src.byteLength, &data);
    if (read == kGltfSuccess) bytes = {data.data(), data.size()};
    return read;
}

// ---------------------------------------------------------------------------------------
// Accessor elements, as cgltf reads them
// ---------------------------------------------------------------------------------------
size_t ComponentSize(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;  // not a glTF 2.0 component type: nothing is read
    }
}

size_t ComponentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT2: return 4;
        case TINYGLTF_TYPE_MAT3: return 9;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// Element size with the column padding of small matrices.
size_t ElementSize(int type, size_t componentSize) {
    if (type == TINYGLTF_TYPE_MAT2 && componentSize == 1) return 8;
    if (type == TINYGLTF_TYPE_MAT3 && (componentSize == 1 || componentSize == 2))
        return 12 * componentSize;
    return componentSize * ComponentCount(type);
}

// Byte offset of component c inside an element.
size_t ComponentOffset(int type, size_t componentSize, size_t c) {
    if (type == TINYGLTF_TYPE_MAT2 && componentSize == 1) return (c / 2) * 4 + (c % 2);
    return c * componentSize;
}

// The element's first byte, or null when it is not wholly inside its view and buffer.
const uint8_t* ElementAt(const tinygltf::Model& doc, const tinygltf::Accessor& acc, size_t index,
                         size_t elementSize) {
    const uint8_t* view = nullptr;
    size_t viewSize = 0;
    if (!GltfViewBytes(doc, acc.bufferView, &view, &viewSize)) return nullptr;
    const size_t stride = doc.bufferViews[size_t(acc.bufferView)].byteStride;
    const uint64_t offset = uint64_t(acc.byteOffset) + uint64_t(stride ? stride : elementSize) * index;
    if (offset + elementSize > viewSize) return nullptr;
    return view + offset;
}

float ReadComponent(const uint8_t* p, int componentType, bool normalized) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: { float f; memcpy(&f, p, 4); return f; }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v; memcpy(&v, p, 4);
            return normalized ? float(v) / 4294967295.0f : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v; memcpy(&v, p, 2);
            return normalized ? float(v) / 32767.0f : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v; memcpy(&v, p, 2);
            return normalized ? float(v) / 65535.0f : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const int8_t v = int8_t(*p);
            return normalized ? float(v) / 127.0f : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? float(*p) / 255.0f : float(*p);
        default: return 0.0f;
    }
}

// An accessor's elements as one range: element i (i < readable) starts at
// first + stride * i and lies wholly inside its view and buffer; those from `readable` on
// read nothing.
struct ResolvedAccessor {
    const uint8_t* first = nullptr;
    size_t stride = 0;
    size_t elementSize = 0;
    size_t readable = 0;
};

// Checks the range once: offset + stride x (count - 1) + element size within the view
// (and the view within its buffer), as ElementAt does for one element.
ResolvedAccessor ResolveAccessor(const tinygltf::Model& doc, const tinygltf::Accessor& acc,
                                 size_t elementSize, size_t count) {
    ResolvedAccessor r;
    const uint8_t* view = nullptr;
    size_t viewSize = 0;
    if (!GltfViewBytes(doc, acc.bufferView, &view, &viewSize)) return r;
    const size_t stride = doc.bufferViews[size_t(acc.bufferView)].byteStride;
    r.stride = stride ? stride : elementSize;
    r.elementSize = elementSize;
    const uint64_t offset = acc.byteOffset;
    if (count == 0 || offset + elementSize > viewSize) return r;
    const uint64_t fitting = (viewSize - offset - elementSize) / r.stride + 1;
    r.readable = fitting < count ? size_t(fitting) : count;
    r.first = view + offset;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------
namespace {

// Parses the file the document holds: a GLB (its binary chunk left in place) or JSON text.
// Anything shorter than a GLB header is too short, whatever its kind.
GltfResult ParseOwnedFile(GltfDocument* doc) {
    if (doc->file.size() < kGlbHeaderBytes) return kGltfDataTooShort;
    size_t jsonOffset = 0, jsonSize = doc->file.size();
    if (Le32(doc->file.data()) == kGlbMagic) {
        const GltfResult split = SplitGlb(doc, &jsonOffset, &jsonSize);
        if (split != kGltfSuccess) return split;
    }
    const GltfResult result = ParseJson(jsonOffset, jsonSize, doc);
    if (result == kGltfSuccess) doc->bufferBytes.assign(doc->buffers.size(), Bytes{});
    return result;
}

// Geometry compression the library cannot decode. Listed in extensionsUsed alone it is
// optional (the accessors carry the plain data too); listed as required, the model's
// meshes exist only compressed and would draw nothing.
constexpr const char* kUndecodableCompression[] = {"KHR_draco_mesh_compression",
                                                   "EXT_meshopt_compression"};

const char* RequiredCompression(const tinygltf::Model& m) {
    for (const std::string& required : m.extensionsRequired)
        for (const char* name : kUndecodableCompression)
            if (required == name) return name;
    return nullptr;
}

GltfResult Hand(GltfDocument* doc, GltfResult result, tinygltf::Model** out,
                const char** compression) {
    const char* refused = result == kGltfSuccess ? RequiredCompression(*doc) : nullptr;
    if (refused) result = kGltfInvalidGltf;
    if (compression) *compression = refused;
    if (result == kGltfSuccess) *out = doc;
    else delete doc;
    return result;
}

// What an exception out of a step means: an allocation that failed (or a size no
// allocation can take) is out of memory; anything else is `otherwise`.
GltfResult Caught(GltfResult otherwise) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kGltfOutOfMemory;
    } catch (const std::length_error&) {
        return kGltfOutOfMemory;
    } catch (...) {
        return otherwise;
    }
}

}  // namespace

GltfResult GltfParseMemory(const uint8_t* bytes, size_t size, tinygltf::Model** out,
                           const char** compression) {
    *out = nullptr;
    GltfDocument* doc = nullptr;
    GltfResult result;
    try {
        doc = new GltfDocument();
        doc->file.assign(bytes, bytes + size);
        result = ParseOwnedFile(doc);
    } catch (...) {
        result = Caught(kGltfInvalidGltf);
    }
    return Hand(doc, result, out, compression);
}

GltfResult GltfParseFile(const std::string& androidPath, tinygltf::Model** out,
                         const char** compression) {
    *out = nullptr;
    GltfDocument* doc = nullptr;
    GltfResult result;
    try {
        doc = new GltfDocument();
        result = ReadWholeFile(androidPath, &doc->file);
    } catch (...) {
        result = Caught(kGltfIoError);
    }
    if (result != kGltfSuccess) return Hand(doc, result, out, compression);
    try {
        result = ParseOwnedFile(doc);
    } catch (...) {
        result = Caught(kGltfInvalidGltf);
    }
    return Hand(doc, result, out, compression);
}

GltfResult GltfLoadBuffers(tinygltf::Model* model, const std::string& androidPath) {
    GltfDocument* doc = static_cast<GltfDocument*>(model);
    try {
        uint64_t budget = kGltfMaxFileBytes;
        for (size_t i = 0; i < doc->buffers.size(); ++i) {
            const GltfResult result = LoadOneBuffer(doc, i, androidPath, &budget);
            if (result != kGltfSuccess) return result;
        }
        // The file's bytes stay only where a buffer is read from them in place.
        const bool binUsed = !doc->bufferBytes.empty() && doc->hasBin && doc->bufferBytes[0].data &&
                             doc->bufferBytes[0].data == doc->file.data() + doc->binOffset;
        if (!binUsed) {
            std::vector<uint8_t>().swap(doc->file);
            doc->lifted.clear();
            doc->hasBin = false;
        }
    } catch (...) {
        return Caught(kGltfInvalidGltf);
    }
    return kGltfSuccess;
}

void GltfReleaseBuffers(tinygltf::Model* model) {
    GltfDocument* doc = static_cast<GltfDocument*>(model);
    for (tinygltf::Buffer& buffer : doc->buffers) std::vector<unsigned char>().swap(buffer.data);
    doc->bufferBytes.assign(doc->buffers.size(), Bytes{});
    std::vector<uint8_t>().swap(doc->file);
    doc->lifted.clear();
    doc->hasBin = false;
}

void GltfFree(tinygltf::Model* doc) { delete static_cast<GltfDocument*>(doc); }

bool GltfViewBytes(const tinygltf::Model& model, int bufferView, const uint8_t** data, size_t* size) {
    const GltfDocument& doc = static_cast<const GltfDocument&>(model);
    if (!InRange(bufferView, doc.bufferViews.size())) return false;
    const tinygltf::BufferView& view = doc.bufferViews[size_t(bufferView)];
    if (!InRange(view.buffer, doc.bufferBytes.size())) return false;
    const Bytes& bytes = doc.bufferBytes[size_t(view.buffer)];
    if (uint64_t(view.byteOffset) + uint64_t(view.byteLength) > bytes.size) return false;
    *data = bytes.data + view.byteOffset;
    *size = view.byteLength;
    return true;
}

bool GltfReadFloats(const tinygltf::Model& doc, int accessor, size_t index, float* out,
                    size_t count) {
    if (!InRange(accessor, doc.accessors.size())) return false;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || index >= acc.count) return false;
    if (acc.bufferView < 0) {
        for (size_t i = 0; i < count; ++i) out[i] = 0.0f;
        return true;
    }
    const size_t components = ComponentCount(acc.type);
    const size_t componentSize = ComponentSize(acc.componentType);
    if (components == 0 || componentSize == 0 || count < components) return false;
    const size_t elementSize = ElementSize(acc.type, componentSize);
    const uint8_t* element = ElementAt(doc, acc, index, elementSize);
    if (!element) return false;
    for (size_t c = 0; c < components; ++c)
        out[c] = ReadComponent(element + ComponentOffset(acc.type, componentSize, c),
                               acc.componentType, acc.normalized);
    return true;
}

uint32_t GltfReadIndex(const tinygltf::Model& doc, int accessor, size_t index) {
    if (!InRange(accessor, doc.accessors.size())) return 0;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || acc.bufferView < 0 || index >= acc.count) return 0;
    const size_t componentSize = ComponentSize(acc.componentType);
    if (componentSize == 0 || ComponentCount(acc.type) == 0) return 0;
    const uint8_t* p = ElementAt(doc, acc, index, ElementSize(acc.type, componentSize));
    if (!p) return 0;
    switch (acc.componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE: return uint32_t(int32_t(int8_t(*p)));
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
        case TINYGLTF_COMPONENT_TYPE_SHORT: { int16_t v; memcpy(&v, p, 2); return uint32_t(int32_t(v)); }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { uint16_t v; memcpy(&v, p, 2); return v; }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t v; memcpy(&v, p, 4); return v; }
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f; memcpy(&f, p, 4);
            if (!(f >= 0.0f)) return 0;
            return f >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(f);
        }
        default: return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Ranges of elements: GltfReadFloats / GltfReadIndex for many elements, resolved once
// ---------------------------------------------------------------------------------------
void GltfReadFloatRange(const tinygltf::Model& doc, int accessor, size_t first, size_t n,
                        void* dest, size_t destStride, size_t count) {
    if (!InRange(accessor, doc.accessors.size())) return;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || first >= acc.count) return;
    const size_t end = acc.count - first < n ? acc.count : first + n;  // past the count: nothing
    uint8_t* out = static_cast<uint8_t*>(dest);
    if (acc.bufferView < 0) {
        const float zero = 0.0f;
        for (size_t i = first; i < end; ++i, out += destStride)
            for (size_t c = 0; c < count; ++c) memcpy(out + 4 * c, &zero, 4);
        return;
    }
    const size_t components = ComponentCount(acc.type);
    const size_t componentSize = ComponentSize(acc.componentType);
    if (components == 0 || componentSize == 0 || count < components) return;
    const ResolvedAccessor r =
        ResolveAccessor(doc, acc, ElementSize(acc.type, componentSize), acc.count);
    if (r.readable <= first) return;
    const size_t last = r.readable < end ? r.readable : end;
    const uint8_t* in = r.first + r.stride * first;
    const size_t rows = last - first;
    if (acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        // Floats are copied as they are: every float layout is packed components.
        switch (components) {
            case 2:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) memcpy(out, in, 8);
                return;
            case 3:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) memcpy(out, in, 12);
                return;
            case 4:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) memcpy(out, in, 16);
                return;
            default:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride)
                    memcpy(out, in, 4 * components);
                return;
        }
    }
    // Integers, normalized or not, and the padded small matrices: one component at a time.
    for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) {
        for (size_t c = 0; c < components; ++c) {
            const float f = ReadComponent(in + ComponentOffset(acc.type, componentSize, c),
                                          acc.componentType, acc.normalized);
            memcpy(out + 4 * c, &f, 4);
        }
    }
}

void GltfReadIndexRange(const tinygltf::Model& doc, int accessor, size_t n, uint16_t* out) {
    for (size_t j = 0; j < n; ++j) out[j] = 0;
    if (!InRange(accessor, doc.accessors.size())) return;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || acc.bufferView < 0) return;
    const size_t componentSize = ComponentSize(acc.componentType);
    if (componentSize == 0 || ComponentCount(acc.type) == 0) return;
    const ResolvedAccessor r =
        ResolveAccessor(doc, acc, ElementSize(acc.type, componentSize), acc.count);
    const size_t rows = r.readable < n ? r.readable : n;
    const uint8_t* in = r.first;
    switch (acc.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            if (r.stride == 2) {
                if (rows) memcpy(out, in, rows * 2);
                return;
            }
            for (size_t j = 0; j < rows; ++j, in += r.stride) memcpy(out + j, in, 2);
            return;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            for (size_t j = 0; j < rows; ++j, in += r.stride) {
                uint32_t v;
                memcpy(&v, in, 4);
                out[j] = uint16_t(v);
            }
            return;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            for (size_t j = 0; j < rows; ++j, in += r.stride) out[j] = *in;
            return;
        default:
            // Signed and float indices: one element at a time, as GltfReadIndex reads them.
            for (size_t j = 0; j < rows; ++j) out[j] = uint16_t(GltfReadIndex(doc, accessor, j));
            return;
    }
}
