/*
 * Loads a glTF model, JSON text or GLB, into a JSON document plus one byte string per buffer, and
 * answers bounds-checked questions about its accessors. Reading from disk parses twice when
 * buffers sit in other files: the first parse finds their names, the second gets their bytes. A
 * buffer that can't be filled doesn't fail the load; it stays empty with its reason in the same
 * slot of bufferErrors. The accessor functions work on that result and report bad references by
 * their return value.
 */
#include "inspect/gltf_file.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "assets/gltf_reader.h"  // buffer file names as the library decodes them

namespace inspect {

using nlohmann::json;

namespace {

// Little-endian whatever the host's order. The uint8_t casts stop a byte of 0x80 or more from
// sign-extending over the others. The caller makes sure that four bytes exist at `at`.
uint32_t Le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

bool ReadAll(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return bool(in) || in.eof();
}

// Appends to `out` without clearing it, and on a bad character returns false with the bytes
// decoded so far left in place. Whitespace counts as bad.
bool DecodeBase64(const std::string& text, std::string* out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return false;
        // Old bits fall off the top of `acc` harmlessly, as fewer than 8 are ever waiting. "TW"
        // gives 19 then 22: acc = 19 * 64 + 22 = 1238 with 12 bits, and 1238 >> 4 = 77, 'M',
        // leaving 4 bits for the next character.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(char((acc >> bits) & 0xFF));
        }
    }
    return true;
}

// "models/car.gltf" gives "models", and a bare name gives ".". For "/car.gltf" the result is
// empty, which still works because the caller adds the "/" itself.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

size_t ComponentBytes(int type) {
    switch (type) {
        case 5120: case 5121: return 1;
        case 5122: case 5123: return 2;
        case 5125: case 5126: return 4;
        default: return 0;
    }
}

// 0 marks an unknown type, here and in ComponentBytes, so the product of the two is 0 when either
// is unknown.
size_t ComponentsOf(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4" || type == "MAT2") return 4;
    if (type == "MAT3") return 9;
    if (type == "MAT4") return 16;
    return 0;
}

}  // namespace

// A number written as 4.0 is not an integer to the JSON library and gives the fallback.
int IntAt(const json& object, const char* key, int fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

std::string StringAt(const json& object, const char* key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// The result is a reference into `doc`, or to the static empty array, so it must not be used after
// the document is replaced.
const json& ArrayAt(const json& doc, const char* key) {
    static const json kEmpty = json::array();
    if (!doc.is_object()) return kEmpty;
    auto it = doc.find(key);
    return it != doc.end() && it->is_array() ? *it : kEmpty;
}

bool ReadGltfFile(const std::string& path, GltfFile* out, std::string* error) {
    std::string bytes;
    if (!ReadAll(path, &bytes)) {
        *error = "cannot read the file";
        return false;
    }
    // Buffer files the model names, read from beside it; the bytes are parsed again with them.
    if (!ParseGltfBytes(bytes, {}, out, error)) return false;
    std::map<std::string, std::string> files;
    // The loop must end before the second parse, which overwrites the out->doc it walks. A file
    // that can't be read is left out of the map, and the parse then records it as not found.
    for (const json& b : ArrayAt(out->doc, "buffers")) {
        const std::string name = GltfPercentDecode(StringAt(b, "uri"));
        std::string data;
        if (!name.empty() && name.compare(0, 5, "data:") && ReadAll(Folder(path) + "/" + name, &data))
            files[name] = data;
    }
    if (files.empty()) return true;
    return ParseGltfBytes(bytes, files, out, error);
}

bool ParseGltfBytes(const std::string& bytes, const std::map<std::string, std::string>& files,
                    GltfFile* out, std::string* error) {
    std::string text, bin;
    bool hasBin = false;
    if (bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0) {
        if (bytes.size() < 20) {
            *error = "GLB header cut short";
            return false;
        }
        const uint32_t length = Le32(bytes, 12);
        // The sum is made in 64 bits so that a huge chunk length can't wrap round and pass.
        if (Le32(bytes, 16) != 0x4E4F534A || 20 + uint64_t(length) > bytes.size()) {
            *error = "GLB JSON chunk missing or running past the file";
            return false;
        }
        text = bytes.substr(20, length);
        const size_t next = 20 + size_t(length);
        // With a JSON chunk of 100 bytes, the next chunk's length is at 120, its type at 124 and
        // its data at 128. A missing or overlong binary chunk is no error here; it only leaves
        // hasBin false.
        if (next + 8 <= bytes.size()) {
            const uint32_t binLength = Le32(bytes, next);
            if (Le32(bytes, next + 4) == 0x004E4942 && next + 8 + uint64_t(binLength) <= bytes.size()) {
                bin = bytes.substr(next + 8, binLength);
                hasBin = true;
            }
        }
    } else {
        text = bytes;
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value.
    out->doc = json::parse(text, nullptr, false);
    if (out->doc.is_discarded() || !out->doc.is_object()) {
        *error = "its JSON does not parse";
        return false;
    }
    const json& buffers = ArrayAt(out->doc, "buffers");
    out->buffers.assign(buffers.size(), "");
    out->bufferErrors.assign(buffers.size(), "");
    for (size_t i = 0; i < buffers.size(); ++i) {
        const std::string uri = StringAt(buffers[i], "uri");
        const int byteLength = IntAt(buffers[i], "byteLength", 0);
        std::string data;
        std::string& why = out->bufferErrors[i];
        if (uri.empty()) {
            if (i == 0 && hasBin) data = bin;
            else why = "no GLB binary chunk for it";
        } else if (uri.compare(0, 5, "data:") == 0) {
            const size_t comma = uri.find(',');
            if (comma == std::string::npos || uri.rfind(";base64", comma) == std::string::npos ||
                !DecodeBase64(uri.substr(comma + 1), &data))
                why = "a data URI that is not base64";
        } else if (uri.find("://") != std::string::npos || uri[0] == '/') {
            why = "a URL or absolute path";
        } else {
            // Looked up by the decoded name, the same key ReadGltfFile stores under.
            auto it = files.find(GltfPercentDecode(uri));
            if (it == files.end()) why = "file '" + uri + "' not found beside the model";
            else data = it->second;
        }
        // A negative byteLength becomes a huge size_t and so fails here too.
        if (why.empty() && data.size() < size_t(byteLength)) why = "shorter than its byteLength";
        // Cut to the stated length, since a GLB chunk may end in padding.
        if (why.empty()) out->buffers[i] = data.substr(0, size_t(byteLength));
    }
    return true;
}

// The count as the file states it, not checked against the data; negative or missing gives 0.
size_t AccessorCount(const GltfFile& file, int accessor) {
    const json& accessors = ArrayAt(file.doc, "accessors");
    if (accessor < 0 || size_t(accessor) >= accessors.size()) return 0;
    return size_t(std::max(0, IntAt(accessors[accessor], "count", 0)));
}

// On success `bytes` points into file.buffers, so it lasts only while that buffer is unchanged.
bool AccessorElement(const GltfFile& file, int accessor, size_t index, const uint8_t** bytes,
                     std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    const json& accessors = ArrayAt(file.doc, "accessors");
    if (accessor < 0 || size_t(accessor) >= accessors.size()) return fail("no such accessor");
    const json& a = accessors[accessor];
    const int viewIndex = IntAt(a, "bufferView");
    if (viewIndex < 0) return fail("no buffer view (reads zeros)");
    const json& views = ArrayAt(file.doc, "bufferViews");
    if (size_t(viewIndex) >= views.size()) return fail("no such buffer view");
    const json& view = views[viewIndex];
    const int bufferIndex = IntAt(view, "buffer");
    if (bufferIndex < 0 || size_t(bufferIndex) >= file.buffers.size()) return fail("no such buffer");
    const std::string& buffer = file.buffers[bufferIndex];
    const size_t element = ComponentBytes(IntAt(a, "componentType", 0)) * ComponentsOf(StringAt(a, "type"));
    if (element == 0) return fail("unknown component or element type");
    const uint64_t viewOffset = uint64_t(std::max(0, IntAt(view, "byteOffset", 0)));
    const uint64_t viewLength = uint64_t(std::max(0, IntAt(view, "byteLength", 0)));
    // No stride means tightly packed elements. With stride 24, byteOffset 12 and float VEC3 (12
    // bytes), element 2 starts at 12 + 48 = 60 and needs a view of at least 72 bytes.
    const uint64_t stride = IntAt(view, "byteStride", 0) > 0 ? uint64_t(IntAt(view, "byteStride")) : element;
    const uint64_t at = uint64_t(std::max(0, IntAt(a, "byteOffset", 0))) + stride * index;
    // This also turns away buffers that failed to load, as they are empty.
    if (viewOffset + viewLength > buffer.size()) return fail("its buffer view runs past the buffer");
    if (at + element > viewLength) return fail("elements run past the buffer view");
    *bytes = reinterpret_cast<const uint8_t*>(buffer.data()) + viewOffset + at;
    return true;
}

// Takes the three unsigned component types; for others it returns false and leaves `value` alone.
// Building from single bytes avoids any need for alignment.
bool ReadIndex(const GltfFile& file, int accessor, size_t index, uint32_t* value) {
    const uint8_t* p;
    if (!AccessorElement(file, accessor, index, &p)) return false;
    switch (IntAt(ArrayAt(file.doc, "accessors")[accessor], "componentType", 0)) {
        case 5121: *value = p[0]; return true;
        case 5123: *value = uint32_t(p[0]) | uint32_t(p[1]) << 8; return true;
        case 5125: *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; return true;
        default: return false;
    }
}

}  // namespace inspect
