#pragma once
// What both model loaders (device and rope) share: finding and reading a model file,
// turning its document into meshes with textures, and releasing meshes again.
//
//   OpenModelFile(paths, messages, search) -> probe -> known to fail? -> GltfParseFile
//                                          -> GltfLoadBuffers
//   ExtractGlbMeshes(doc, list) -> DecodeEmbeddedTexture (each glTF texture)
//                               -> each root's nodes, depth first
//                               -> unused textures destroyed
//   DestroyMeshTextures(list), FreeMeshList(list)
//   LoadModelSlot(slot, finish) -> OpenModelFile -> ExtractGlbMeshes -> finish each mesh
//                               -> the new document kept, the old one released
//   UnloadModelSlot(slot) -> DestroyMeshTextures -> FreeMeshList -> GltfFree
#include <string>
#include <vector>

#include "assets/glb_mesh.h"
#include "assets/gltf_reader.h"
#include "assets/limits.h"
#include "assets/storage.h"

namespace tinygltf {
struct Image;
}

// ---------------------------------------------------------------------------------------
// Model files
// ---------------------------------------------------------------------------------------
// The log lines of one model's load; each takes the argument shown.
struct ModelFileMessages {
    const char* notFound;       // error, no argument
    const char* loading;        // info, the path
    const char* parseFailed;    // error, the result code
    const char* buffersFailed;  // error, the result code
    const char* compressed;     // error after parseFailed, the compression extension
};

// What one search of a model's paths came to. Two are the same when kind, code, refused
// extension, path and file stamp all agree.
enum class ModelOutcomeKind : uint8_t { None, NotFound, ParseFailed, BuffersFailed, NoMeshes, Read };
struct ModelOutcome {
    ModelOutcomeKind kind = ModelOutcomeKind::None;
    int32_t code = 0;  // the reader's result, for the two failure kinds
    const char* compression = nullptr;  // the refused extension (the reader's static text)
    int path = -1;     // index into the search paths
    StorageStamp stamp;
    bool operator==(const ModelOutcome& o) const {
        return kind == o.kind && code == o.code && compression == o.compression &&
               path == o.path && stamp == o.stamp;
    }
    bool operator!=(const ModelOutcome& o) const { return !(*this == o); }
};

// One model's memory between searches, so a failure costs the game once: a file whose
// read failed (or gave no meshes) is not read again while its path, size and
// modification time stay; a failure line is logged only when the outcome changes.
struct ModelSearch {
    ModelOutcome last;    // of the last search; None after start and reset
    ModelOutcome failed;  // the last file read that failed or gave no meshes; None: none
};
extern ModelSearch g_BumperSearch;  // korvex.glb
extern ModelSearch g_RopeSearch;    // rope.glb

// Finds the first search path that opens, then parses the file and loads its buffers,
// logging as `messages` say. Returns the document (to be kept beside its meshes and
// released with GltfFree), or null after a failure. A file `search` knows to fail is not
// read again; a failure line is logged when the outcome differs from the search before.
tinygltf::Model* OpenModelFile(const StoragePaths& paths,
                               const ModelFileMessages& messages, ModelSearch& search);
// After the meshes of the document OpenModelFile gave were extracted: a file that gave
// none is remembered as one not to read again.
void NoteModelMeshes(ModelSearch& search, bool empty);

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
// Fills `list` from a parsed document whose buffers are loaded (the list is emptied first),
// then gives the buffers back (GltfReleaseBuffers): the document keeps its nodes only.
void ExtractGlbMeshes(tinygltf::Model& doc, std::vector<GlbMesh>& list);
// Destroys every distinct texture of the list once and clears the meshes' pointers.
void DestroyMeshTextures(std::vector<GlbMesh>& list);
// Frees every mesh's arrays and empties the list (textures untouched).
void FreeMeshList(std::vector<GlbMesh>& list);

// ---------------------------------------------------------------------------------------
// Model slots
// ---------------------------------------------------------------------------------------
// One model's place: where it is searched, its log lines, its memory between searches,
// and the meshes and document it keeps. The device model and the rope model each have one.
struct ModelSlot {
    const StoragePaths& paths;
    const ModelFileMessages& messages;
    ModelSearch& search;
    std::vector<GlbMesh>& meshes;
    tinygltf::Model*& document;  // kept while its meshes live: they point into it
};
// Reads the slot's file into its meshes, passing each to `finish` (or none), and keeps the
// new document in place of the one before. False when the file gave no document: the slot
// is as it was.
bool LoadModelSlot(const ModelSlot& slot, void (*finish)(GlbMesh& mesh));
// Destroys the meshes' textures, frees the meshes and releases the document.
void UnloadModelSlot(const ModelSlot& slot);
