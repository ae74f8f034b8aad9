// Each part of the device posed from its rest copies, by kind (the deploy pose's formulas).
//
//   DeployTurnsFor(progress) -> PoseMesh (arm | flip | static)
//   extraction -> SettleStowed: rest copies made and the stowed pose, in one pass
//   the rope -> PoseRestMesh
#include <cmath>

#include "assets/part_pose.h"

DeployTurns DeployTurnsFor(float progress) {
    const float a = progress * kArmSwingPerProgress;
    const float b = progress * kFlipPerProgress;
    return {{std::cos(a), std::sin(a)}, {std::cos(b), std::sin(b)}};
}

namespace {

// One vertex of each kind of part, from its rest position and normal.
struct StaticPose {
    void operator()(const GlbRestVertex& r, RxObjSpace3DVertex& out) const {
        out.pos = GlbToGame(r.x, r.y, r.z);
        out.normal = GlbToGame(r.nx, r.ny, r.nz);
    }
};

// Arm parts: turned by the arm's angle.
struct ArmPose {
    float c, s;
    void operator()(const GlbRestVertex& r, RxObjSpace3DVertex& out) const {
        out.pos = GlbTurnedToGame(r.x, r.y, r.z, c, s);
        out.normal = GlbTurnedToGame(r.nx, r.ny, r.nz, c, s);
    }
};

// Flipping parts: turned by the flip's angle and lifted along GLB Y, then turned with the arm.
struct FlipPose {
    float cb, sb, ca, sa;
    void operator()(const GlbRestVertex& r, RxObjSpace3DVertex& out) const {
        const float y1 = r.y * cb - r.z * sb + kFlipLift;
        const float z1 = r.y * sb + r.z * cb;
        const float ny1 = r.ny * cb - r.nz * sb;
        const float nz1 = r.ny * sb + r.nz * cb;
        out.pos = GlbTurnedToGame(r.x, y1, z1, ca, sa);
        out.normal = GlbTurnedToGame(r.nx, ny1, nz1, ca, sa);
    }
};

template <typename Pose>
void PoseAll(GlbMesh& mesh, const Pose& pose) {
    const GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* out = mesh.vertices.data();
    const size_t n = PosableVertices(mesh);
    for (size_t i = 0; i < n; ++i) pose(rest[i], out[i]);
}

// The drawable slots' positions and normals become the rest copy, and the slots the pose.
template <typename Pose>
void SettleAll(GlbMesh& mesh, const Pose& pose) {
    mesh.restVertices.resize(mesh.vertices.size());
    GlbRestVertex* rest = mesh.restVertices.data();
    RxObjSpace3DVertex* v = mesh.vertices.data();
    const size_t n = mesh.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const GlbRestVertex r = {v[i].pos.x, v[i].pos.y, v[i].pos.z,
                                 v[i].normal.x, v[i].normal.y, v[i].normal.z};
        rest[i] = r;
        pose(r, v[i]);
    }
}

template <template <typename> class Each>
struct ByKind {
    static void Run(GlbMesh& mesh, const DeployTurns& t) {
        switch (mesh.kind) {
            case Arm: Each<ArmPose>::Run(mesh, ArmPose{t.arm.c, t.arm.s}); break;
            case ArmFlip:
                Each<FlipPose>::Run(mesh, FlipPose{t.flip.c, t.flip.s, t.arm.c, t.arm.s});
                break;
            default: Each<StaticPose>::Run(mesh, StaticPose{}); break;
        }
    }
};
template <typename Pose>
struct PoseEach {
    static void Run(GlbMesh& mesh, const Pose& pose) { PoseAll(mesh, pose); }
};
template <typename Pose>
struct SettleEach {
    static void Run(GlbMesh& mesh, const Pose& pose) { SettleAll(mesh, pose); }
};

}  // namespace

void PoseMesh(GlbMesh& mesh, const DeployTurns& turns) { ByKind<PoseEach>::Run(mesh, turns); }

void PoseRestMesh(GlbMesh& mesh) { PoseAll(mesh, StaticPose{}); }

void SettleStowed(GlbMesh& mesh) {
    // DeployTurnsFor(0), exactly: the arm's angle is -0 (sin -0, cos 1), the flip's +0.
    static constexpr DeployTurns kStowed = {{1.0f, -0.0f}, {1.0f, 0.0f}};
    ByKind<SettleEach>::Run(mesh, kStowed);
    mesh.posed = true;
    mesh.posedProgress = ProgressBits(0.0f);
}
