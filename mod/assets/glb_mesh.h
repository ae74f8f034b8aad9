#pragma once
// Drawable meshes taken from a glTF model, the two model lists, and the device's pose.
#include <cstdint>
#include <vector>

#include "assets/unwritten_allocator.h"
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

// Vertices are written once each by the extraction: resizing leaves them unwritten.
struct GlbMesh {
    const tinygltf::Node* node = nullptr;  // points into the kept document
    int32_t kind = Static;                 // a GlbPartKind
    std::vector<RxObjSpace3DVertex, UnwrittenAllocator<RxObjSpace3DVertex>> vertices;
    std::vector<GlbRestVertex, UnwrittenAllocator<GlbRestVertex>> restVertices;
    std::vector<uint16_t> indices;
    RwTexture* texture = nullptr;
    // The pose the drawable vertices hold: posed for the deploy progress with these bits. A
    // static part is posed once for all.
    bool posed = false;
    uint32_t posedProgress = 0;
};

// ---------------------------------------------------------------------------------------
// Axes
// ---------------------------------------------------------------------------------------
// GLB axes (+Y up) to the game's (+Z up): (x, y, z) becomes (x, -z, y).
inline CVector GlbToGame(float x, float y, float z) { return {x, -z, y}; }

// A GLB point turned by (c, s) on the (Y, Z) plane, y' = c*y - s*z and z' = s*y + c*z, in
// game axes (x, -z', y'); -z' is written -s*y - c*z: the same value, up to a zero's sign.
inline CVector GlbTurnedToGame(float x, float y, float z, float c, float s) {
    return {x, -s * y - c * z, c * y - s * z};
}

// Vertices a mesh can pose: those with both a rest and a drawable copy.
inline size_t PosableVertices(const GlbMesh& mesh) {
    return mesh.restVertices.size() < mesh.vertices.size() ? mesh.restVertices.size()
                                                           : mesh.vertices.size();
}

// ---------------------------------------------------------------------------------------
// Poses (assets/deploy_pose.cpp)
// ---------------------------------------------------------------------------------------
// Poses g_BumperMeshes for a deploy progress (0 stowed, 1 deployed): each mesh not already
// posed for it (a static one once for all).
void ApplyDeployPose(float progress);
// A mesh's rest positions and normals, unturned, in game axes.
void PoseRestMesh(GlbMesh& mesh);
// A mesh just read, its positions and normals still in the drawable slots as the file gives
// them: they move to restVertices (sized here), and the drawable ones take the stowed pose
// of the mesh's part, in the same pass.
void SettleStowed(GlbMesh& mesh);

// ---------------------------------------------------------------------------------------
// The lists
// ---------------------------------------------------------------------------------------
extern std::vector<GlbMesh> g_BumperMeshes;
extern tinygltf::Model* g_pBumperGltf;
extern std::vector<GlbMesh> g_RopeMeshes;
extern tinygltf::Model* g_pRopeGltf;
extern bool g_bRopeLoaded;
