#pragma once
// A small world for the snare tests: the real library started in our host, a police car
// with the player in it, and the formulas the tests check the library's numbers against.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/host.h"

namespace snare_test {

using host::ColModel;
using host::Vec3;
using host::Vehicle;
using host::VehicleSpec;

enum { kStowed = 0, kActive = 1, kSnared = 2 };

// The default layout on a 640 x 448 screen: a 52-pixel square centred on (570, 220).
constexpr int kButtonX = 570, kButtonY = 220;

inline Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

struct Scene {
    host::Host h;
    host::Game& g;

    explicit Scene(host::HostOptions options = {}) : h(std::move(options)), g(h.game) {
        h.Start();
        g.SetFrameMs(0);  // tests that care about time set it themselves
        g.SetTimeMs(100000);
    }

    template <typename T>
    T& K(const char* member) { return h.Korvex<T>(member); }
    template <typename T>
    T& V(const char* name) { return h.Var<T>(name); }

    int32_t& State() { return K<int32_t>("m_State"); }
    Vehicle*& PoliceVeh() { return K<Vehicle*>("m_pPoliceVeh"); }
    Vehicle*& SuspectVeh() { return K<Vehicle*>("m_pSuspectVeh"); }
    int32_t& Wheel() { return K<int32_t>("m_nSnaredWheel"); }
    float& Progress() { return K<float>("m_fDeployProgress"); }

    // The player's police car at the origin facing +Y. Without a collision model its
    // contact point is exactly (0, 2.45, -0.1).
    Vehicle* DrivePoliceCar(bool colModel = false) {
        VehicleSpec s;
        s.model = 596;
        s.hasColModel = colModel;
        Vehicle* v = g.AddVehicle(s);
        g.SeatPlayer(v);
        return v;
    }

    // A snare as TrySnareSuspect leaves it, arm fully lowered.
    void SetSnared(Vehicle* police, Vehicle* suspect, int wheel) {
        PoliceVeh() = police;
        SuspectVeh() = suspect;
        Wheel() = wheel;
        State() = kSnared;
        Progress() = 1.0f;
    }

    // Arm lowered and searching, not moving while the test runs.
    void SetArmed(float progress) {
        State() = kActive;
        Progress() = progress;
        K<float>("m_fDeploySpeed") = 0.0f;
    }

    void FrameAt(uint32_t ms) {
        g.SetTimeMs(ms);
        g.Frame();
    }
    // One finger on the button for one frame, then lifted in the next (same time).
    void TapAt(uint32_t ms, int x = kButtonX, int y = kButtonY) {
        g.Touch(0, x, y);
        FrameAt(ms);
        g.Lift(0);
        FrameAt(ms);
    }

    bool Logged(const std::string& text) const { return h.Logged(text); }
    int Count(const std::string& text) const { return h.CountLogged(text); }
};

// A game library that lacks these symbols.
inline host::HostOptions Missing(std::vector<std::string> symbols) {
    host::HostOptions o;
    o.missingSymbols = std::move(symbols);
    return o;
}

// Contact point and rear wheel point by the formulas, from the host's own matrix and box.
inline Vec3 ExpectedContact(host::Game& g, Vehicle* v, Vec3 offset = {0, 0, 0}) {
    const host::VehicleExtra& e = g.Extra(v);
    if (!v->matrix) return v->placementPos;
    const float f = e.hasColModel ? e.col.bboxMax.y + 0.05f : 2.45f;
    const float h = e.hasColModel ? e.col.bboxMin.z + 0.35f : -0.1f;
    const host::Matrix& m = *v->matrix;
    return Add(Add(Add(m.pos, Scale(m.right, offset.x)), Scale(m.forward, f + offset.y)),
               Scale(m.up, h + offset.z));
}

inline Vec3 ExpectedWheel(host::Game& g, Vehicle* v, int wheel) {
    const host::VehicleExtra& e = g.Extra(v);
    if (!v->matrix) return v->placementPos;
    const float s = wheel == 1 ? -0.85f : 0.85f;
    const float l = e.hasColModel ? e.col.bboxMin.y + 0.75f : -1.6f;
    const float h = e.hasColModel ? e.col.bboxMin.z + 0.35f : -0.2f;
    const host::Matrix& m = *v->matrix;
    return Add(Add(Add(m.pos, Scale(m.right, s)), Scale(m.forward, l)), Scale(m.up, h));
}

inline void ExpectNear(Vec3 got, Vec3 want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what << " x";
    EXPECT_NEAR(got.y, want.y, tol) << what << " y";
    EXPECT_NEAR(got.z, want.z, tol) << what << " z";
}

}  // namespace snare_test
