// The deploy pose: rest vertices (GLB axes) turned by the arm's swing and flip, written
// as drawable vertices in the game's axes.
#include "render_fixture.h"

using namespace render_test;

namespace {

// The pose from the formulas, in double: returns model-axis position of a GLB point.
Vec3 Expected(int kind, float progress, double x, double y, double z, bool isNormal) {
    const double a = progress * -88.0 * kDeg;
    const double b = progress * kPi;
    double y1 = y, z1 = z;
    if (kind == ArmFlip) {
        y1 = y * std::cos(b) - z * std::sin(b) + (isNormal ? 0.0 : 0.56);
        z1 = y * std::sin(b) + z * std::cos(b);
    }
    double y2 = y1, z2 = z1;
    if (kind == Arm || kind == ArmFlip) {
        y2 = y1 * std::cos(a) - z1 * std::sin(a);
        z2 = y1 * std::sin(a) + z1 * std::cos(a);
    }
    return {float(x), float(-z2), float(y2)};
}

}  // namespace

TEST(DeployPose, EveryKindAtStowedHalfAndFullProgress) {
    host::Host h;
    h.Start();
    const Vec3 glb{0.3f, 1.2f, -0.4f};
    const Vec3 glbNormal{0.0f, 0.6f, 0.8f};
    const int kinds[] = {Static, Arm, ArmFlip, 7 /* unknown: treated as Static */};
    for (int kind : kinds) {
        for (float p : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " progress " << p);
            GlbMesh mesh = MakeMesh(kind, {glb});
            mesh.restVertices[0].nx = glbNormal.x;
            mesh.restVertices[0].ny = glbNormal.y;
            mesh.restVertices[0].nz = glbNormal.z;
            BumperMeshes(h) = {mesh};
            Pose(h, p);
            const RxObjSpace3DVertex& v = BumperMeshes(h)[0].vertices[0];
            const Vec3 pos = Expected(kind == 7 ? Static : kind, p, glb.x, glb.y, glb.z, false);
            const Vec3 n = Expected(kind == 7 ? Static : kind, p, glbNormal.x, glbNormal.y,
                                    glbNormal.z, true);
            EXPECT_VEC_NEAR(v.pos, pos.x, pos.y, pos.z, 2e-6);
            EXPECT_VEC_NEAR(v.normal, n.x, n.y, n.z, 2e-6);
            // Colour and texture coordinates come from the load and stay.
            EXPECT_EQ(v.color[0], 10);
            EXPECT_EQ(v.color[3], 40);
            EXPECT_EQ(v.u, 0.5f);
            EXPECT_EQ(v.v, 0.25f);
        }
    }
}

TEST(DeployPose, ArmPointsForwardWhenFullyLowered) {
    host::Host h;
    h.Start();
    BumperMeshes(h) = {MakeMesh(Arm, {{0, 1, 0}})};
    Pose(h, 1.0f);
    const RxObjSpace3DVertex& v = BumperMeshes(h)[0].vertices[0];
    EXPECT_VEC_NEAR(v.pos, 0.0, std::sin(88 * kDeg), std::cos(88 * kDeg), 1e-6);

    Pose(h, 0.0f);  // back to the rest pose, only turned Z-up
    EXPECT_VEC_NEAR(BumperMeshes(h)[0].vertices[0].pos, 0.0, 0.0, 1.0, 1e-7);
}

TEST(DeployPose, FlipPartIsTurnedHalfWayBeforeLiftAndSwing) {
    host::Host h;
    h.Start();
    // At 0.5 the flip is 90 degrees: GLB (0, 1, 0) -> (0, 0, 1), lifted to (0, 0.56, 1),
    // then swung by -44 degrees about X.
    BumperMeshes(h) = {MakeMesh(ArmFlip, {{0, 1, 0}})};
    Pose(h, 0.5f);
    const double a = -44 * kDeg;
    const double y = 0.56 * std::cos(a) - 1.0 * std::sin(a);
    const double z = 0.56 * std::sin(a) + 1.0 * std::cos(a);
    EXPECT_VEC_NEAR(BumperMeshes(h)[0].vertices[0].pos, 0.0, -z, y, 2e-6);

    Pose(h, 0.0f);  // stowed, the part already carries its lift
    EXPECT_VEC_NEAR(BumperMeshes(h)[0].vertices[0].pos, 0.0, 0.0, 1.56, 1e-6);
}

TEST(DeployPose, MeshWithoutRestVerticesIsLeftAlone) {
    host::Host h;
    h.Start();
    GlbMesh bare = MakeMesh(Arm, {});
    RxObjSpace3DVertex v{};
    v.pos = {7, 8, 9};
    bare.vertices.push_back(v);
    BumperMeshes(h) = {bare, MakeMesh(Static, {{1, 2, 3}})};
    Pose(h, 1.0f);
    EXPECT_VEC_NEAR(BumperMeshes(h)[0].vertices[0].pos, 7, 8, 9, 0);
    EXPECT_VEC_NEAR(BumperMeshes(h)[1].vertices[0].pos, 1, -3, 2, 0);
}

// The pose is kept: the same progress again poses nothing, a static part is posed once
// for the model, and the moving parts follow any other progress. (The rest copies are
// changed behind the pose's back only to see what it rewrites.)
TEST(DeployPose, PosesOnlyWhatTheProgressMoves) {
    host::Host h;
    h.Start();
    InstallModel(h, {MakeMesh(Static, {{1, 2, 3}}, {0}), MakeMesh(Arm, {{1, 2, 3}}, {0}),
                     MakeMesh(ArmFlip, {{1, 2, 3}}, {0})});
    Pose(h, 0.5f);
    std::vector<GlbMesh>& meshes = BumperMeshes(h);
    std::vector<Vec3> posed;
    for (const GlbMesh& m : meshes) posed.push_back({m.vertices[0].pos.x, m.vertices[0].pos.y, m.vertices[0].pos.z});
    for (GlbMesh& m : meshes) m.restVertices[0] = {4, 5, 6, 0, 1, 0};

    Pose(h, 0.5f);  // unchanged: nothing rewritten
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_VEC_NEAR(meshes[i].vertices[0].pos, posed[i].x, posed[i].y, posed[i].z, 0.0);
    }

    Pose(h, 0.75f);  // the moving parts follow; the static one keeps its pose
    EXPECT_VEC_NEAR(meshes[0].vertices[0].pos, posed[0].x, posed[0].y, posed[0].z, 0.0);
    for (int kind : {Arm, ArmFlip}) {
        SCOPED_TRACE(kind);
        const Vec3 want = Expected(kind, 0.75f, 4, 5, 6, false);
        EXPECT_VEC_NEAR(meshes[size_t(kind)].vertices[0].pos, want.x, want.y, want.z, 1e-5);
    }
    Pose(h, 0.5f);  // back to a progress posed before: posed again
    const Vec3 want = Expected(Arm, 0.5f, 4, 5, 6, false);
    EXPECT_VEC_NEAR(meshes[1].vertices[0].pos, want.x, want.y, want.z, 1e-5);
}
