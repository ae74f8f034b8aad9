// The device drawn on the carrier's bumper: which vehicle carries it, the model matrix,
// and the immediate-mode calls with their render states.
#include "render_fixture.h"

using namespace render_test;
using host::RwCallKind;

namespace {

struct Scene {
    host::Host h;
    // Refers into h, so h has to be declared, and thereby constructed, before it.
    host::Game& game = h.game;
    host::Vehicle* car = nullptr;

    // The host must be started before the model is installed. The default model is a single
    // triangle mesh, so a vehicle that carries the device yields exactly one batch and any other
    // yields none.
    explicit Scene(std::vector<GlbMesh> meshes = {MakeMesh(Static, Triangle())}) {
        h.Start();
        InstallModel(h, std::move(meshes));
    }
    // Draws one vehicle as the game would and returns the batches it produced.
    const std::vector<host::Im3DBatch>& Draw(host::Vehicle* v) {
        // Old records are cleared first, so the batches belong to this draw alone. The returned
        // reference is to the game's own list: the next Draw changes what it shows.
        game.ClearDrawRecords();
        game.RenderVehicle(v);
        return game.batches;
    }
    // Returns a reference, so a test can both set the recorded vehicle before a draw and read what
    // the draw made of it.
    void*& PoliceVeh() { return h.Korvex<void*>("m_pPoliceVeh"); }
};

host::VehicleSpec At(Vec3 pos, float heading = 0) {
    host::VehicleSpec s;
    s.pos = pos;
    s.heading = heading;
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Which vehicle carries the device
// ---------------------------------------------------------------------------------------
// One vehicle V drawn; another car O sits 12 m the other way. The player drives V or O,
// stands on foot with V `distance` away, or has no ped at all.
TEST(BumperCarrier, RuleByPlayerRecordAndState) {
    enum Player { kDrivesV, kDrivesO, kOnFoot, kNoPed };
    // The values index the who array below, so the two must keep the same order.
    enum Who { kNobody, kV, kO };
    // The rows fix the order of the rules. On foot, a vehicle under 12 m away is adopted and
    // recorded, while at 12 m only one already recorded is drawn. An existing record is not
    // replaced: V at 3 m is drawn while O stays recorded. Adoption comes before the police test,
    // so a civil car can be recorded and still not drawn. State 2 hides the snared vehicle and
    // also prevents adoption, whereas state 1 does neither to a vehicle being driven. Without a
    // ped only the record decides.
    struct Case {
        const char* what;
        Player player;
        float distance;  // V from the player's spot
        Who recorded;    // m_pPoliceVeh before the draw
        int32_t state;
        bool vSnared;    // V is m_pSuspectVeh
        bool alwaysMounted, policeOnly;  // policeOnly: V is a civil car
        bool drawn;
        Who recordedAfter;
    } cases[] = {
        {"driving V", kDrivesV, 0, kNobody, 0, false, true, false, true, kNobody},
        {"driving O, V 5 m off", kDrivesO, 5, kNobody, 0, false, true, false, false, kNobody},
        {"V snared", kDrivesV, 0, kV, 2, true, true, false, false, kV},
        {"V held, not snared", kDrivesV, 0, kV, 1, true, true, false, true, kV},
        {"on foot, 11.9 m: adopted", kOnFoot, 11.9f, kNobody, 0, false, true, false, true, kV},
        {"on foot, 12 m: strict", kOnFoot, 12.0f, kNobody, 0, false, true, false, false, kNobody},
        {"on foot, recorded at 12 m", kOnFoot, 12.0f, kV, 0, false, true, false, true, kV},
        {"on foot, near, O recorded", kOnFoot, 3.0f, kO, 0, false, true, false, true, kO},
        {"adopted before the police test", kOnFoot, 4.0f, kNobody, 0, false, true, true, false, kV},
        {"not always mounted", kOnFoot, 4.0f, kNobody, 0, false, false, false, false, kNobody},
        {"snared elsewhere", kOnFoot, 4.0f, kNobody, 2, false, true, false, false, kNobody},
        {"no ped, O recorded", kNoPed, 2.0f, kO, 0, false, true, false, false, kO},
        {"no ped, V recorded", kNoPed, 2.0f, kV, 0, false, true, false, true, kV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh host, so a vehicle adopted in one row cannot count as recorded in
        // the next.
        Scene s;
        const Vec3 spot{100, 50, 0};
        // V is moved along x alone, so the offset is the whole distance. 100 + 12 is exact in
        // float, which puts the 12 m row right on the limit, while 11.9 stays below it after
        // rounding.
        host::VehicleSpec v = At({spot.x + c.distance, spot.y, spot.z});
        v.model = c.policeOnly ? 400 : 596;
        host::Vehicle* V = s.game.AddVehicle(v);
        host::Vehicle* O = s.game.AddVehicle(At({spot.x - 12, spot.y, spot.z}));
        switch (c.player) {
            case kDrivesV: s.game.SeatPlayer(V); break;
            case kDrivesO: s.game.SeatPlayer(O); break;
            case kOnFoot: s.game.PlayerOnFoot(spot); break;
            case kNoPed: s.game.SetPlayerPresent(false); break;
        }
        // Vehicle pointers exist only once the cars have been added, so the table's names are
        // turned into pointers here.
        host::Vehicle* const who[] = {nullptr, V, O};
        s.PoliceVeh() = who[c.recorded];
        // When V is not the suspect the pointer is null, so the row with state 2 and no snared V
        // tests the state by itself.
        s.h.Korvex<void*>("m_pSuspectVeh") = c.vSnared ? V : nullptr;
        s.h.Korvex<int32_t>("m_State") = c.state;
        s.h.Korvex<bool>("m_bAlwaysMounted") = c.alwaysMounted;
        s.h.Korvex<bool>("m_bPoliceOnly") = c.policeOnly;
        EXPECT_EQ(s.Draw(V).size(), c.drawn ? 1u : 0u);
        // The record is checked for undrawn rows too, since a draw that produces nothing can still
        // adopt a vehicle.
        EXPECT_EQ(s.PoliceVeh(), who[c.recordedAfter]);
    }
}

TEST(BumperCarrier, UnmountedOrMatrixlessVehicleIsNotDrawn) {
    {
        Scene s;
        s.h.Korvex<bool>("m_bAlwaysMounted") = false;
        // With the always-mounted setting off, this flag alone decides, so both have to be false
        // for the device to stay away even from the car the player drives.
        s.h.Korvex<bool>("m_bBumperAttached") = false;
        host::Vehicle* car = s.game.AddVehicle(At({0, 0, 0}));
        s.game.SeatPlayer(car);
        EXPECT_TRUE(s.Draw(car).empty());
        // Always mounted forces the device back on.
        s.h.Korvex<bool>("m_bAlwaysMounted") = true;
        EXPECT_EQ(s.Draw(car).size(), 1u);
        // The draw itself turned the flag back on; the test had left it false.
        EXPECT_TRUE(s.h.Korvex<bool>("m_bBumperAttached"));
    }
    {
        Scene s;
        host::VehicleSpec spec = At({0, 0, 0});
        // The player drives this car, which is otherwise enough for a draw. Without a matrix there
        // is no frame to place the model in.
        spec.hasMatrix = false;
        host::Vehicle* car = s.game.AddVehicle(spec);
        s.game.SeatPlayer(car);
        EXPECT_TRUE(s.Draw(car).empty());
    }
}

// ---------------------------------------------------------------------------------------
// The model matrix
// ---------------------------------------------------------------------------------------
namespace {

// A vehicle's axes and position: R right, F forward, U up, O origin.
struct Frame3 {
    Vec3 R, F, U, O;
};
Frame3 VehicleFrame(host::Game& game, host::Vehicle* v) {
    // Taken from the matrix the game holds, so the expectations do not depend on how a heading is
    // turned into axes.
    const host::Matrix& m = game.Extra(v).matrix;
    return {m.right, m.forward, m.up, m.pos};
}
// Combines the three axes in double and rounds to float once at the end. The result is a direction
// without the origin: Mix(f, 0, 1, 0) is F, and a caller who wants a point adds f.O.
Vec3 Mix(const Frame3& f, double r, double fw, double u) {
    return {float(f.R.x * r + f.F.x * fw + f.U.x * u), float(f.R.y * r + f.F.y * fw + f.U.y * u),
            float(f.R.z * r + f.F.z * fw + f.U.z * u)};
}

}  // namespace

TEST(BumperMatrix, SitsOnTheBumperWithTheVehiclesRows) {
    Scene s;
    host::VehicleSpec spec = At({10, -4, 2}, 0.7f);
    // The placement uses the largest y, 2.6, as the front and the smallest z, -0.9, as the bottom;
    // the values are uneven so that taking the opposite face would show.
    spec.col = {{-1.1f, -2.4f, -0.9f}, {1.1f, 2.6f, 0.9f}};
    host::Vehicle* car = s.game.AddVehicle(spec);
    s.game.SeatPlayer(car);
    s.h.Korvex<float>("m_fBumperOffsetX") = 0.1f;
    s.h.Korvex<float>("m_fBumperOffsetY") = -0.2f;
    s.h.Korvex<float>("m_fBumperOffsetZ") = 0.3f;
    s.h.Korvex<float>("m_fBumperRotZ") = 0.001f;  // within the no-rotation band

    const auto& batches = s.Draw(car);
    ASSERT_EQ(batches.size(), 1u);
    const host::RwMatrix& m = batches[0].matrix;
    const Frame3 f = VehicleFrame(s.game, car);
    // The offsets add to the box and the fixed margins: 0.1 to the right, 2.6 + 0.02 - 0.2 = 2.42
    // forward and -0.9 + 0.35 + 0.3 = -0.25 up.
    const Vec3 pos = Add(f.O, Mix(f, 0.1, 2.6 + 0.02 - 0.2, -0.9 + 0.35 + 0.3));
    EXPECT_VEC_NEAR(m.pos, pos.x, pos.y, pos.z, 1e-5);
    // A tolerance of 0 demands the vehicle's rows unchanged, which holds only if so small an angle
    // skips the rotation. Note the change of names: the model's up row takes the vehicle's forward
    // axis and its at row takes the vehicle's up.
    EXPECT_VEC_NEAR(m.right, f.R.x, f.R.y, f.R.z, 0);
    EXPECT_VEC_NEAR(m.up, f.F.x, f.F.y, f.F.z, 0);
    EXPECT_VEC_NEAR(m.at, f.U.x, f.U.y, f.U.z, 0);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.pad1 | m.pad2 | m.pad3, 0u);
}

// The origin is O + R*x + F*(f + y) + U*(h + z), summed left to right. For these
// vehicles and offsets O + (R*x + F*(f + y) + U*(h + z)) rounds differently somewhere.
TEST(BumperMatrix, OriginIsSummedFromTheVehiclePositionOutwards) {
    struct Case {
        Vec3 pos;
        float heading;
        Vec3 offset;
    } cases[] = {
        {{10, -4, 2}, 0.7f, {0.1f, -0.2f, 0.3f}},
        {{-123.4f, 56.7f, 8.9f}, 2.3f, {0.35f, 0.15f, -0.05f}},
        {{1500.25f, -730.5f, 14.1f}, -1.1f, {-0.2f, 0.4f, 0.1f}},
    };
    int differing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        Scene s;
        host::VehicleSpec spec = At(c.pos, c.heading);
        spec.col = {{-1.1f, -2.4f, -0.9f}, {1.1f, 2.6f, 0.9f}};
        host::Vehicle* car = s.game.AddVehicle(spec);
        s.game.SeatPlayer(car);
        s.h.Korvex<float>("m_fBumperOffsetX") = c.offset.x;
        s.h.Korvex<float>("m_fBumperOffsetY") = c.offset.y;
        s.h.Korvex<float>("m_fBumperOffsetZ") = c.offset.z;
        const auto& batches = s.Draw(car);
        ASSERT_EQ(batches.size(), 1u);

        const Frame3 f = VehicleFrame(s.game, car);
        // The box and its margin are added first and the offset last, in float; another grouping
        // could already round differently here.
        const float fw = (2.6f + 0.02f) + c.offset.y;
        const float up = (-0.9f + 0.35f) + c.offset.z;
        // The order under test, for one coordinate: the position comes first and each axis is
        // added to the running total.
        auto sum = [&](float o, float r, float fo, float u) {
            return ((o + r * c.offset.x) + fo * fw) + u * up;
        };
        // The rival order, which sums the axes before adding the position. It serves only to show
        // that the chosen cases can tell the two apart.
        auto grouped = [&](float o, float r, float fo, float u) {
            return o + ((r * c.offset.x + fo * fw) + u * up);
        };
        const Vec3 want{sum(f.O.x, f.R.x, f.F.x, f.U.x), sum(f.O.y, f.R.y, f.F.y, f.U.y),
                        sum(f.O.z, f.R.z, f.F.z, f.U.z)};
        // Adds at most 1 for each case, when any of its three coordinates differs.
        differing += want.x != grouped(f.O.x, f.R.x, f.F.x, f.U.x) ||
                     want.y != grouped(f.O.y, f.R.y, f.F.y, f.U.y) ||
                     want.z != grouped(f.O.z, f.R.z, f.F.z, f.U.z);
        const Vec3 got = batches[0].matrix.pos;
        // The comparison is exact, as the two orders may differ only in the last bits; a tolerance
        // would accept both.
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
    }
    EXPECT_GT(differing, 0);  // the cases tell the two sums apart
}

TEST(BumperMatrix, VehicleWithoutCollisionModelUsesFixedOffsets) {
    Scene s;
    host::VehicleSpec spec = At({1, 2, 3});
    spec.hasColModel = false;
    host::Vehicle* car = s.game.AddVehicle(spec);
    s.game.SeatPlayer(car);
    const auto& batches = s.Draw(car);
    ASSERT_EQ(batches.size(), 1u);
    // At heading 0 forward is +y, so the fixed offsets of 2.45 forward and 0.1 down give (1, 4.45,
    // 2.9).
    EXPECT_VEC_NEAR(batches[0].matrix.pos, 1.0, 2.0 + 2.45, 3.0 - 0.1, 1e-5);
}

TEST(BumperMatrix, YawOfNinetyTurnsTheModelsRightOntoForward) {
    Scene s;
    host::Vehicle* car = s.game.AddVehicle(At({0, 0, 0}, 0.3f));
    s.game.SeatPlayer(car);
    s.h.Korvex<float>("m_fBumperRotZ") = 90.0f;
    const auto& batches = s.Draw(car);
    ASSERT_EQ(batches.size(), 1u);
    const Frame3 f = VehicleFrame(s.game, car);
    const host::RwMatrix& m = batches[0].matrix;
    // A quarter turn about the vehicle's up axis takes right to forward and forward to the
    // opposite of right, leaving up alone. The small tolerance is there because 90 degrees in
    // radians is not exact and its cosine is not quite 0.
    EXPECT_VEC_NEAR(m.right, f.F.x, f.F.y, f.F.z, 1e-6);
    EXPECT_VEC_NEAR(m.up, -f.R.x, -f.R.y, -f.R.z, 1e-6);
    EXPECT_VEC_NEAR(m.at, f.U.x, f.U.y, f.U.z, 1e-6);
}

TEST(BumperMatrix, RotationsComposeAsZThenYThenX) {
    Scene s;
    host::Vehicle* car = s.game.AddVehicle(At({0, 0, 0}, -1.1f));
    s.game.SeatPlayer(car);
    // Three unequal angles of mixed sign, so that a swapped order, a swapped axis or a wrong sign
    // changes the result.
    const double ax = 20, ay = -35, az = 50;
    s.h.Korvex<float>("m_fBumperRotX") = float(ax);
    s.h.Korvex<float>("m_fBumperRotY") = float(ay);
    s.h.Korvex<float>("m_fBumperRotZ") = float(az);
    const auto& batches = s.Draw(car);
    ASSERT_EQ(batches.size(), 1u);

    // M = Rz * Ry * Rx; its columns, written in the vehicle's axes, are the model's rows.
    auto rx = [](double t) { return std::array<double, 9>{1, 0, 0, 0, cos(t), -sin(t), 0, sin(t), cos(t)}; };
    auto ry = [](double t) { return std::array<double, 9>{cos(t), 0, sin(t), 0, 1, 0, -sin(t), 0, cos(t)}; };
    auto rz = [](double t) { return std::array<double, 9>{cos(t), -sin(t), 0, sin(t), cos(t), 0, 0, 0, 1}; };
    auto mul = [](const std::array<double, 9>& a, const std::array<double, 9>& b) {
        std::array<double, 9> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
        return r;
    };
    // On a column vector the rightmost factor acts first, so the x rotation is applied before y,
    // and z comes last.
    const auto M = mul(rz(az * kDeg), mul(ry(ay * kDeg), rx(ax * kDeg)));
    const Frame3 f = VehicleFrame(s.game, car);
    const host::RwMatrix& m = batches[0].matrix;
    const Vec3* rows[3] = {&m.right, &m.up, &m.at};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "row " << c);
        // Column c holds the right, forward and up shares of one model row. For c = 1 the up share
        // is cos(-35°) * sin(20°), about 0.28, which is why the pitch check at the end expects a
        // positive z.
        const Vec3 e = Mix(f, M[0 * 3 + c], M[1 * 3 + c], M[2 * 3 + c]);
        EXPECT_VEC_NEAR(*rows[c], e.x, e.y, e.z, 2e-6);
    }
    // A positive pitch tips the model's forward row upward.
    EXPECT_GT(m.up.z, 0.0f);
}

// ---------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------
TEST(BumperDraw, StatesMeshesAndEndsInOrder) {
    host::Texture textured{};
    // A made-up address: the test only compares its value to see that the raster is passed on.
    textured.raster = reinterpret_cast<void*>(0x5000);
    // A texture that is present but has no raster must be drawn like a mesh without a texture.
    host::Texture noRaster{};

    std::vector<GlbMesh> meshes;
    meshes.push_back(MakeMesh(Static, Triangle()));
    meshes.back().texture = reinterpret_cast<RwTexture*>(&textured);
    meshes.push_back(MakeMesh(Arm, Triangle(), {}));  // no indices: skipped
    meshes.push_back(MakeMesh(ArmFlip, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3}));
    meshes.back().texture = reinterpret_cast<RwTexture*>(&noRaster);
    meshes.push_back(MakeMesh(Static, {}, {}));  // nothing at all: skipped
    // The textures are declared before the scene, so they outlive the meshes that point at them.
    Scene s(meshes);
    host::Vehicle* car = s.game.AddVehicle(At({0, 0, 0}));
    s.game.SeatPlayer(car);

    const auto& batches = s.Draw(car);
    // Four meshes go in and two batches come out: the mesh with vertices but no indices and the
    // empty one leave no trace.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].flags, 25u);
    EXPECT_EQ(batches[0].raster, textured.raster);
    EXPECT_EQ(batches[0].vertices.size(), 3u);
    EXPECT_EQ(batches[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    // The flags differ from the first batch's 25 only in the lowest bit, which is set just for the
    // mesh that has a raster.
    EXPECT_EQ(batches[1].flags, 24u);
    EXPECT_EQ(batches[1].raster, nullptr);
    EXPECT_EQ(batches[1].vertices.size(), 4u);
    EXPECT_EQ(batches[1].indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    for (const auto& b : batches) {
        EXPECT_TRUE(b.rendered);
        EXPECT_EQ(b.primType, 3);
        EXPECT_TRUE(b.ended);
    }
    // The drawn vertices are the posed ones, handed over as they are.
    const auto& drawnFlip = batches[1].vertices;
    // Mesh 2 corresponds to batch 1, because skipped meshes keep their place in the model but
    // produce no batch.
    const auto& posed = BumperMeshes(s.h)[2].vertices;
    for (size_t i = 0; i < posed.size(); ++i) {
        EXPECT_EQ(drawnFlip[i].pos.z, posed[i].pos.z);
        EXPECT_EQ(drawnFlip[i].color.a, 40);
    }

    // State and value count only for RenderState entries; the zeros in the other rows are fillers
    // and are not compared.
    struct Expect {
        RwCallKind kind;
        int state;
        uintptr_t value;
    };
    const uintptr_t raster = reinterpret_cast<uintptr_t>(textured.raster);
    // Seven states are set once, then each drawn mesh sets state 1 to its raster and goes through
    // transform, render and end. The second mesh has to set it to 0 explicitly, or it would be
    // drawn with the first one's raster. Afterwards state 20 goes from 1 to 2 and the raster is
    // cleared, so neither setting carries over into later drawing.
    const Expect expected[] = {
        {RwCallKind::RenderState, 6, 1},   {RwCallKind::RenderState, 8, 1},
        {RwCallKind::RenderState, 12, 1},  {RwCallKind::RenderState, 10, 5},
        {RwCallKind::RenderState, 11, 6},  {RwCallKind::RenderState, 20, 1},
        {RwCallKind::RenderState, 9, 2},   {RwCallKind::RenderState, 1, raster},
        {RwCallKind::Transform, 0, 0},     {RwCallKind::RenderIndexed, 0, 0},
        {RwCallKind::End, 0, 0},           {RwCallKind::RenderState, 1, 0},
        {RwCallKind::Transform, 0, 0},     {RwCallKind::RenderIndexed, 0, 0},
        {RwCallKind::End, 0, 0},           {RwCallKind::RenderState, 20, 2},
        {RwCallKind::RenderState, 1, 0},
    };
    const auto& calls = s.game.rwCalls;
    // Stops the test on a different length, as the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, expected[i].kind);
        if (expected[i].kind == RwCallKind::RenderState) {
            EXPECT_EQ(calls[i].state, expected[i].state);
            EXPECT_EQ(calls[i].value, expected[i].value);
        }
    }
}

TEST(BumperDraw, RefusedTransformSkipsTheDrawButStillEnds) {
    Scene s({MakeMesh(Static, Triangle()), MakeMesh(Arm, Triangle())});
    host::Vehicle* car = s.game.AddVehicle(At({0, 0, 0}));
    s.game.SeatPlayer(car);
    // Makes the transform step fail for both meshes.
    s.game.faults.transform = true;
    const auto& batches = s.Draw(car);
    // Two batches show that the first refusal does not keep the second mesh from being tried. Each
    // must still be ended, since an open batch would otherwise be left behind.
    ASSERT_EQ(batches.size(), 2u);
    for (const auto& b : batches) {
        EXPECT_FALSE(b.rendered);
        EXPECT_TRUE(b.ended);
    }
}
