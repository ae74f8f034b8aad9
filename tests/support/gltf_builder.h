#pragma once
// A small glTF 2.0 writer for test fixtures: models are written by the tests themselves.
//
//   fixture::GltfBuilder b;
//   fixture::Primitive p;
//   p.positions = {0,0,0, 1,0,0, 0,1,0};
//   p.indices = {0, 1, 2};
//   int mesh = b.AddMesh("cube", {p});
//   b.AddNode("korvex_net", mesh);        // parentless nodes are the roots without a scene
//   b.SetDefaultScene(b.AddScene({0}));   // optional
//   h.PutStorageFile(path, b.Glb());
//
// Every vertex stream gets its own buffer view in one binary buffer. For bad-input cases,
// take b.Json(), change it, and pack it again with PackGlb / PackGltf.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fixture {

// glTF component types.
constexpr int kByte = 5120;
constexpr int kUnsignedByte = 5121;
constexpr int kShort = 5122;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kFloat = 5126;

struct Primitive {
    std::vector<float> positions;   // x, y, z per vertex; empty: no POSITION
    std::vector<float> normals;     // x, y, z per vertex; empty: no NORMAL
    std::vector<float> texcoords;   // u, v per vertex; empty: no TEXCOORD_0
    std::vector<float> colours;     // colourComponents floats per vertex; empty: no COLOR_0
    int colourComponents = 4;       // 3: an RGB colour
    std::vector<uint32_t> indices;  // empty: no index accessor
    int indexComponentType = kUnsignedShort;  // kUnsignedByte, kUnsignedShort or kUnsignedInt
    int mode = 4;                   // 4: triangle list
    int material = -1;              // -1: none
    // Further attributes by name, each an accessor index from AddAccessor.
    std::map<std::string, int> extraAttributes;
};

struct Material {
    std::string name;
    bool pbr = true;                         // writes the pbrMetallicRoughness block
    float baseColour[4] = {1, 1, 1, 1};      // its baseColorFactor
    int baseColourTexture = -1;              // texture index, -1: none
    int emissiveTexture = -1;                // texture index, -1: none
};

class GltfBuilder {
public:
    // Raw data: a buffer view over `bytes` (4-byte aligned in the binary buffer).
    int AddBufferView(const std::string& bytes, int byteStride = 0);
    // An accessor over a new buffer view holding `bytes`; bufferView -1 writes none.
    int AddAccessor(const std::string& bytes, int componentType, const char* type, size_t count,
                    bool normalized = false, int byteStride = 0);
    int AddAccessorWithoutView(int componentType, const char* type, size_t count);
    int AddFloatAccessor(const std::vector<float>& values, const char* type);

    int AddMaterial(const Material& material);
    // An image stored in a buffer view (PNG, JPEG or any bytes); empty name writes none.
    int AddImage(const std::string& encoded, const std::string& name = "",
                 const std::string& mimeType = "image/png");
    int AddImageUri(const std::string& uri, const std::string& name = "");
    int AddTexture(int image);  // -1: a texture without a source

    int AddMesh(const std::string& name, const std::vector<Primitive>& primitives);
    // Empty name: an unnamed node. mesh -1: no mesh.
    int AddNode(const std::string& name, int mesh = -1, const std::vector<int>& children = {});
    void AddChild(int parent, int child);
    int AddScene(const std::vector<int>& nodes);
    void SetDefaultScene(int scene) { defaultScene_ = scene; }
    // Also write what the library does not read but a glTF validator asks for: min and max
    // of every POSITION accessor, and the target (vertices or indices) of every mesh
    // buffer view. Set before AddMesh.
    void SetValidatorMetadata(bool on) { validatorMetadata_ = on; }

    // The document; its one buffer (if any) has no uri: the GLB's own binary chunk.
    nlohmann::json Json() const;
    const std::string& Bin() const { return bin_; }

    std::string Glb() const;                          // binary glTF
    std::string GltfWithDataUri() const;              // JSON, buffer as base64 data URI
    std::string GltfWithBufferFile(const std::string& uri) const;  // JSON + a file Bin()

private:
    size_t Append(const std::string& bytes);

    std::string bin_;
    nlohmann::json bufferViews_ = nlohmann::json::array();
    nlohmann::json accessors_ = nlohmann::json::array();
    nlohmann::json materials_ = nlohmann::json::array();
    nlohmann::json images_ = nlohmann::json::array();
    nlohmann::json textures_ = nlohmann::json::array();
    nlohmann::json meshes_ = nlohmann::json::array();
    nlohmann::json nodes_ = nlohmann::json::array();
    nlohmann::json scenes_ = nlohmann::json::array();
    int defaultScene_ = -1;
    bool validatorMetadata_ = false;
};

// A GLB file from a document and its binary chunk (no chunk when `bin` is empty).
std::string PackGlb(const nlohmann::json& doc, const std::string& bin);
// The same from JSON text as it stands (key order, duplicates and all).
std::string PackGlbText(const std::string& jsonText, const std::string& bin);
// A JSON glTF file: the document as text.
std::string PackGltf(const nlohmann::json& doc);
std::string Base64(const std::string& bytes);

// Bytes of floats / integers, little-endian, for AddAccessor.
std::string FloatBytes(const std::vector<float>& values);
std::string U8Bytes(const std::vector<uint32_t>& values);
std::string U16Bytes(const std::vector<uint32_t>& values);
std::string U32Bytes(const std::vector<uint32_t>& values);

}  // namespace fixture
