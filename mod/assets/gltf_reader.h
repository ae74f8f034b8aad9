#pragma once
// Our reader of glTF 2.0 models (GLB or JSON). The document it gives holds tinygltf's
// model types (tinygltf's loader is not used): the file, its JSON, the buffers and the
// accessors are read here, with every length checked before a byte is read (models come
// from shared storage).
//
//   GltfParseFile(path)       file -> GLB container or JSON -> document (buffers not yet read)
//   GltfLoadBuffers(doc,path) GLB binary chunk | base64 data URI | file in the model's folder
//   GltfReadFloats / GltfReadIndex   one accessor element, as cgltf reads it
//   GltfReadFloatRange / GltfReadFloatRows / GltfReadIndexRange   many elements, the range
//                             checked once
//   GltfReleaseBuffers(doc)   once nothing more is read from them
//   GltfFree(doc)
#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/gltf_result.h"
#include "assets/limits.h"

namespace tinygltf {
class Model;
}

// A buffer file's name as the model writes it ("my%20data.bin") to the name on storage.
// Inline, so tools that place a model's files beside it name them as the reader will.
inline std::string GltfPercentDecode(const std::string& uri) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out.push_back(char(hex(uri[i + 1]) * 16 + hex(uri[i + 2])));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
}

// The file a buffer's (non-data) URI names, relative to the model's folder, as the reader
// opens it: percent escapes decoded; a web address is of unknown format; a path that is
// absolute, steps up through a ".." segment or holds a terminator leaves the folder and is
// refused as invalid glTF. "mesh..v2.bin" is an ordinary name.
inline GltfResult GltfBufferFileName(const std::string& uri, std::string* relative) {
    if (uri.find("://") != std::string::npos) return kGltfUnknownFormat;
    *relative = GltfPercentDecode(uri);
    const std::string& r = *relative;
    if (r.empty() || r[0] == '/' || r.find('\0') != std::string::npos) return kGltfInvalidGltf;
    for (size_t start = 0; start <= r.size();) {
        size_t end = r.find('/', start);
        if (end == std::string::npos) end = r.size();
        if (end - start == 2 && r.compare(start, 2, "..") == 0) return kGltfInvalidGltf;
        start = end + 1;
    }
    return kGltfSuccess;
}

// Parses the file at an Android path (opened through the storage root). On success
// *out holds a document whose buffers are still empty. Every function below takes only
// documents made here. A model that requires geometry compression the library cannot
// decode (Draco, meshopt) would load and draw nothing: it is refused as invalid glTF, and
// *compression (when given) names the extension ("KHR_draco_mesh_compression"; static
// text); otherwise it is set to null.
GltfResult GltfParseFile(const std::string& androidPath, tinygltf::Model** out,
                         const char** compression = nullptr);
// The same for the file's bytes already in memory.
GltfResult GltfParseMemory(const uint8_t* bytes, size_t size, tinygltf::Model** out,
                           const char** compression = nullptr);
// Fills the buffers of a document from GltfParseFile / GltfParseMemory; buffer files are
// looked for in the folder of `androidPath`.
GltfResult GltfLoadBuffers(tinygltf::Model* doc, const std::string& androidPath);
// Gives back every buffer's bytes (and the file's): the document keeps its nodes and
// meshes, and buffer views read nothing from then on.
void GltfReleaseBuffers(tinygltf::Model* doc);
void GltfFree(tinygltf::Model* doc);

// Reads element `index` of an accessor into out[0..count): false when the read yields
// nothing (out untouched). An accessor without a buffer view reads zeros.
bool GltfReadFloats(const tinygltf::Model& doc, int accessor, size_t index, float* out,
                    size_t count);
// Index value of element `index`; 0 when the read yields nothing.
uint32_t GltfReadIndex(const tinygltf::Model& doc, int accessor, size_t index);
// Elements [first, first + n) of an accessor, each read as GltfReadFloats reads it into
// `count` floats at dest + destStride x (i - first) bytes (unaligned is fine); an element
// whose read yields nothing leaves its floats untouched.
void GltfReadFloatRange(const tinygltf::Model& doc, int accessor, size_t first, size_t n,
                        void* dest, size_t destStride, size_t count);
// The same, writing every one of the n rows once: a row whose element reads gives its
// components and takes the rest of its `count` floats from `defaults`; a row whose element
// yields nothing takes all of `defaults`.
void GltfReadFloatRows(const tinygltf::Model& doc, int accessor, size_t first, size_t n,
                       void* dest, size_t destStride, size_t count, const float* defaults);
// A float accessor of exactly `components` components as rows in its buffer: element i
// (i < readable) is the `components` floats at first + stride x i, wholly inside its view
// and buffer. False for any other accessor (then read it with GltfReadFloatRows).
struct GltfFloatRows {
    const uint8_t* first = nullptr;
    size_t stride = 0;
    size_t readable = 0;
};
bool GltfPlainFloats(const tinygltf::Model& doc, int accessor, size_t components,
                     GltfFloatRows* out);
// The first of n unsigned 16-bit indices packed one after another, all readable, or null
// for any other index accessor (then read it with GltfReadIndexRange).
const uint8_t* GltfPackedIndices(const tinygltf::Model& doc, int accessor, size_t n);
// Elements [0, n) of an index accessor: out[j] = low 16 bits of GltfReadIndex(j).
void GltfReadIndexRange(const tinygltf::Model& doc, int accessor, size_t n, uint16_t* out);
// The bytes of a buffer view, or false when the view lies outside its loaded buffer.
bool GltfViewBytes(const tinygltf::Model& doc, int bufferView, const uint8_t** data,
                   size_t* size);
