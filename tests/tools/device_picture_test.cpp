// Pictures of the real library's drawing: the arm moves between the stowed and the lowered
// picture while the body stays where it is.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/raster.h"
#include "support/gltf_builder.h"
#include "world/host.h"

namespace {

constexpr const char* kModelPath =
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/korvex.glb";

// A flat quad facing the car's side, from (forward f0, up u0) to (f1, u1) in metres about
// the pivot (glTF: +Y up, -Z forward), one material colour.
int AddQuad(fixture::GltfBuilder& b, const char* mesh, float f0, float u0, float f1, float u1, const float rgb[3]) {
    fixture::Primitive p;
    p.positions = {0, u0, -f0, 0, u0, -f1, 0, u1, -f1, 0, u1, -f0};
    p.indices = {0, 1, 2, 0, 2, 3};
    fixture::Material m;
    for (int c = 0; c < 3; ++c) m.baseColour[c] = rgb[c];
    p.material = b.AddMaterial(m);
    return b.AddMesh(mesh, {p});
}

// The body below the pivot, pure blue; the arm ("net") standing up from it, pure red.
std::string TwoPartModel() {
    fixture::GltfBuilder b;
    const float blue[3] = {0, 0, 1}, red[3] = {1, 0, 0};
    const int body = b.AddNode("body", AddQuad(b, "frame", -0.4f, -0.3f, 0.4f, -0.1f, blue));
    const int arm = b.AddNode("arm_net", AddQuad(b, "bar", -0.05f, 0.05f, 0.05f, 0.9f, red));
    b.SetDefaultScene(b.AddScene({body, arm}));
    return b.Glb();
}

struct Pixels {
    int count = 0;
    double sumX = 0, sumY = 0;
    std::vector<bool> mask;
};

Pixels Of(const picture::Canvas& c, host::Rgba colour) {
    Pixels p;
    p.mask.assign(size_t(c.width) * c.height, false);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.At(x, y) == colour) {
                p.mask[size_t(y) * c.width + x] = true;
                p.count++, p.sumX += x, p.sumY += y;
            }
    return p;
}

TEST(DevicePicture, ArmPixelsMoveBetweenStowedAndLoweredWhileTheBodyStays) {
    host::Host h;
    h.PutStorageFile(kModelPath, TwoPartModel());
    h.Start();
    host::Vehicle* car = h.game.AddVehicle({});
    h.game.SeatPlayer(car);
    h.game.InitGame();
    ASSERT_TRUE(h.Korvex<bool>("m_bModelLoaded"));

    // From the car's left, level with the bumper (the car faces +Y; its nose at y 2.5).
    picture::Camera side;
    side.eye = {-6.0f, 2.8f, -0.3f};
    side.target = {0.0f, 2.8f, -0.3f};
    auto shoot = [&] {
        picture::Canvas c(240, 180, {0, 0, 0, 255});
        picture::DrawRecorded(c, side, h.game, false);
        return c;
    };
    h.game.ClearDrawRecords();
    h.game.Frame();
    const picture::Canvas stowed = shoot();

    h.Korvex<int32_t>("m_State") = 1;  // ACTIVE: the arm lowers over the next frames
    for (int f = 0; f < 200 && h.Korvex<float>("m_fDeployProgress") < 1.0f; ++f) {
        h.game.ClearDrawRecords();
        h.game.Frame();
    }
    ASSERT_EQ(h.Korvex<float>("m_fDeployProgress"), 1.0f);
    const picture::Canvas lowered = shoot();

    const host::Rgba blue{0, 0, 255, 255}, red{255, 0, 0, 255};
    const Pixels bodyBefore = Of(stowed, blue), bodyAfter = Of(lowered, blue);
    const Pixels armBefore = Of(stowed, red), armAfter = Of(lowered, red);
    ASSERT_GT(bodyBefore.count, 50);
    ASSERT_GT(armBefore.count, 50);
    ASSERT_GT(armAfter.count, 50);
    EXPECT_EQ(bodyBefore.mask, bodyAfter.mask);  // the body's pixels stay, every one

    int shared = 0;
    for (size_t i = 0; i < armBefore.mask.size(); ++i) shared += armBefore.mask[i] && armAfter.mask[i];
    EXPECT_LT(shared, armBefore.count / 4);
    // Stowed the arm stands up above the bumper; lowered it reaches forward (to the
    // picture's left, the car facing that way from this side) at the pivot's height.
    const double beforeX = armBefore.sumX / armBefore.count, beforeY = armBefore.sumY / armBefore.count;
    const double afterX = armAfter.sumX / armAfter.count, afterY = armAfter.sumY / armAfter.count;
    EXPECT_GT(afterY - beforeY, 10.0);
    EXPECT_LT(afterX - beforeX, -10.0);
}

}  // namespace
