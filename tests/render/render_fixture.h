#pragma once
// Shared set-up for the drawing tests: a started host, meshes placed straight into the
// mod's bumper list, and small vector maths written from the formulas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "assets/glb_mesh.h"
#include "world/host.h"

namespace render_test {

using host::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

inline Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Length(Vec3 a) { return std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z); }

#define EXPECT_VEC_NEAR(actual, ex, ey, ez, tol)   \
    do {                                           \
        const auto& v_ = (actual);                 \
        EXPECT_NEAR(v_.x, (ex), (tol)) << "x";     \
        EXPECT_NEAR(v_.y, (ey), (tol)) << "y";     \
        EXPECT_NEAR(v_.z, (ez), (tol)) << "z";     \
    } while (0)

// A mesh of the given kind whose rest vertices are the given GLB points, normal (0, 1, 0).
inline GlbMesh MakeMesh(int32_t kind, const std::vector<Vec3>& glbPoints,
                        std::vector<uint16_t> indices = {0, 1, 2}) {
    GlbMesh mesh;
    mesh.kind = kind;
    for (const Vec3& p : glbPoints) {
        mesh.restVertices.push_back({p.x, p.y, p.z, 0.0f, 1.0f, 0.0f});
        RxObjSpace3DVertex v{};
        v.color[0] = 10, v.color[1] = 20, v.color[2] = 30, v.color[3] = 40;
        v.u = 0.5f, v.v = 0.25f;
        mesh.vertices.push_back(v);
    }
    mesh.indices = std::move(indices);
    return mesh;
}

// The mod's own bumper mesh list and pose function.
inline std::vector<GlbMesh>& BumperMeshes(host::Host& h) {
    return h.Var<std::vector<GlbMesh>>("g_BumperMeshes");
}
inline void Pose(host::Host& h, float progress) {
    auto fn = reinterpret_cast<void (*)(float)>(h.Symbol("_Z15ApplyDeployPosef"));
    ASSERT_NE(fn, nullptr);
    fn(progress);
}

// Installs meshes as a loaded model and poses them stowed.
inline void InstallModel(host::Host& h, std::vector<GlbMesh> meshes) {
    BumperMeshes(h) = std::move(meshes);
    h.Korvex<bool>("m_bModelLoaded") = true;
    Pose(h, 0.0f);
}

// A snare as the rope drawing reads it, SNARED: two vehicles without matrices, so the
// bumper point is the police car's placement (the rope lifts it 0.05) and the wheel point
// the suspect's.
struct RopeEnds {
    host::Vehicle* police;
    host::Vehicle* suspect;
};
inline RopeEnds SnareForRope(host::Host& h, Vec3 bumperBase, Vec3 wheel) {
    host::VehicleSpec p;
    p.hasMatrix = false;
    p.pos = bumperBase;
    host::VehicleSpec q = p;
    q.pos = wheel;
    const RopeEnds ends{h.game.AddVehicle(p), h.game.AddVehicle(q)};
    h.Korvex<host::Vehicle*>("m_pPoliceVeh") = ends.police;
    h.Korvex<host::Vehicle*>("m_pSuspectVeh") = ends.suspect;
    h.Korvex<int32_t>("m_nSnaredWheel") = 3;
    h.Korvex<int32_t>("m_State") = 2;
    return ends;
}

// Vertices of the three-point triangle every drawn test mesh uses.
inline std::vector<Vec3> Triangle() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}; }

}  // namespace render_test
