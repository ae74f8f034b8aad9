// The device's deploy pose: the meshes' drawable vertices rewritten from their rest
// copies for an arm progress, in place.
//
//   Update / reset / double click / model load -> ApplyDeployPose(progress)
//     -> per mesh by kind: PoseArmMesh | PoseFlipMesh | PoseRestMesh
//
// Per frame while the arm moves: nothing here allocates.
#include <cmath>

#include "assets/glb_mesh.h"

namespace {

constexpr float kArmSwingPerProgress = -1.5358897f;  // -88 degrees at full deploy
constexpr float kFlipPerProgress = 3.14159265f;      // 180 degrees at full deploy
constexpr float kFlipLift = 0.56f;                   // along the GLB Y axis

// A turn on the GLB (Y, Z) plane: y' = c*y - s*z, z' = s*y + c*z.
struct PlaneTurn {
    float c, s;
};

// Arm parts: turned by the arm's angle.
void PoseArmMesh(GlbMesh& mesh, const PlaneTurn& arm) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = PosableVertices(mesh);
    const float c = arm.c, s = arm.s;
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex& r = rest[i];
        out[i].pos = GlbTurnedToGame(r.x, r.y, r.z, c, s);
        out[i].normal = GlbTurnedToGame(r.nx, r.ny, r.nz, c, s);
    }
}

// Flipping parts: turned by the flip's angle and lifted along GLB Y, then turned with the arm.
void PoseFlipMesh(GlbMesh& mesh, const PlaneTurn& flip, const PlaneTurn& arm) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = PosableVertices(mesh);
    const float cb = flip.c, sb = flip.s, ca = arm.c, sa = arm.s;
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex& r = rest[i];
        const float y1 = r.y * cb - r.z * sb + kFlipLift;
        const float z1 = r.y * sb + r.z * cb;
        const float ny1 = r.ny * cb - r.nz * sb;
        const float nz1 = r.ny * sb + r.nz * cb;
        out[i].pos = GlbTurnedToGame(r.x, y1, z1, ca, sa);
        out[i].normal = GlbTurnedToGame(r.nx, ny1, nz1, ca, sa);
    }
}

}  // namespace

void PoseRestMesh(GlbMesh& mesh) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = PosableVertices(mesh);
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex& r = rest[i];
        out[i].pos = GlbToGame(r.x, r.y, r.z);
        out[i].normal = GlbToGame(r.nx, r.ny, r.nz);
    }
}

void ApplyDeployPose(float progress) {
    const float a = progress * kArmSwingPerProgress;
    const float b = progress * kFlipPerProgress;
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);

    const PlaneTurn arm{ca, sa};
    const PlaneTurn flip{cb, sb};

    for (GlbMesh& mesh : g_BumperMeshes) {
        if (mesh.restVertices.empty()) continue;
        switch (mesh.kind) {
            case Arm: PoseArmMesh(mesh, arm); break;
            case ArmFlip: PoseFlipMesh(mesh, flip, arm); break;
            default: PoseRestMesh(mesh); break;
        }
    }
}
