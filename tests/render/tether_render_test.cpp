// The rope drawn between the police bumper and the snared wheel: its curve, frames,
// rings, colours, texture coordinates, indices and render states.
#include "render_fixture.h"

using namespace render_test;
using host::RwCallKind;

namespace {

constexpr int kRing = 9;
constexpr int kPoints = 21;

// Two vehicles without matrices: the bumper point is the police car's placement (lifted
// 0.05 for the rope), the wheel point the suspect's placement.
struct Rope {
    host::Host h;
    host::Game& game = h.game;
    host::Vehicle* police = nullptr;
    host::Vehicle* suspect = nullptr;
    Vec3 A{}, W{};

    Rope(Vec3 bumperBase, Vec3 wheel, float restLength) {
        h.Start();
        const RopeEnds ends = SnareForRope(h, bumperBase, wheel);
        police = ends.police;
        suspect = ends.suspect;
        A = {bumperBase.x, bumperBase.y, bumperBase.z + 0.05f};
        W = wheel;
        h.Korvex<float>("m_fRestLength") = restLength;
    }
    // One effects pass, as the game runs it; returns the rope's batch or null.
    const host::Im3DBatch* Draw() {
        game.ClearDrawRecords();
        game.RenderEffects();
        return game.batches.empty() ? nullptr : &game.batches.back();
    }
    double Distance() const { return Length(Sub(W, A)); }
};

// Centre of ring k: the mean of its eight distinct vertices.
Vec3 Centre(const host::Im3DBatch& b, int k) {
    double x = 0, y = 0, z = 0;
    for (int m = 0; m < 8; ++m) {
        const Vec3& p = b.vertices[kRing * k + m].pos;
        x += p.x, y += p.y, z += p.z;
    }
    return {float(x / 8), float(y / 8), float(z / 8)};
}

// The curve from the formulas, in double. ground(x, y, probeZ, &g) says whether ground lies there.
std::vector<Vec3> ExpectedCurve(Vec3 A, Vec3 W, double rest,
                                std::function<bool(double, double, double, double*)> ground) {
    const double d = Length(Sub(W, A));
    const double sag = d < rest ? 0.55 * (rest - d) : 0.04;
    const double floorZ = std::min(A.z, W.z) - 0.25;
    std::vector<Vec3> out;
    for (int i = 0; i < kPoints; ++i) {
        const double t = i / 20.0;
        const double lx = A.x * (1 - t) + W.x * t, ly = A.y * (1 - t) + W.y * t,
                     lz = A.z * (1 - t) + W.z * t;
        double z = lz;
        if (sag > 0.001) z = lz - sag * std::sin(kPi * t);
        double g = 0;
        if (ground && ground(lx, ly, lz + 0.4, &g) && g >= lz - 2.5 && g <= lz + 0.15) {
            z = std::max(z, g + 0.049);
        } else {
            z = std::max(z, floorZ);
        }
        out.push_back({float(lx), float(ly), float(z)});
    }
    return out;
}

void ExpectCurve(const host::Im3DBatch& b, const std::vector<Vec3>& expected, double tol = 2e-5) {
    for (int k = 0; k < kPoints; ++k) {
        SCOPED_TRACE(testing::Message() << "ring " << k);
        const Vec3 c = Centre(b, k);
        EXPECT_VEC_NEAR(c, expected[k].x, expected[k].y, expected[k].z, tol);
    }
}

}  // namespace

TEST(TetherRender, ShortestRopeDrawnIsTwentyCentimetres) {
    struct Case {
        float gap;
        bool drawn;
    } cases[] = {{0.19f, false}, {0.2f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        const float z = 1.0f;
        Rope r({0, 0, z}, {c.gap, 0, z + 0.05f}, 4.0f);
        const host::Im3DBatch* b = r.Draw();
        EXPECT_EQ(b != nullptr, c.drawn);
        if (b) {
            EXPECT_EQ(b->vertices.size(), 189u);
            EXPECT_EQ(b->indices.size(), 960u);
        }
    }
}

TEST(TetherRender, NothingDrawnUnlessSnaredWithBothVehicles) {
    Rope r({0, 0, 1}, {3, 0, 1}, 4.0f);
    r.h.Korvex<int32_t>("m_State") = 1;
    EXPECT_EQ(r.Draw(), nullptr);
    r.h.Korvex<int32_t>("m_State") = 2;
    r.h.Korvex<void*>("m_pSuspectVeh") = nullptr;
    EXPECT_EQ(r.Draw(), nullptr);
}

TEST(TetherRender, SagFollowsTheSlackWithoutGround) {
    // Level rope 6 m long; nothing below, so only the floor 0.25 under the ends limits it.
    struct Case {
        const char* name;
        float rest;
        double middleDrop;
    } cases[] = {
        {"taut", 4.0f, 0.04},
        {"slack 1 cm", 6.01f, 0.55 * 0.01},
        {"slack 60 cm, stopped by the floor", 6.6f, 0.25},
        {"slack under 1.8 mm: straight", 6.0015f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rope r({0, 0, 2.0f}, {6, 0, 2.05f}, c.rest);
        const host::Im3DBatch* b = r.Draw();
        ASSERT_NE(b, nullptr);
        ExpectCurve(*b, ExpectedCurve(r.A, r.W, c.rest, nullptr));
        EXPECT_NEAR(Centre(*b, 10).z, r.A.z - c.middleDrop, 2e-5);
    }
}

TEST(TetherRender, SlackOfOneMetreSagsFiftyFiveCentimetres) {
    Rope r({0, 0, 2.0f}, {6, 0, 2.05f}, 7.0f);
    r.game.SetGroundFlat(2.05f - 2.0f);  // in the band, well below the sag
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(Centre(*b, 10).z, 2.05 - 0.55, 2e-5);
    ExpectCurve(*b, ExpectedCurve(r.A, r.W, 7.0, [](double, double, double, double* g) {
                    *g = 0.05;
                    return true;
                }));
}

TEST(TetherRender, GroundCloseBelowHoldsTheRopeUp) {
    // S = 0.3 over flat ground 0.1 below the line: the middle rests on the ground, the ends
    // keep their heights.
    const double d = 5.0;
    const float rest = float(d + 0.3 / 0.55);
    Rope r({0, 0, 1.0f}, {float(d), 0, 1.05f}, rest);
    r.game.SetGroundFlat(0.95f);
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(Centre(*b, 10).z, 0.95 + 0.034 + 0.015, 2e-5);
    EXPECT_NEAR(Centre(*b, 0).z, 1.05, 2e-5);
    EXPECT_NEAR(Centre(*b, 20).z, 1.05, 2e-5);
    ExpectCurve(*b, ExpectedCurve(r.A, r.W, rest, [](double, double, double, double* g) {
                    *g = 0.95;
                    return true;
                }));
}

// The grounded height is g + 0.034 + 0.015, added in that order: for ground at 0.95 it
// differs in the last bit from g + 0.049. Along a level rope in the X-Z plane the first
// vertex of every ring lies at its point's height exactly.
TEST(TetherRender, GroundedPointIsGroundPlusRadiusPlusClearance) {
    const float g = 0.95f;
    const float grounded = (g + 0.034f) + 0.015f;
    ASSERT_NE(grounded, g + (0.034f + 0.015f));
    const double d = 5.0;
    Rope r({0, 0, 1.0f}, {float(d), 0, 1.05f}, float(d + 0.3 / 0.55));
    r.game.SetGroundFlat(g);
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertices[kRing * 10].pos.z, grounded);
}

TEST(TetherRender, GroundOutsideTheBandIsIgnoredAndTheFloorHolds) {
    struct Case {
        const char* name;
        float groundZ;  // the line lies at 10.05
        float rest;
        double middle;
    } cases[] = {
        {"drop beyond 2.5 m", 10.05f - 2.6f, 6.0f + 1.0f, 10.05 - 0.25},  // floor below the ends
        {"kerb above 0.15 m", 10.05f + 0.2f, 6.0f + 0.2f, 10.05 - 0.55 * 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rope r({0, 0, 10.0f}, {6, 0, 10.05f}, c.rest);
        std::vector<Vec3> probes;
        const float gz = c.groundZ;
        r.game.SetGround([&probes, gz](float x, float y, float z, float* g) {
            probes.push_back({x, y, z});
            *g = gz;
            return true;
        });
        const host::Im3DBatch* b = r.Draw();
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(Centre(*b, 10).z, c.middle, 2e-5);
        ExpectCurve(*b, ExpectedCurve(r.A, r.W, c.rest, [gz](double, double, double, double* g) {
                        *g = gz;
                        return true;
                    }));
        // One probe per point, from 0.4 above the straight line.
        ASSERT_EQ(probes.size(), 21u);
        for (int i = 0; i < kPoints; ++i) {
            const double t = i / 20.0;
            EXPECT_VEC_NEAR(probes[i], 6.0 * t, 0.0, 10.05 + 0.4, 1e-5);
        }
    }
}

TEST(TetherRender, WheelStraightBelowTheBumperGivesAWellFormedTube) {
    Rope r({2, 3, 4.0f}, {2, 3, 2.0f}, 1.0f);  // taut: the rope falls all the way
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    for (int k = 0; k < kPoints; ++k) {
        const Vec3 c = Centre(*b, k);
        for (int m = 0; m < kRing; ++m) {
            const Vec3 p = b->vertices[kRing * k + m].pos;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_NEAR(Length(Sub(p, c)), 0.034, 1e-5) << k << "," << m;
            EXPECT_NEAR(p.z, c.z, 1e-5);  // the rings lie flat across the falling rope
        }
    }
    // Tangent (0, 0, -1) with reference (1, 0, 0): the first normal is (0, -1, 0).
    const Vec3 off = Sub(b->vertices[0].pos, Centre(*b, 0));
    EXPECT_VEC_NEAR(off, 0.0, -0.034, 0.0, 1e-6);
}

TEST(TetherRender, UntexturedRopeIsTanShadedByItsNormals) {
    Rope r({0, 0, 1.0f}, {4, 0, 1.05f}, 4.001f);  // straight: S below 0.001
    r.game.faults.rasterCreate = true;             // no rope texture
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->raster, nullptr);
    EXPECT_EQ(b->flags, 25u);
    // Along +X the ring's vertex 6 points straight up: shade 0.6 + 0.4 * 0.87.
    const double up = 0.6 + 0.4 * 0.87;
    for (int k = 0; k < kPoints; ++k) {
        const host::ImVertex& v = b->vertices[kRing * k + 6];
        EXPECT_EQ(v.color, (host::Rgba{uint8_t(235 * up), uint8_t(175 * up), uint8_t(45 * up), 255}));
        for (int m = 0; m < kRing; ++m) {
            const host::ImVertex& w = b->vertices[kRing * k + m];
            const Vec3 n = Scale(Sub(w.pos, Centre(*b, k)), float(1 / 0.034));
            const double s = std::clamp(0.6 + 0.4 * (0.35 * n.x + 0.35 * n.y + 0.87 * n.z), 0.25, 1.0);
            EXPECT_NEAR(w.color.r, std::floor(235 * s), 1.0);
            EXPECT_NEAR(w.color.g, std::floor(175 * s), 1.0);
            EXPECT_NEAR(w.color.b, std::floor(45 * s), 1.0);
            EXPECT_EQ(w.color.a, 255);
            EXPECT_VEC_NEAR(w.normal, 0, 0, 0, 0);
        }
    }
}

TEST(TetherRender, TexturedRopeIsWhiteShadedAndWrapsTheTexture) {
    Rope r({0, 0, 1.0f}, {4, 0, 1.05f}, 4.001f);
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->raster, nullptr);
    const double up = 0.6 + 0.4 * 0.87;
    const double d = r.Distance();
    for (int k = 0; k < kPoints; ++k) {
        const host::ImVertex& top = b->vertices[kRing * k + 6];
        const uint8_t white = uint8_t(255 * up);
        EXPECT_EQ(top.color, (host::Rgba{white, white, white, 255}));
        for (int m = 0; m < kRing; ++m) {
            const host::ImVertex& w = b->vertices[kRing * k + m];
            EXPECT_FLOAT_EQ(w.u, 0.25f * m);
            EXPECT_NEAR(w.v, 3.5 * d * k / 20.0, 1e-5);
        }
        // The ninth vertex closes the seam on top of the first.
        EXPECT_VEC_NEAR(b->vertices[kRing * k + 8].pos, b->vertices[kRing * k].pos.x,
                        b->vertices[kRing * k].pos.y, b->vertices[kRing * k].pos.z, 1e-6);
    }
}

TEST(TetherRender, IndicesMatrixAndRenderStates) {
    Rope r({0, 0, 1.0f}, {3, 1, 1.2f}, 4.0f);
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    std::vector<uint16_t> expected;
    for (int k = 0; k < 20; ++k)
        for (int m = 0; m < 8; ++m) {
            const uint16_t a = uint16_t(9 * k + m), bb = uint16_t(a + 1),
                           c = uint16_t(9 * (k + 1) + m + 1), e = uint16_t(9 * (k + 1) + m);
            for (uint16_t i : {a, bb, c, a, c, e}) expected.push_back(i);
        }
    EXPECT_EQ(b->indices, expected);
    EXPECT_EQ(b->primType, 3);
    EXPECT_TRUE(b->rendered);
    EXPECT_TRUE(b->ended);
    EXPECT_EQ(b->flags, 25u);
    const host::RwMatrix& m = b->matrix;
    EXPECT_VEC_NEAR(m.right, 1, 0, 0, 0);
    EXPECT_VEC_NEAR(m.up, 0, 1, 0, 0);
    EXPECT_VEC_NEAR(m.at, 0, 0, 1, 0);
    EXPECT_VEC_NEAR(m.pos, 0, 0, 0, 0);
    EXPECT_EQ(m.flags | m.pad1 | m.pad2 | m.pad3, 0u);

    const uintptr_t raster = reinterpret_cast<uintptr_t>(b->raster);
    ASSERT_NE(raster, 0u);
    const std::pair<int, uintptr_t> before[] = {{6, 1},  {8, 1}, {12, 0}, {10, 5}, {11, 6},
                                                {20, 1}, {9, 2}, {2, 1},  {1, raster}};
    const auto& calls = r.game.rwCalls;
    ASSERT_EQ(calls.size(), std::size(before) + 3 + 2);
    size_t i = 0;
    for (const auto& [state, value] : before) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, RwCallKind::RenderState);
        EXPECT_EQ(calls[i].state, state);
        EXPECT_EQ(calls[i].value, value);
        ++i;
    }
    EXPECT_EQ(calls[i++].kind, RwCallKind::Transform);
    EXPECT_EQ(calls[i++].kind, RwCallKind::RenderIndexed);
    EXPECT_EQ(calls[i++].kind, RwCallKind::End);
    EXPECT_EQ(calls[i].state, 20);
    EXPECT_EQ(calls[i++].value, 2u);
    EXPECT_EQ(calls[i].state, 1);
    EXPECT_EQ(calls[i++].value, 0u);
}

TEST(TetherRender, RefusedTransformDrawsNothingButEnds) {
    Rope r({0, 0, 1.0f}, {3, 0, 1.0f}, 4.0f);
    r.game.faults.transform = true;
    const host::Im3DBatch* b = r.Draw();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->rendered);
    EXPECT_TRUE(b->ended);
}
