#pragma once
// What both model loaders (device and rope) share: finding and reading a model file,
// turning its document into meshes with textures, and releasing meshes again.
//
//   OpenModelFile(paths, messages) -> probe -> GltfParseFile -> GltfLoadBuffers
//   ExtractGlbMeshes(doc, list) -> DecodeEmbeddedTexture (each glTF texture)
//                               -> BuildNodeMeshes (roots, depth first)
//                               -> unused textures destroyed
//   DestroyMeshTextures(list), FreeMeshList(list)
#include <map>
#include <string>
#include <vector>

#include "assets/glb_mesh.h"
#include "assets/gltf_reader.h"

namespace tinygltf {
struct Image;
}

// ---------------------------------------------------------------------------------------
// Model files
// ---------------------------------------------------------------------------------------
constexpr int kModelSearchPaths = 4;

// The log lines of one model's load; each takes the argument shown.
struct ModelFileMessages {
    const char* notFound;       // error, no argument
    const char* loading;        // info, the path
    const char* parseFailed;    // error, the result code
    const char* buffersFailed;  // error, the result code
};

// Finds the first search path that opens, then parses the file and loads its buffers,
// logging as `messages` say. Returns the document (to be kept beside its meshes and
// released with GltfFree), or null after a failure line.
tinygltf::Model* OpenModelFile(const char* const (&paths)[kModelSearchPaths],
                               const ModelFileMessages& messages, std::string* path = nullptr);

// ---------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------
// The game texture of an image stored in the document's buffer views, or null. With
// `pixelBudget`, see DecodeImageMemory; with `byteBudget`, an image of more bytes than it
// holds is not decoded, and one handed to the decoder takes its bytes off it.
RwTexture* DecodeEmbeddedTexture(const tinygltf::Model& doc, const tinygltf::Image& image,
                                 int64_t* pixelBudget = nullptr, uint64_t* byteBudget = nullptr);
// A game texture from RGBA pixels (they stay the caller's), or null.
RwTexture* CreateTextureFromRGBA(const uint8_t* pixels, int32_t width, int32_t height,
                                 const char* name);

// ---------------------------------------------------------------------------------------
// Meshes
// ---------------------------------------------------------------------------------------
// Limits on the work and memory one model file may cost: a primitive beyond them is
// skipped, a texture beyond them left undecoded. Real device models stay far below.
constexpr size_t kMaxPrimitiveElements = 1u << 20;  // vertices, and indices, of one primitive
constexpr size_t kMaxModelVertices = 1u << 21;      // all meshes of one model together
constexpr size_t kMaxModelIndices = 1u << 22;       // read, kept or not
constexpr size_t kMaxModelPrimitives = 1u << 16;    // looked at, kept or not
constexpr size_t kMaxModelNodeVisits = 1u << 18;    // a scene may list a subtree many times
constexpr size_t kMaxModelTextures = 1024;          // glTF texture entries decoded
constexpr int64_t kMaxModelTexturePixels = 4 * int64_t(4096 * 4096);
constexpr uint64_t kMaxModelTextureBytes = 128u << 20;  // image bytes handed to the decoder

// Fills `list` from a parsed document whose buffers are loaded (the list is emptied first).
void ExtractGlbMeshes(const tinygltf::Model& doc, std::vector<GlbMesh>& list);
// Appends the meshes of `node` and of all its descendants, depth first.
void BuildNodeMeshes(const tinygltf::Node& node, std::vector<GlbMesh>& list,
                     const std::map<int, RwTexture*>& textureByIndex, const tinygltf::Model& doc);
// Destroys every distinct texture of the list once and clears the meshes' pointers.
void DestroyMeshTextures(std::vector<GlbMesh>& list);
// Frees every mesh's arrays and empties the list (textures untouched).
void FreeMeshList(std::vector<GlbMesh>& list);
