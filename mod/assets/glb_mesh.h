#pragma once
// Drawable meshes taken from a glTF model, and the two model lists.
#include <cstdint>
#include <vector>

#include "game/host_types.h"

namespace tinygltf {
class Model;
class Node;
}  // namespace tinygltf

enum GlbPartKind : int32_t { Static = 0, Arm = 1, ArmFlip = 2 };

// Position and normal exactly as read from the file (glTF axes, +Y up).
struct GlbRestVertex {
    float x, y, z;
    float nx, ny, nz;
};

struct GlbMesh {
    const tinygltf::Node* node = nullptr;  // points into the kept document
    int32_t kind = Static;                 // a GlbPartKind
    std::vector<RxObjSpace3DVertex> vertices;
    std::vector<GlbRestVertex> restVertices;
    std::vector<uint16_t> indices;
    RwTexture* texture = nullptr;
};

extern std::vector<GlbMesh> g_BumperMeshes;
extern tinygltf::Model* g_pBumperGltf;
extern std::vector<GlbMesh> g_RopeMeshes;
extern tinygltf::Model* g_pRopeGltf;
extern bool g_bRopeLoaded;
