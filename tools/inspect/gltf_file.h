#pragma once
// Inspect's own look at a model file, beside the library's: the document as JSON and its
// buffers' bytes, so every primitive, accessor and image can be named and explained.
// Every length is checked before a byte is read.
//
//   ReadGltfFile(path) -> ParseGltfBytes(bytes, buffer files) -> GLB container (JSON + BIN chunk) | JSON text
//                      -> buffers: the BIN chunk, base64 data URIs, files beside the model
//   AccessorElement / ReadIndex: one element, or false when it lies outside its data
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace inspect {

struct GltfFile {
    nlohmann::json doc;
    std::vector<std::string> buffers;       // bytes of each buffer ("" when unreadable)
    std::vector<std::string> bufferErrors;  // why a buffer is unreadable, else ""
};

// False with a reason when the file is not a glTF document this reader can take apart.
// Buffer files are read from the model's folder.
bool ReadGltfFile(const std::string& path, GltfFile* out, std::string* error);
// The same from the file's bytes; `files` holds the buffer files by their decoded names
// ("my data.bin"), a buffer whose file is not there is unreadable.
bool ParseGltfBytes(const std::string& bytes, const std::map<std::string, std::string>& files,
                    GltfFile* out, std::string* error);

// Element `index` of an accessor: its first byte and the bytes it spans. False when the
// accessor has no buffer view (it reads zeros) or the element lies outside its view or
// buffer; `why` says which.
bool AccessorElement(const GltfFile& file, int accessor, size_t index, const uint8_t** bytes,
                     std::string* why = nullptr);
// The index value of element `index` of an index accessor.
bool ReadIndex(const GltfFile& file, int accessor, size_t index, uint32_t* value);
// The accessor's element count (0 when it has none or is out of range).
size_t AccessorCount(const GltfFile& file, int accessor);

// Small helpers on the JSON: a member as an int / string, with a default.
int IntAt(const nlohmann::json& object, const char* key, int fallback = -1);
std::string StringAt(const nlohmann::json& object, const char* key);
// The array at doc[key], or an empty one.
const nlohmann::json& ArrayAt(const nlohmann::json& doc, const char* key);

}  // namespace inspect
