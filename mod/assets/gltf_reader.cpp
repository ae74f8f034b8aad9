// Our glTF reader: the file, the GLB container, the buffers and the accessors. The JSON is
// read by assets/gltf_json.cpp straight into the document (tinygltf's model types, without
// its loader).
//
// Sections:
//   [SECTION] File and container    the whole file, the GLB's two chunks
//   [SECTION] References            every index in range, nodes a forest
//   [SECTION] Buffers               binary chunk, data URIs, files in the model's folder
//   [SECTION] Accessor elements     one element as cgltf reads it, every offset checked
//   [SECTION] Entry points          exceptions caught here
//   [SECTION] Ranges of elements    many elements, the whole range checked once
//
//   GltfParseFile -> ReadWholeFile (into the document) -> ParseOwnedFile
//   GltfParseMemory -> copy into the document -> ParseOwnedFile
//     ParseOwnedFile -> SplitGlb (GLB: binary chunk left in place) | whole text (JSON)
//                    -> ReadGltfJson (one pass) -> CheckReferences
//     Hand -> RequiredCompression: Draco or meshopt required is refused
//   GltfReleaseBuffers: the bytes go once the meshes are read (views read nothing after)
//   GltfLoadBuffers -> GLB binary chunk in place | StreamBase64 (a data URI from the open
//                      file, its text gone) | DecodeBase64 (bytes given in memory, or an
//                      unescaped URI) | ReadBufferFile (model's folder only)
//   GltfReadFloats / GltfReadIndex -> ElementAt (every offset checked against the view)
//   GltfReadFloatRange / GltfReadIndexRange -> ResolveAccessor (the whole range checked
//                      once) -> typed loops
//
// A buffer's bytes live once: a GLB's binary chunk stays in the file's bytes, which the
// document holds; a data URI or a buffer file is decoded into the buffer's own bytes. No
// exception leaves this file: running out of memory is caught at every entry point.
#include "assets/gltf_reader.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "assets/gltf_document.h"
#include "assets/storage.h"

namespace {

using Bytes = GltfBytes;

constexpr size_t kGlbHeaderBytes = 12;         // magic, version, length
constexpr uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kGlbChunkJson = 0x4E4F534A;  // "JSON"
constexpr uint32_t kGlbChunkBin = 0x004E4942;   // "BIN\0"

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// ---------------------------------------------------------------------------------------
// [SECTION] File and container
// ---------------------------------------------------------------------------------------
// The whole file into doc->file: file not found, I/O error (it opens but cannot be read
// whole), or invalid glTF for a file over our size limit. The file stays open (the
// document closes it) for its buffers.
GltfResult ReadWholeFile(const std::string& androidPath, GltfDocument* doc) {
    FILE* f = StorageOpen(androidPath, "rb");
    if (!f) return kGltfFileNotFound;
    doc->source = f;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0) return kGltfIoError;
    if (uint64_t(size) > kGltfMaxFileBytes) return kGltfInvalidGltf;
    doc->file.resize(size_t(size));
    if (size != 0 && fread(doc->file.data(), 1, size_t(size), f) != size_t(size)) return kGltfIoError;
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
// [SECTION] References: every index in range, nodes form a forest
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

// The JSON at [offset, offset + size) of the document's file.
GltfResult ParseJson(size_t offset, size_t size, GltfDocument* doc) {
    const uint8_t* text = doc->file.data() + offset;
    // GLB writers pad the JSON chunk with spaces or zeros.
    while (size > 0 && (text[size - 1] == 0 || text[size - 1] == ' ' || text[size - 1] == '\n' ||
                        text[size - 1] == '\r' || text[size - 1] == '\t'))
        --size;
    const GltfResult result = ReadGltfJson(doc, offset, size);
    if (result != kGltfSuccess) return result;
    // From here on the text is JSON: whatever is refused is invalid glTF.
    return CheckReferences(*doc) ? kGltfSuccess : kGltfInvalidGltf;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Buffers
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

// `groups` groups of four characters into three bytes each; false at a foreign character.
bool DecodeGroups(const uint8_t* text, size_t groups, uint8_t* dest) {
    const uint8_t* v = kBase64.value;
    for (size_t g = 0; g < groups; ++g, text += 4, dest += 3) {
        const uint32_t a = v[text[0]], b = v[text[1]], c = v[text[2]], d = v[text[3]];
        if ((a | b | c | d) & 64) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        dest[0] = uint8_t(bits >> 16), dest[1] = uint8_t(bits >> 8), dest[2] = uint8_t(bits);
    }
    return true;
}

// The last 1 or 2 bytes (`rest`), from 2 or 3 characters.
bool DecodeTail(const uint8_t* text, size_t rest, uint8_t* dest) {
    const uint8_t* v = kBase64.value;
    const uint32_t a = v[text[0]], b = v[text[1]], c = rest == 2 ? v[text[2]] : 0;
    if ((a | b | c) & 64) return false;
    const uint32_t bits = (a << 18) | (b << 12) | (c << 6);
    dest[0] = uint8_t(bits >> 16);
    if (rest == 2) dest[1] = uint8_t(bits >> 8);
    return true;
}

// Exactly `size` bytes from the text (what follows them is not looked at); false when it
// runs out or a character they need is foreign.
bool DecodeBase64(const uint8_t* text, size_t length, uint64_t size, std::vector<uint8_t>* out) {
    if (size > (uint64_t(length) * 6) / 8) return false;
    out->resize(size_t(size));
    const size_t groups = size_t(size) / 3;
    const size_t rest = size_t(size) % 3;  // 1 byte needs 2 characters, 2 bytes need 3
    if (!DecodeGroups(text, groups, out->data())) return false;
    return !rest || DecodeTail(text + 4 * groups, rest, out->data() + 3 * groups);
}

// The same from the text at [offset, offset + length) of an open file, read a block at a
// time: the file's text need not be held while its buffer is.
bool StreamBase64(FILE* f, size_t offset, size_t length, uint64_t size, std::vector<uint8_t>* out) {
    if (size > (uint64_t(length) * 6) / 8 || fseek(f, long(offset), SEEK_SET) != 0) return false;
    out->resize(size_t(size));
    const size_t groups = size_t(size) / 3, rest = size_t(size) % 3;
    size_t left = 4 * groups + (rest ? rest + 1 : 0);  // the characters the bytes need
    uint8_t block[16384];                                // whole groups
    uint8_t* dest = out->data();
    while (left > 0) {
        const size_t n = left < sizeof block ? left : sizeof block;
        if (fread(block, 1, n, f) != n || !DecodeGroups(block, n / 4, dest)) return false;
        dest += 3 * (n / 4);
        left -= n;
        if (n % 4 && !DecodeTail(block + 4 * (n / 4), rest, dest)) return false;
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

// Fills doc->bufferBytes[i]. `budget`: the bytes all buffers of the model may still take
// (several buffers may name one large file). Our own refusals (the budget, a path leaving
// the model's folder) are invalid glTF; the rest are cgltf's codes for the same fault.
GltfResult LoadOneBuffer(GltfDocument* doc, size_t i, const std::string& modelPath, uint64_t* budget) {
    const GltfBufferSource& src = doc->sources[i];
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
    bool decoded = false;
    if (src.uriInFile) {
        if (!src.base64) return kGltfUnknownFormat;
        if (!doc->file.empty())
            decoded = DecodeBase64(doc->file.data() + src.payloadOffset, src.payloadSize,
                                   src.byteLength, &data);
        else
            decoded = doc->source && StreamBase64(doc->source, src.payloadOffset, src.payloadSize,
                                                  src.byteLength, &data);
        if (!decoded) return kGltfIoError;  // too short, or a character outside base64
        bytes = {data.data(), data.size()};
        return kGltfSuccess;
    }
    const std::string& uri = src.uri;
    if (uri.compare(0, 5, "data:") == 0) {
        const size_t comma = uri.find(',');
        if (comma == std::string::npos || comma < 7 || uri.compare(comma - 7, 7, ";base64") != 0)
            return kGltfUnknownFormat;
        decoded = DecodeBase64(reinterpret_cast<const uint8_t*>(uri.data()) + comma + 1,
                               uri.size() - comma - 1, src.byteLength, &data);
        if (!decoded) return kGltfIoError;
        bytes = {data.data(), data.size()};
        return kGltfSuccess;
    }
    std::string relative;
    if (const GltfResult refused = GltfBufferFileName(uri, &relative)) return refused;
    const size_t slash = modelPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : modelPath.substr(0, slash + 1);
    const GltfResult read = ReadBufferFile(folder + relative, src.byteLength, &data);
    if (read == kGltfSuccess) bytes = {data.data(), data.size()};
    return read;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Accessor elements: one element as cgltf reads it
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
// [SECTION] Entry points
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
        result = ReadWholeFile(androidPath, doc);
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
    GltfResult result = kGltfSuccess;
    try {
        // The file's bytes stay only where a buffer is read from them in place (the GLB's
        // binary chunk); otherwise they go before any buffer is made, and data URIs are
        // read from the open file again.
        const bool binUsed = doc->hasBin && !doc->sources.empty() && !doc->sources[0].hasUri;
        if (!binUsed && doc->source) GltfFileBytes().swap(doc->file);
        uint64_t budget = kGltfMaxFileBytes;
        for (size_t i = 0; i < doc->buffers.size() && result == kGltfSuccess; ++i)
            result = LoadOneBuffer(doc, i, androidPath, &budget);
        if (!binUsed) {
            GltfFileBytes().swap(doc->file);
            doc->hasBin = false;
        }
    } catch (...) {
        result = Caught(kGltfInvalidGltf);
    }
    if (doc->source) fclose(doc->source);
    doc->source = nullptr;
    return result;
}

void GltfReleaseBuffers(tinygltf::Model* model) {
    GltfDocument* doc = static_cast<GltfDocument*>(model);
    for (tinygltf::Buffer& buffer : doc->buffers) std::vector<unsigned char>().swap(buffer.data);
    doc->bufferBytes.assign(doc->buffers.size(), Bytes{});
    GltfFileBytes().swap(doc->file);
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
// [SECTION] Ranges of elements: GltfReadFloats / GltfReadIndex for many elements, resolved once
// ---------------------------------------------------------------------------------------
namespace {

// Rows [first, first + n) of an accessor as GltfReadFloatRange reads them; with `fill`, the
// floats of a read row its element does not give (fewer components than `count`) come from
// fill[components..count). Returns the rows written, from `first` on: past them, nothing was.
size_t ReadRows(const tinygltf::Model& doc, int accessor, size_t first, size_t n, uint8_t* out,
                size_t destStride, size_t count, const float* fill) {
    if (!InRange(accessor, doc.accessors.size())) return 0;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || first >= acc.count) return 0;
    const size_t end = acc.count - first < n ? acc.count : first + n;  // past the count: nothing
    if (acc.bufferView < 0) {
        const float zero = 0.0f;
        for (size_t i = first; i < end; ++i, out += destStride)
            for (size_t c = 0; c < count; ++c) memcpy(out + 4 * c, &zero, 4);
        return end - first;
    }
    const size_t components = ComponentCount(acc.type);
    const size_t componentSize = ComponentSize(acc.componentType);
    if (components == 0 || componentSize == 0 || count < components) return 0;
    const ResolvedAccessor r =
        ResolveAccessor(doc, acc, ElementSize(acc.type, componentSize), acc.count);
    if (r.readable <= first) return 0;
    const size_t last = r.readable < end ? r.readable : end;
    const uint8_t* in = r.first + r.stride * first;
    const size_t rows = last - first;
    const size_t rest = fill ? count - components : 0;
    if (acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        // Floats are copied as they are: every float layout is packed components.
        switch (rest ? 0 : components) {
            case 2:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) memcpy(out, in, 8);
                return rows;
            case 3:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) memcpy(out, in, 12);
                return rows;
            case 4:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) memcpy(out, in, 16);
                return rows;
            default:
                for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) {
                    memcpy(out, in, 4 * components);
                    if (rest) memcpy(out + 4 * components, fill + components, 4 * rest);
                }
                return rows;
        }
    }
    // Integers, normalized or not, and the padded small matrices: one component at a time.
    for (size_t i = 0; i < rows; ++i, in += r.stride, out += destStride) {
        for (size_t c = 0; c < components; ++c) {
            const float f = ReadComponent(in + ComponentOffset(acc.type, componentSize, c),
                                          acc.componentType, acc.normalized);
            memcpy(out + 4 * c, &f, 4);
        }
        if (rest) memcpy(out + 4 * components, fill + components, 4 * rest);
    }
    return rows;
}

}  // namespace

void GltfReadFloatRange(const tinygltf::Model& doc, int accessor, size_t first, size_t n,
                        void* dest, size_t destStride, size_t count) {
    ReadRows(doc, accessor, first, n, static_cast<uint8_t*>(dest), destStride, count, nullptr);
}

bool GltfPlainFloats(const tinygltf::Model& doc, int accessor, size_t components,
                     GltfFloatRows* out) {
    if (!InRange(accessor, doc.accessors.size())) return false;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || acc.bufferView < 0 ||
        acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || ComponentCount(acc.type) != components)
        return false;
    const ResolvedAccessor r = ResolveAccessor(doc, acc, 4 * components, acc.count);
    *out = {r.first, r.stride, r.readable};
    return true;
}

void GltfReadFloatRows(const tinygltf::Model& doc, int accessor, size_t first, size_t n,
                       void* dest, size_t destStride, size_t count, const float* defaults) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    const size_t rows = ReadRows(doc, accessor, first, n, out, destStride, count, defaults);
    for (size_t i = rows; i < n; ++i) memcpy(out + destStride * i, defaults, 4 * count);
}

namespace {

// The first rows of GltfReadIndexRange; returns how many it wrote.
size_t ReadIndexRows(const tinygltf::Model& doc, int accessor, size_t n, uint16_t* out) {
    if (!InRange(accessor, doc.accessors.size())) return 0;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || acc.bufferView < 0) return 0;
    const size_t componentSize = ComponentSize(acc.componentType);
    if (componentSize == 0 || ComponentCount(acc.type) == 0) return 0;
    const ResolvedAccessor r =
        ResolveAccessor(doc, acc, ElementSize(acc.type, componentSize), acc.count);
    const size_t rows = r.readable < n ? r.readable : n;
    const uint8_t* in = r.first;
    switch (acc.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            if (r.stride == 2) {
                if (rows) memcpy(out, in, rows * 2);
                return rows;
            }
            for (size_t j = 0; j < rows; ++j, in += r.stride) memcpy(out + j, in, 2);
            return rows;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            for (size_t j = 0; j < rows; ++j, in += r.stride) {
                uint32_t v;
                memcpy(&v, in, 4);
                out[j] = uint16_t(v);
            }
            return rows;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            for (size_t j = 0; j < rows; ++j, in += r.stride) out[j] = *in;
            return rows;
        default:
            // Signed and float indices: one element at a time, as GltfReadIndex reads them.
            for (size_t j = 0; j < rows; ++j) out[j] = uint16_t(GltfReadIndex(doc, accessor, j));
            return rows;
    }
}

}  // namespace

const uint8_t* GltfPackedIndices(const tinygltf::Model& doc, int accessor, size_t n) {
    if (!InRange(accessor, doc.accessors.size())) return nullptr;
    const tinygltf::Accessor& acc = doc.accessors[size_t(accessor)];
    if (acc.sparse.isSparse || acc.bufferView < 0 ||
        acc.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT || ComponentCount(acc.type) == 0)
        return nullptr;
    const ResolvedAccessor r = ResolveAccessor(doc, acc, ElementSize(acc.type, 2), acc.count);
    return r.stride == 2 && r.readable >= n ? r.first : nullptr;
}

void GltfReadIndexRange(const tinygltf::Model& doc, int accessor, size_t n, uint16_t* out) {
    const size_t rows = ReadIndexRows(doc, accessor, n, out);
    for (size_t j = rows; j < n; ++j) out[j] = 0;
}
