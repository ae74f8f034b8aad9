// Our glTF reader over tinygltf (the one unit that holds tinygltf's implementation).
//
// Sections:
//   [SECTION] The document        tinygltf's model plus what the buffer step needs
//   [SECTION] File and container  the whole file, the GLB's two chunks
//   [SECTION] Sources aside       buffers and images taken out of tinygltf's hands
//   [SECTION] References          every index in range, nodes a forest, JSON limits
//   [SECTION] Buffers             binary chunk, base64 data URIs, files in the model's folder
//   [SECTION] Accessor elements   one element as cgltf reads it, every offset checked
//   [SECTION] Entry points        exceptions caught here
//
//   GltfParseFile -> ReadWholeFile -> GltfParseMemory
//     GltfParseMemory -> SplitGlb (GLB) | whole text (JSON)
//                     -> PrepareJson: buffers and images taken out of tinygltf's hands
//                     -> TinyGLTF::LoadASCIIFromString -> RestoreSources -> CheckReferences
//   GltfLoadBuffers   -> GLB binary chunk | DecodeBase64 | ReadBufferFile (model's folder only)
//   GltfReadFloats / GltfReadIndex -> ElementAt (every offset checked against the view)
//
// tinygltf reads buffers and images itself, in the middle of parsing. We hand it a
// document whose buffers are one-byte data URIs and whose images carry a placeholder
// URI, so it touches no file and no buffer bytes; the real sources are kept aside, put
// back afterwards, and the buffers are read in a step of their own. No exception leaves
// this file: nlohmann and tinygltf throw on some bad input, and every entry point catches.
#include "assets/gltf_reader.h"

#include <cstring>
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

struct GltfDocument : tinygltf::Model {
    std::vector<BufferSource> sources;  // one per buffer
    std::vector<uint8_t> bin;           // the GLB's binary chunk
    bool hasBin = false;
};

constexpr const char* kPlaceholderBuffer = "data:application/octet-stream;base64,AA==";
constexpr const char* kPlaceholderImage = "korvex-image-placeholder";

constexpr uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kGlbChunkJson = 0x4E4F534A;  // "JSON"
constexpr uint32_t kGlbChunkBin = 0x004E4942;   // "BIN\0"

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// ---------------------------------------------------------------------------------------
// File and container
// ---------------------------------------------------------------------------------------
GltfResult ReadWholeFile(const std::string& androidPath, std::vector<uint8_t>* out) {
    FILE* f = StorageOpen(androidPath, "rb");
    if (!f) return kGltfFileNotFound;
    GltfResult result = kGltfUnreadable;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size >= 0 && uint64_t(size) <= kGltfMaxFileBytes && fseek(f, 0, SEEK_SET) == 0) {
        out->resize(size_t(size));
        if (size == 0 || fread(out->data(), 1, size_t(size), f) == size_t(size))
            result = kGltfSuccess;
    }
    fclose(f);
    return result;
}

// The JSON and binary chunks of a GLB; false when the container is broken.
bool SplitGlb(const uint8_t* bytes, size_t size, const uint8_t** json, size_t* jsonSize,
              GltfDocument* doc) {
    if (size < 20 || Le32(bytes + 4) != 2) return false;
    const uint64_t jsonLength = Le32(bytes + 12);
    if (Le32(bytes + 16) != kGlbChunkJson || 20 + jsonLength > size) return false;
    *json = bytes + 20;
    *jsonSize = size_t(jsonLength);
    const uint64_t rest = 20 + jsonLength;
    if (rest + 8 <= size) {
        const uint64_t binLength = Le32(bytes + rest);
        if (Le32(bytes + rest + 4) != kGlbChunkBin || rest + 8 + binLength > size) return false;
        doc->bin.assign(bytes + rest + 8, bytes + rest + 8 + binLength);
        doc->hasBin = true;
    }
    return true;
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

bool JsonWithinLimits(const uint8_t* text, size_t size) {
    int depth = 0;
    size_t values = 1;  // at most one more than the commas and containers
    bool inString = false, escaped = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting || ++values > kMaxJsonValues) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',') {
            if (++values > kMaxJsonValues) return false;
        }
    }
    return true;
}

GltfResult ParseJson(const uint8_t* text, size_t size, GltfDocument* doc) {
    // GLB writers pad the JSON chunk with spaces or zeros.
    while (size > 0 && (text[size - 1] == 0 || text[size - 1] == ' ' || text[size - 1] == '\n' ||
                        text[size - 1] == '\r' || text[size - 1] == '\t'))
        --size;
    if (!JsonWithinLimits(text, size)) return kGltfNotGltf;
    ojson root = ojson::parse(text, text + size, nullptr, false);
    if (root.is_discarded()) return kGltfNotGltf;
    Sources sources;
    if (!PrepareJson(root, doc, &sources)) return kGltfNotGltf;
    std::string prepared = root.dump();
    if (prepared.size() < 4) prepared.resize(4, ' ');  // tinygltf wants at least 4 bytes
    if (prepared.size() > 0xFFFFFFFFu) return kGltfNotGltf;

    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(IgnoreImage, nullptr);
    std::string err, warn;
    if (!loader.LoadASCIIFromString(doc, &err, &warn, prepared.data(),
                                    unsigned(prepared.size()), "", tinygltf::NO_REQUIRE))
        return kGltfNotGltf;
    if (!RestoreSources(doc, sources) || !CheckReferences(*doc)) return kGltfNotGltf;
    return kGltfSuccess;
}

// ---------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Exactly `size` bytes from the text; false when it runs out or holds a foreign character.
bool DecodeBase64(const std::string& text, size_t from, uint64_t size, std::vector<uint8_t>* out) {
    if (size > (uint64_t(text.size() - from) * 6) / 8) return false;
    out->resize(size_t(size));
    uint32_t acc = 0;
    int bits = 0;
    size_t pos = from;
    for (size_t i = 0; i < size; ++i) {
        while (bits < 8) {
            if (pos >= text.size()) return false;
            const int v = Base64Value(text[pos++]);
            if (v < 0) return false;
            acc = (acc << 6) | uint32_t(v);
            bits += 6;
        }
        (*out)[i] = uint8_t(acc >> (bits - 8));
        bits -= 8;
        acc &= (1u << bits) - 1;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
            HexValue(uri[i + 2]) >= 0) {
            out.push_back(char(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2])));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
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

bool ReadBufferFile(const std::string& androidPath, uint64_t size, std::vector<uint8_t>* out) {
    FILE* f = StorageOpen(androidPath, "rb");
    if (!f) return false;
    bool ok = false;
    long fileSize = -1;
    if (fseek(f, 0, SEEK_END) == 0) fileSize = ftell(f);
    if (fileSize >= 0 && uint64_t(fileSize) >= size && fseek(f, 0, SEEK_SET) == 0) {
        out->resize(size_t(size));
        ok = size == 0 || fread(out->data(), 1, size_t(size), f) == size_t(size);
    }
    fclose(f);
    return ok;
}

// `budget`: the bytes all buffers of the model may still take (several buffers may name
// one large file).
bool LoadOneBuffer(GltfDocument* doc, size_t i, const std::string& modelPath, uint64_t* budget) {
    const BufferSource& src = doc->sources[i];
    std::vector<uint8_t>& data = doc->buffers[i].data;
    const bool fromBin = i == 0 && !src.hasUri && doc->hasBin;
    if (fromBin || src.hasUri) {
        if (src.byteLength > *budget) return false;
        *budget -= src.byteLength;
    }
    if (fromBin) {
        if (doc->bin.size() < src.byteLength) return false;
        data.assign(doc->bin.begin(), doc->bin.begin() + size_t(src.byteLength));
        return true;
    }
    if (!src.hasUri) return true;  // no data: reads from it yield nothing
    const std::string& uri = src.uri;
    if (uri.compare(0, 5, "data:") == 0) {
        const size_t comma = uri.find(',');
        if (comma == std::string::npos || comma < 7 || uri.compare(comma - 7, 7, ";base64") != 0)
            return false;
        return DecodeBase64(uri, comma + 1, src.byteLength, &data);
    }
    if (uri.find("://") != std::string::npos) return false;
    const std::string relative = PercentDecode(uri);
    if (!InsideModelFolder(relative)) return false;
    const size_t slash = modelPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : modelPath.substr(0, slash + 1);
    return ReadBufferFile(folder + relative, src.byteLength, &data);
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

}  // namespace

// ---------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------
GltfResult GltfParseMemory(const uint8_t* bytes, size_t size, tinygltf::Model** out) {
    *out = nullptr;
    GltfDocument* doc = nullptr;
    GltfResult result = kGltfNotGltf;
    try {
        doc = new GltfDocument();
        const uint8_t* json = bytes;
        size_t jsonSize = size;
        bool container = true;
        if (size >= 4 && Le32(bytes) == kGlbMagic) container = SplitGlb(bytes, size, &json, &jsonSize, doc);
        if (container) result = ParseJson(json, jsonSize, doc);
    } catch (...) {
        result = kGltfNotGltf;
    }
    if (result == kGltfSuccess) *out = doc;
    else delete doc;
    return result;
}

GltfResult GltfParseFile(const std::string& androidPath, tinygltf::Model** out) {
    *out = nullptr;
    std::vector<uint8_t> bytes;
    GltfResult result;
    try {
        result = ReadWholeFile(androidPath, &bytes);
    } catch (...) {
        result = kGltfUnreadable;
    }
    if (result != kGltfSuccess) return result;
    return GltfParseMemory(bytes.data(), bytes.size(), out);
}

GltfResult GltfLoadBuffers(tinygltf::Model* model, const std::string& androidPath) {
    GltfDocument* doc = static_cast<GltfDocument*>(model);
    try {
        uint64_t budget = kGltfMaxFileBytes;
        for (size_t i = 0; i < doc->buffers.size(); ++i)
            if (!LoadOneBuffer(doc, i, androidPath, &budget)) return kGltfBadBuffer;
        doc->bin.clear();
        doc->bin.shrink_to_fit();
    } catch (...) {
        return kGltfBadBuffer;
    }
    return kGltfSuccess;
}

void GltfFree(tinygltf::Model* doc) { delete static_cast<GltfDocument*>(doc); }

bool GltfViewBytes(const tinygltf::Model& doc, int bufferView, const uint8_t** data, size_t* size) {
    if (!InRange(bufferView, doc.bufferViews.size())) return false;
    const tinygltf::BufferView& view = doc.bufferViews[size_t(bufferView)];
    if (!InRange(view.buffer, doc.buffers.size())) return false;
    const std::vector<unsigned char>& bytes = doc.buffers[size_t(view.buffer)].data;
    if (uint64_t(view.byteOffset) + uint64_t(view.byteLength) > bytes.size()) return false;
    *data = bytes.data() + view.byteOffset;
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
