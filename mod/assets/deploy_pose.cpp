// The device's deploy pose: the meshes' drawable vertices rewritten from their rest
// copies for an arm progress, in place, and kept: a mesh already posed for the progress
// (a static one for any) is not posed again.
//
//   Update / reset / double click / model load -> ApplyDeployPose(progress)
//     -> each mesh not yet posed for it -> PoseMesh (assets/part_pose.cpp)
//
// Per frame while the arm moves: nothing here allocates; at rest, nothing is posed.
#include "assets/part_pose.h"

namespace {

// Arm and flipping parts follow the progress; a static part (any other kind too) never moves.
bool NeedsPose(const GlbMesh& mesh, uint32_t bits) {
    const bool moves = mesh.kind == Arm || mesh.kind == ArmFlip;
    return !mesh.posed || (moves && mesh.posedProgress != bits);
}

}  // namespace

void ApplyDeployPose(float progress) {
    const uint32_t bits = ProgressBits(progress);
    bool any = false;
    for (const GlbMesh& mesh : g_BumperMeshes)
        if (!mesh.restVertices.empty() && NeedsPose(mesh, bits)) any = true;
    if (!any) return;

    const DeployTurns turns = DeployTurnsFor(progress);
    for (GlbMesh& mesh : g_BumperMeshes) {
        if (mesh.restVertices.empty() || !NeedsPose(mesh, bits)) continue;
        PoseMesh(mesh, turns);
        mesh.posed = true;
        mesh.posedProgress = bits;
    }
}
