// The device read from a GLB file and drawn through the game's vehicle render: its parts
// posed stowed after the load and re-posed as the arm lowers.
#include "render_fixture.h"

#include "support/gltf_builder.h"

using namespace render_test;

namespace {

const std::string kModelPath =
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex/korvex.glb";

// Body (static), an arm ("001") and a flipping part ("004"), each one GLB point (0, 1, 0)
// plus two more to make a triangle.
std::string DeviceGlb() {
    fixture::GltfBuilder b;
    for (const char* name : {"Body", "Arm_001", "Flap_004"}) {
        fixture::Primitive p;
        p.positions = {0, 1, 0, 1, 0, 0, 0, 0, 1};
        p.indices = {0, 1, 2};
        b.AddNode(name, b.AddMesh(name, {p}));
    }
    return b.Glb();
}

Vec3 Model(int kind, double p) {  // where GLB (0, 1, 0) lands at progress p
    const double a = p * -88 * kDeg, b = p * kPi;
    double y = 1, z = 0;
    if (kind == ArmFlip) {
        const double y1 = std::cos(b) + 0.56, z1 = std::sin(b);
        y = y1, z = z1;
    }
    if (kind != Static) {
        const double y2 = y * std::cos(a) - z * std::sin(a), z2 = y * std::sin(a) + z * std::cos(a);
        y = y2, z = z2;
    }
    return {0.0f, float(-z), float(y)};
}

}  // namespace

TEST(DeviceModel, LoadedPartsArePosedStowedThenFollowTheArm) {
    host::Host h;
    h.PutStorageFile(kModelPath, DeviceGlb());
    h.Start();
    h.game.InitGame();
    ASSERT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
    host::VehicleSpec spec;
    spec.model = 596;
    host::Vehicle* car = h.game.AddVehicle(spec);
    h.game.SeatPlayer(car);

    h.game.ClearDrawRecords();
    h.game.RenderVehicle(car);
    ASSERT_EQ(h.game.batches.size(), 3u);
    const int kinds[] = {Static, Arm, ArmFlip};
    for (int i = 0; i < 3; ++i) {
        const Vec3 e = Model(kinds[i], 0);
        EXPECT_VEC_NEAR(h.game.batches[i].vertices[0].pos, e.x, e.y, e.z, 1e-6);
    }

    // Lower the arm all the way: the device is ACTIVE and the frames move the arm to 1.
    h.Korvex<int32_t>("m_State") = 1;
    for (int f = 0; f < 60 && h.Korvex<float>("m_fDeployProgress") < 1.0f; ++f) h.game.Frame();
    ASSERT_EQ(h.Korvex<float>("m_fDeployProgress"), 1.0f);
    h.game.ClearDrawRecords();
    h.game.RenderVehicle(car);
    ASSERT_EQ(h.game.batches.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Vec3 e = Model(kinds[i], 1);
        EXPECT_VEC_NEAR(h.game.batches[i].vertices[0].pos, e.x, e.y, e.z, 2e-6);
    }
    EXPECT_VEC_NEAR(h.game.batches[1].vertices[0].pos, 0, std::sin(88 * kDeg), std::cos(88 * kDeg), 1e-6);
}
