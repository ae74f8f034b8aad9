#pragma once
// What will go wrong with a device model, in the model maker's words: every warning
// `./korvex inspect` prints, each naming its node and the way out. Pure: the inputs are
// the model's parsed bytes (gltf_file.h) and what the library made of them; nothing here
// touches our host, a process or the file system, so a web page compiles the same code.
//
//   WalkPrimitives(file)        the file's primitives in the library's order, and why one
//                               is left out
//   RuleFor(node, mesh)         the naming rule that gives a part its kind
//   TextureNote(file, prim, mesh, load)   a part's texture as the parts table shows it
//   ModelWarnings(file, load)   -> the rope model's load -> the file's own checks (node
//        transforms, quantized and compressed data, required extensions, image formats
//        and sizes, editor duplicate suffixes) -> the library's (parts left out, textures,
//        the flipping part's hinge, units, no arm)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inspect/gltf_file.h"

struct GlbMesh;  // the library's drawn mesh (assets/glb_mesh.h)

namespace inspect {

// One mesh of the library's list (g_BumperMeshes), in its order.
struct LibraryMesh {
    std::string node;            // its node's name ("" unnamed)
    int32_t kind = 0;            // GlbPartKind: 0 body, 1 arm, 2 flipping part
    size_t vertices = 0, indices = 0;
    float restMin[3] = {0, 0, 0}, restMax[3] = {0, 0, 0};  // rest positions' box, glTF axes
    std::string colour = "-";    // "r,g,b,a" when every vertex has it, else "vertex colours"
    bool textured = false;       // drawn with a decoded texture
    int textureWidth = 0, textureHeight = 0;
    std::string textureName;     // the game texture's name
};

// What the library made of the file.
struct LibraryLoad {
    bool loaded = false;               // m_bModelLoaded after the load
    std::vector<std::string> log;      // the text of its log lines of the load
    std::vector<LibraryMesh> meshes;
    float across = -1.0f;              // metres across the drawn device, largest over the
                                       // poses; below 0: nothing was drawn
    std::string rope;                  // the rope model read with it, as the report names it
    std::vector<std::string> ropeFailures;  // the rope load's error lines
    bool ropeLoaded = true;            // the rope model gave meshes
};

struct Warning {
    std::string node;  // "" when it concerns the whole model
    std::string text;  // what goes wrong, then the way out
};

// One primitive of the file, in the order the library walks them.
struct FilePrimitive {
    int node = -1, mesh = -1, index = 0;
    std::string nodeName, meshName;
    size_t vertices = 0, indices = 0;
    std::string leftOut;                  // why the library leaves it out ("" when kept)
    std::vector<std::string> unreadable;  // attributes whose data cannot be read
    int texture = -1;                     // glTF texture of its material
};
std::vector<FilePrimitive> WalkPrimitives(const GltfFile& file);

// The kind the names give (GlbPartKind) and the rule that gave it ("node name has \"004\"").
struct PartRule {
    int32_t kind;
    std::string text;
};
PartRule RuleFor(const std::string& node, const std::string& mesh);

// A kept primitive's texture for the parts table ("none", "64x64 'wood' from image 0, PNG
// in buffer view 3", "not decoded: ..."); `problem` when it is not drawn textured.
std::string TextureNote(const GltfFile& file, const FilePrimitive& prim, const LibraryMesh& mesh,
                        const LibraryLoad& load, bool* problem);

// The parts table, inspect's and the model check page's: a row per primitive of the file in
// the library's order, a kept one beside the library's mesh. When the library kept another
// number of primitives than the file's walk expects, the library's meshes alone (mesh "?").
struct PartRow {
    std::string node, mesh;  // "(unnamed)" for no name; mesh "name #primitive"
    std::string kind;        // "body", "arm", "flipping part"; "-" for a primitive left out
    std::string rule;        // the naming rule, and the library's kind where it differs
    size_t vertices = 0, indices = 0;
    std::string colour, texture;
    std::string leftOut;     // why the library leaves it out ("" when kept)
};
std::vector<PartRow> PartRows(const GltfFile& file, const LibraryLoad& load);
const char* PartKindName(int32_t kind);  // "body", "arm", "flipping part"
// A mesh's colour for the table, from its vertices' colour bytes (`count` records `stride`
// bytes apart, red first): "r,g,b,a" when all agree, "vertex colours", or "-" for none.
std::string ColourNote(const uint8_t* first, size_t count, size_t stride);

// One of the library's meshes as the table and the warnings see it; its texture's size and
// name are the host's to fill in (the raster is the host's).
LibraryMesh LibraryMeshOf(const GlbMesh& mesh);

// What a failure line's "Result=N" means ("invalid JSON"), or "" for any other line.
std::string LineResultMeaning(const std::string& line);

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every warning, in report order. `file` may be empty (unreadable) when `fileError` says why.
std::vector<Warning> ModelWarnings(const GltfFile& file, const std::string& fileError,
                                   const LibraryLoad& load);

}  // namespace inspect
