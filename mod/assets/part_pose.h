#pragma once
// One part of the device posed for a deploy progress (assets/part_pose.cpp); the list's
// pose, kept between calls, is ApplyDeployPose (assets/deploy_pose.cpp).
#include <cstdint>
#include <cstring>

#include "assets/glb_mesh.h"

constexpr float kArmSwingPerProgress = -1.5358897f;  // -88 degrees at full deploy
constexpr float kFlipPerProgress = 3.14159265f;      // 180 degrees at full deploy
constexpr float kFlipLift = 0.56f;  // a flipping part's hinge sits this far up the arm (GLB +Y)

// A deploy progress's bits: a mesh keeps those of the progress it is posed for.
inline uint32_t ProgressBits(float progress) {
    uint32_t bits;
    memcpy(&bits, &progress, 4);
    return bits;
}

// A turn on the GLB (Y, Z) plane: y' = c*y - s*z, z' = s*y + c*z.
struct PlaneTurn {
    float c, s;
};
struct DeployTurns {
    PlaneTurn arm, flip;
};
DeployTurns DeployTurnsFor(float progress);

// The mesh's drawable positions and normals from its rest copies, as its kind poses them.
void PoseMesh(GlbMesh& mesh, const DeployTurns& turns);
