/*
 * Collects a glTF document as JSON arrays beside one growing binary buffer. Vertex, index and
 * image bytes go through Append into bin_; a buffer view records where they landed, and accessors,
 * images, meshes, nodes and scenes then refer to one another by array index. Entries are only ever
 * appended, so an index handed out by an Add method stays valid for later calls. Json() gathers
 * the arrays into a document without changing the builder, and the packing functions turn that
 * into a GLB or JSON text. References are not checked, which lets tests write broken ones.
 */
#include "support/gltf_builder.h"

#include <algorithm>
#include <cstring>

namespace fixture {

using nlohmann::json;

namespace {

// Copies the values in the host's byte order, so the result matches glTF's little-endian layout on
// a little-endian host. The empty case skips memcpy, as data() may then be null.
template <typename T>
std::string RawBytes(const std::vector<T>& values) {
    std::string out(values.size() * sizeof(T), '\0');
    if (!values.empty()) memcpy(&out[0], values.data(), out.size());
    return out;
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

const char* IndexType() { return "SCALAR"; }

// Buffer view targets.
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

}  // namespace

std::string FloatBytes(const std::vector<float>& values) { return RawBytes(values); }

// Keeps the low 8 bits of a value: 300 becomes 44. U16Bytes narrows in the same way, so 65537
// becomes 1.
std::string U8Bytes(const std::vector<uint32_t>& values) {
    std::string out;
    for (uint32_t v : values) out.push_back(char(v & 0xFF));
    return out;
}

std::string U16Bytes(const std::vector<uint32_t>& values) {
    std::vector<uint16_t> narrow(values.begin(), values.end());
    return RawBytes(narrow);
}

std::string U32Bytes(const std::vector<uint32_t>& values) { return RawBytes(values); }

std::string Base64(const std::string& bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    size_t rest = bytes.size() - i;
    // One or two bytes left over still give four characters, with '=' for the missing ones. The
    // unused low bits of v stay zero: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (rest) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (rest == 2) v |= uint8_t(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Pads before appending, not after, so the returned offset is a multiple of 4 while bin_ may end
// unaligned. After 5 bytes at offset 0, the next data starts at 8; the padding belongs to no
// view's byteLength.
size_t GltfBuilder::Append(const std::string& bytes) {
    while (bin_.size() % 4) bin_.push_back('\0');
    size_t offset = bin_.size();
    bin_ += bytes;
    return offset;
}

int GltfBuilder::AddBufferView(const std::string& bytes, int byteStride) {
    size_t offset = Append(bytes);
    json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes.size()}};
    // A stride of 0 means tightly packed, which glTF expresses by leaving byteStride out.
    if (byteStride) view["byteStride"] = byteStride;
    bufferViews_.push_back(view);
    return int(bufferViews_.size()) - 1;
}

int GltfBuilder::AddAccessor(const std::string& bytes, int componentType, const char* type,
                             size_t count, bool normalized, int byteStride) {
    int view = AddBufferView(bytes, byteStride);
    json accessor = {{"bufferView", view}, {"componentType", componentType},
                     {"type", type}, {"count", count}};
    if (normalized) accessor["normalized"] = true;
    accessors_.push_back(accessor);
    return int(accessors_.size()) - 1;
}

int GltfBuilder::AddAccessorWithoutView(int componentType, const char* type, size_t count) {
    accessors_.push_back({{"componentType", componentType}, {"type", type}, {"count", count}});
    return int(accessors_.size()) - 1;
}

int GltfBuilder::AddFloatAccessor(const std::vector<float>& values, const char* type) {
    // Components per element, used to turn a float count into an element count: 6 floats as "VEC3"
    // give 2. A type other than the three named counts as 4 wide, and the division drops an
    // incomplete last element.
    size_t width = !strcmp(type, "SCALAR") ? 1 : !strcmp(type, "VEC2") ? 2
                 : !strcmp(type, "VEC3") ? 3 : 4;
    return AddAccessor(FloatBytes(values), kFloat, type, values.size() / width);
}

int GltfBuilder::AddMaterial(const Material& m) {
    // Starts as an object because a default json value is null, and a material with nothing set
    // must still be written as {}.
    json material = json::object();
    if (!m.name.empty()) material["name"] = m.name;
    // The base colour texture lives inside this block, so with pbr false both it and the factor
    // are left out; the emissive texture is independent of it.
    if (m.pbr) {
        json pbr = {{"baseColorFactor",
                     {m.baseColour[0], m.baseColour[1], m.baseColour[2], m.baseColour[3]}}};
        if (m.baseColourTexture >= 0) pbr["baseColorTexture"] = {{"index", m.baseColourTexture}};
        material["pbrMetallicRoughness"] = pbr;
    }
    if (m.emissiveTexture >= 0) material["emissiveTexture"] = {{"index", m.emissiveTexture}};
    materials_.push_back(material);
    return int(materials_.size()) - 1;
}

int GltfBuilder::AddImage(const std::string& encoded, const std::string& name,
                          const std::string& mimeType) {
    json image = {{"bufferView", AddBufferView(encoded)}, {"mimeType", mimeType}};
    if (!name.empty()) image["name"] = name;
    images_.push_back(image);
    return int(images_.size()) - 1;
}

int GltfBuilder::AddImageUri(const std::string& uri, const std::string& name) {
    json image = {{"uri", uri}};
    if (!name.empty()) image["name"] = name;
    images_.push_back(image);
    return int(images_.size()) - 1;
}

int GltfBuilder::AddTexture(int image) {
    json texture = json::object();
    if (image >= 0) texture["source"] = image;
    textures_.push_back(texture);
    return int(textures_.size()) - 1;
}

int GltfBuilder::AddMesh(const std::string& name, const std::vector<Primitive>& primitives) {
    json prims = json::array();
    for (const Primitive& p : primitives) {
        json attributes = json::object();
        if (!p.positions.empty()) {
            // Kept as an index, not a reference, because accessors_ grows as further streams are
            // added and may move its elements.
            const int accessor = AddFloatAccessor(p.positions, "VEC3");
            attributes["POSITION"] = accessor;
            if (validatorMetadata_) {
                json lo = json::array(), hi = json::array();
                // Bounds are found per component: starting at c and stepping by 3 visits only the
                // x, y or z values. The start value reads positions[c], so a non-empty list must
                // hold at least one whole vertex.
                for (size_t c = 0; c < 3; ++c) {
                    float a = p.positions[c], z = p.positions[c];
                    for (size_t i = c; i < p.positions.size(); i += 3)
                        a = std::min(a, p.positions[i]), z = std::max(z, p.positions[i]);
                    lo.push_back(a), hi.push_back(z);
                }
                accessors_[accessor]["min"] = lo;
                accessors_[accessor]["max"] = hi;
            }
        }
        if (!p.normals.empty()) attributes["NORMAL"] = AddFloatAccessor(p.normals, "VEC3");
        if (!p.texcoords.empty()) attributes["TEXCOORD_0"] = AddFloatAccessor(p.texcoords, "VEC2");
        if (!p.colours.empty())
            attributes["COLOR_0"] =
                AddFloatAccessor(p.colours, p.colourComponents == 3 ? "VEC3" : "VEC4");
        // Runs before the extra attributes are merged, so only views created for this primitive's
        // own streams are marked as vertex data; accessors the caller supplied keep their views as
        // they were.
        if (validatorMetadata_)
            for (const auto& a : attributes.items()) {
                const json& accessor = accessors_[a.value().get<int>()];
                if (accessor.contains("bufferView"))
                    bufferViews_[accessor["bufferView"].get<int>()]["target"] = kArrayBuffer;
            }
        // Merged last, so an extra attribute with a built-in name such as POSITION replaces the
        // reference written above, though the earlier accessor stays in the document.
        for (const auto& extra : p.extraAttributes) attributes[extra.first] = extra.second;
        json prim = {{"attributes", attributes}};
        // 4 is glTF's default mode, so it is left out.
        if (p.mode != 4) prim["mode"] = p.mode;
        if (p.material >= 0) prim["material"] = p.material;
        if (!p.indices.empty()) {
            std::string bytes = p.indexComponentType == kUnsignedByte  ? U8Bytes(p.indices)
                              : p.indexComponentType == kUnsignedInt   ? U32Bytes(p.indices)
                                                                       : U16Bytes(p.indices);
            prim["indices"] = AddAccessor(bytes, p.indexComponentType, IndexType(), p.indices.size());
            // AddAccessor has just appended the index view, so it is the last one. Adding another
            // view in between would put the target on the wrong entry.
            if (validatorMetadata_) bufferViews_.back()["target"] = kElementArrayBuffer;
        }
        prims.push_back(prim);
    }
    json mesh = {{"primitives", prims}};
    if (!name.empty()) mesh["name"] = name;
    meshes_.push_back(mesh);
    return int(meshes_.size()) - 1;
}

int GltfBuilder::AddNode(const std::string& name, int mesh, const std::vector<int>& children) {
    json node = json::object();
    if (!name.empty()) node["name"] = name;
    if (mesh >= 0) node["mesh"] = mesh;
    if (!children.empty()) node["children"] = children;
    nodes_.push_back(node);
    return int(nodes_.size()) - 1;
}

// The first child creates the list: a missing key gives null, which push_back turns into an array.
// The parent must be an index from AddNode, since indexing past the end of a json array grows it
// with nulls instead of failing.
void GltfBuilder::AddChild(int parent, int child) { nodes_[parent]["children"].push_back(child); }

int GltfBuilder::AddScene(const std::vector<int>& nodes) {
    scenes_.push_back({{"nodes", nodes}});
    return int(scenes_.size()) - 1;
}

json GltfBuilder::Json() const {
    json doc = {{"asset", {{"version", "2.0"}, {"generator", "korvex fixtures"}}}};
    // Empty lists are left out because glTF requires its top-level arrays to hold at least one
    // item.
    auto put = [&](const char* key, const json& list) {
        if (!list.empty()) doc[key] = list;
    };
    // The length is that of the unpadded data; PackGlbText may make the binary chunk up to 3 bytes
    // longer, which the GLB format allows.
    if (!bin_.empty()) doc["buffers"] = json::array({{{"byteLength", bin_.size()}}});
    put("bufferViews", bufferViews_);
    put("accessors", accessors_);
    put("materials", materials_);
    put("images", images_);
    put("textures", textures_);
    put("meshes", meshes_);
    put("nodes", nodes_);
    put("scenes", scenes_);
    if (defaultScene_ >= 0) doc["scene"] = defaultScene_;
    return doc;
}

// dump() throws on strings that are not valid UTF-8; text with such bytes has to go through
// PackGlbText.
std::string PackGlb(const json& doc, const std::string& bin) { return PackGlbText(doc.dump(), bin); }

std::string PackGlbText(const std::string& jsonText, const std::string& bin) {
    // GLB chunks must be multiples of 4 bytes long. JSON is padded with spaces, which a parser
    // skips, and binary data with zeros.
    std::string text = jsonText;
    while (text.size() % 4) text.push_back(' ');
    std::string chunk = bin;
    while (chunk.size() % 4) chunk.push_back('\0');
    // The file header takes 12 bytes and a chunk header 8. With 5 bytes of text and 6 of binary,
    // both padded to 8, the total is 12 + 8 + 8 + 8 + 8 = 44.
    size_t total = 12 + 8 + text.size() + (bin.empty() ? 0 : 8 + chunk.size());
    std::string out;
    out += "glTF";
    Put32(out, 2);
    Put32(out, uint32_t(total));
    Put32(out, uint32_t(text.size()));
    Put32(out, 0x4E4F534A);  // "JSON"
    out += text;
    if (!bin.empty()) {
        Put32(out, uint32_t(chunk.size()));
        Put32(out, 0x004E4942);  // "BIN\0"
        out += chunk;
    }
    return out;
}

std::string PackGltf(const json& doc) { return doc.dump(1); }

std::string GltfBuilder::Glb() const { return PackGlb(Json(), bin_); }

std::string GltfBuilder::GltfWithDataUri() const {
    json doc = Json();
    // Without data Json() writes no buffers entry, and indexing it here would create one.
    if (!bin_.empty())
        doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(bin_);
    return PackGltf(doc);
}

std::string GltfBuilder::GltfWithBufferFile(const std::string& uri) const {
    json doc = Json();
    if (!bin_.empty()) doc["buffers"][0]["uri"] = uri;
    return PackGltf(doc);
}

}  // namespace fixture
