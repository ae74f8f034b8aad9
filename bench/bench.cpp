// The benchmark program: one of the mod's operations, called as the game calls it, in a
// world built for it. bench/run drives it twice per operation: under callgrind ("count",
// which zeroes the counters after the warm-up) and natively ("time").
//
//   korvex_bench <operation> count   warm-up -> CALLGRIND_ZERO_STATS -> calls
//   korvex_bench <operation> time    warm-up -> calls, each timed -> "median_ns <n>"
//   korvex_bench <operation> smoke   warm-up -> a few calls (a test that the bench still runs)
//   korvex_bench <operation> peak    with bench/heap_hook preloaded: the most heap bytes
//                                    live during a call above those live before it
//
// Operations: active_frame, snared_frame, render_model, deploy_pose, rest_pose, render_tether,
// rope_texture, the model loads (kLoadCases: load_glb, load_glb_11mb, ...),
// loaded_model_frame, missing_model_frame, broken_model_frame, refused_rope_texture_frame.
#include <dlfcn.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/glb_mesh.h"
#include "support/gltf_builder.h"
#include "support/image_writer.h"
#include "world/host.h"

namespace {

constexpr const char* kModelPath =
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex/korvex.glb";
// The last of the four search paths: a file there costs every probe.
constexpr const char* kLastModelPath =
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex.glb";

struct Operation {
    int countCalls;  // calls counted under callgrind
    int timeCalls;   // calls timed natively
    std::function<void()> call;
    std::function<void()> after = [] {};  // between calls, not measured
    int state = -1;                          // the device state the calls must keep, or -1
    // Frames of 1/60 s: the time is the mean per call over runs of countCalls (the median
    // run), and the storage opens of the counted calls are reported per second.
    bool frames = false;
    int warmCalls = 3;     // first-use work, lazy binding
    size_t fileBytes = 0;  // a load's model file
};

// ---------------------------------------------------------------------------------------
// Worlds
// ---------------------------------------------------------------------------------------
// A 5 000-vertex device: a body, an arm and a flipping part.
std::vector<GlbMesh> DeviceMeshes() {
    const struct {
        int32_t kind;
        int vertices;
    } parts[] = {{Static, 3000}, {Arm, 1500}, {ArmFlip, 500}};
    std::vector<GlbMesh> meshes;
    for (const auto& part : parts) {
        GlbMesh m;
        m.kind = part.kind;
        for (int i = 0; i < part.vertices; ++i) {
            const float t = float(i) / float(part.vertices);
            m.restVertices.push_back({t, 0.5f - t, 0.25f * t, 0.0f, 0.6f, 0.8f});
            RxObjSpace3DVertex v{};
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
            m.vertices.push_back(v);
        }
        for (int i = 0; i + 2 < part.vertices; ++i)
            for (int k = 0; k < 3; ++k) m.indices.push_back(uint16_t(i + k));
        meshes.push_back(std::move(m));
    }
    return meshes;
}

struct World {
    host::Host h;
    host::Game& game = h.game;
    host::Vehicle* car = nullptr;
    host::Vehicle* suspect = nullptr;

    World() {
        h.Start();
        game.recordDraws = false;
        h.Var<std::vector<GlbMesh>>("g_BumperMeshes") = DeviceMeshes();
        h.Korvex<bool>("m_bModelLoaded") = true;
        reinterpret_cast<void (*)(float)>(h.Symbol("_Z15ApplyDeployPosef"))(0.0f);

        // The player's car at the origin, a suspect 9 m ahead, and a full pool of others
        // far away.
        host::VehicleSpec spec;
        car = game.AddVehicle(spec);
        game.SeatPlayer(car);
        spec.pos = {0, 9, 0};
        suspect = game.AddVehicle(spec);
        for (int i = 2; i < host::Game::kPoolSlots; ++i) {
            spec.pos = {300.0f + 8.0f * float(i % 10), 300.0f + 8.0f * float(i / 10), 0};
            spec.heading = 0.1f * float(i);
            game.AddVehicle(spec);
        }
        h.Korvex<void*>("m_pPoliceVeh") = car;
        h.Korvex<float>("m_fDeployProgress") = 1.0f;
    }
    void Active() { h.Korvex<int32_t>("m_State") = 1; }
    void Snared() {
        h.Korvex<void*>("m_pSuspectVeh") = suspect;
        h.Korvex<int32_t>("m_nSnaredWheel") = 1;
        h.Korvex<int32_t>("m_State") = 2;
    }
};

// A model of `meshes` meshes with positions, normals and texture coordinates, 32 bytes a
// vertex plus 16-bit indices (7 500 vertices a mesh: about 285 kB).
struct LoadCase {
    const char* name;
    int meshes;
    int verticesPerMesh;
    bool png;   // a 1024 x 1024 PNG in the binary buffer, the first mesh's texture
    bool json;  // a JSON glTF with the buffer as a base64 data URI, not a GLB
    int countCalls, timeCalls, warmCalls;
};

const LoadCase kLoadCases[] = {
    {"load_glb", 4, 7500, false, false, 3, 30, 3},          // 1.1 MB, 30 000 vertices
    {"load_glb_11mb", 4, 75000, false, false, 2, 10, 1},    // 11.4 MB, 300 000 vertices
    {"load_glb_40mesh", 40, 7500, false, false, 2, 10, 1},  // 11.4 MB in 40 meshes
    {"load_glb_png", 4, 7500, true, false, 3, 30, 3},       // 1.1 MB and a 1024^2 PNG
    {"load_gltf", 4, 7500, false, true, 3, 30, 3},          // 1.5 MB of base64
    {"load_gltf_60mb", 34, 35000, false, true, 1, 3, 1},    // 60 MB of base64
};

fixture::GltfBuilder BenchBuilder(const LoadCase& c) {
    fixture::GltfBuilder b;
    std::vector<int> roots;
    const char* names[] = {"Body", "Arm_001", "Flip_004", "Frame"};
    int material = -1;
    if (c.png) {
        fixture::Image image;
        image.width = image.height = 1024;
        image.channels = 3;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                image.pixels.insert(image.pixels.end(),
                                    {uint8_t(x / 4), uint8_t(y / 4), uint8_t((x ^ y) & 0xFF)});
        fixture::Material m;
        m.baseColourTexture = b.AddTexture(b.AddImage(fixture::EncodePng(image), "paint"));
        material = b.AddMaterial(m);
    }
    const int perMesh = c.verticesPerMesh;
    for (int m = 0; m < c.meshes; ++m) {
        fixture::Primitive p;
        for (int i = 0; i < perMesh; ++i) {
            const float t = float(i) / float(perMesh);
            p.positions.insert(p.positions.end(), {t, float(m), 1.0f - t});
            p.normals.insert(p.normals.end(), {0.0f, 1.0f, 0.0f});
            p.texcoords.insert(p.texcoords.end(), {t, 1.0f - t});
        }
        for (int i = 0; i + 2 < perMesh; ++i)
            p.indices.insert(p.indices.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
        if (m == 0) p.material = material;
        const char* name = names[m % 4];
        roots.push_back(b.AddNode(name, b.AddMesh(name, {p})));
    }
    b.SetDefaultScene(b.AddScene(roots));
    return b;
}
std::string BenchModel(const LoadCase& c) {
    const fixture::GltfBuilder b = BenchBuilder(c);
    return c.json ? b.GltfWithDataUri() : b.Glb();
}

// The bench's GLB of about 1 MB (load_glb).
fixture::GltfBuilder MegabyteModel() { return BenchBuilder(kLoadCases[0]); }
// The same with its binary chunk 16 bytes shorter than the buffer it holds.
std::string BrokenMegabyteGlb() {
    const fixture::GltfBuilder b = MegabyteModel();
    return fixture::PackGlb(b.Json(), b.Bin().substr(0, b.Bin().size() - 16));
}

// One game frame as the game runs it with 20 cars in view: the frame's processing, then
// each car drawn; game time advances 1/60 s a frame.
constexpr int kStreetCars = 20;
std::function<void()> StreetFrame(World& w) {
    std::vector<host::Vehicle*> cars;
    for (int slot = 0; slot < kStreetCars; ++slot) cars.push_back(w.game.VehicleInSlot(slot));
    host::Game* g = &w.game;
    return [g, cars, frame = uint64_t(0)]() mutable {
        g->SetTimeMs(uint32_t(frame++ * 1000 / 60));
        g->GameProcess();
        for (host::Vehicle* v : cars) g->RenderVehicle(v);
    };
}

template <typename F>
F Fn(host::Host& h, const char* symbol) {
    void* p = h.Symbol(symbol);
    if (!p) {
        fprintf(stderr, "bench: %s not exported\n", symbol);
        exit(2);
    }
    return reinterpret_cast<F>(p);
}

Operation Make(const std::string& name, World& w) {
    host::Game& g = w.game;
    if (name == "active_frame") {
        w.Active();
        return {50, 4000, [&g] { g.GameProcess(); }, [] {}, 1};
    }
    if (name == "snared_frame") {
        w.Snared();
        return {50, 4000, [&g] { g.GameProcess(); }, [] {}, 2};
    }
    if (name == "render_model") {
        w.Active();
        host::Vehicle* car = w.car;
        return {50, 4000, [&g, car] { g.RenderVehicle(car); }};
    }
    if (name == "deploy_pose") {
        auto pose = Fn<void (*)(float)>(w.h, "_Z15ApplyDeployPosef");
        static float progress = 0.0f;
        return {20, 1000, [pose] {
                    progress = progress > 0.9f ? 0.1f : progress + 0.1f;
                    pose(progress);
                }};
    }
    if (name == "rest_pose") {  // the arm fully lowered: the progress the same every frame
        auto pose = Fn<void (*)(float)>(w.h, "_Z15ApplyDeployPosef");
        return {50, 4000, [pose] { pose(1.0f); }};
    }
    if (name == "render_tether") {
        w.Snared();
        g.SetGroundFlat(-0.6f);
        return {50, 4000, [&g] { g.RenderEffects(); }};
    }
    if (name == "rope_texture") {
        auto get = Fn<void* (*)()>(w.h, "_Z14GetRopeTexturev");
        auto release = Fn<void (*)()>(w.h, "_Z18ReleaseRopeTexturev");
        return {3, 30, [get] { get(); }, [release] { release(); }};
    }
    for (const LoadCase& c : kLoadCases) {
        if (name != c.name) continue;
        const std::string bytes = BenchModel(c);
        w.h.PutStorageFile(kModelPath, bytes);
        auto load = Fn<void (*)()>(w.h, "_ZN12KorvexSystem15LoadKorvexModelEv");
        auto unload = Fn<void (*)()>(w.h, "_ZN12KorvexSystem17UnloadKorvexModelEv");
        bool* loaded = &w.h.Korvex<bool>("m_bModelLoaded");
        unload();
        Operation op{c.countCalls, c.timeCalls, [load] { load(); },
                     [unload, loaded] {
                         if (!*loaded) {
                             fprintf(stderr, "bench: the model did not load\n");
                             exit(3);
                         }
                         unload();
                     }};
        op.warmCalls = c.warmCalls;
        op.fileBytes = bytes.size();
        return op;
    }
    if (name == "loaded_model_frame" || name == "missing_model_frame" ||
        name == "broken_model_frame") {
        if (name != "loaded_model_frame") {
            Fn<void (*)()>(w.h, "_ZN12KorvexSystem17UnloadKorvexModelEv")();
            if (name == "broken_model_frame") w.h.PutStorageFile(kLastModelPath, BrokenMegabyteGlb());
        }
        w.Active();
        return {120, 3000, StreetFrame(w), [] {}, 1, true};
    }
    if (name == "refused_rope_texture_frame") {
        w.Snared();
        g.SetGroundFlat(-0.6f);
        g.faults.rasterCreate = true;
        auto* texture = &w.h.Var<void*>("g_pRopeTexture");
        return {50, 4000, [&g] { g.RenderEffects(); }, [texture] {
                    if (*texture) {
                        fprintf(stderr, "bench: the rope texture was made\n");
                        exit(3);
                    }
                }};
    }
    fprintf(stderr, "bench: unknown operation %s\n", name.c_str());
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: korvex_bench <operation> count|time|smoke|peak\n");
        return 2;
    }
    const std::string name = argv[1], mode = argv[2];
    World world;
    Operation op = Make(name, world);

    for (int i = 0; i < op.warmCalls; ++i) op.call(), op.after();

    auto checkState = [&] {
        const int32_t state = world.h.Korvex<int32_t>("m_State");
        if (op.state >= 0 && state != op.state) {
            fprintf(stderr, "bench: %s left state %d (wanted %d)\n", name.c_str(), state, op.state);
            exit(3);
        }
    };
    if (mode == "count") {
        host::ClearStorageOpens();
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < op.countCalls; ++i) op.call(), op.after();
        checkState();
        printf("calls %d\n", op.countCalls);
        if (op.frames)
            printf("storage_opens_per_s %.1f\n",
                   double(host::StorageOpens().size()) * 60.0 / op.countCalls);
        return 0;
    }
    if (mode == "smoke") {
        for (int i = 0; i < 5; ++i) op.call(), op.after();
        checkState();
        return 0;
    }
    if (mode == "peak") {
        auto reset = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "korvex_heap_reset"));
        auto live = reinterpret_cast<int64_t (*)()>(dlsym(RTLD_DEFAULT, "korvex_heap_live"));
        auto peak = reinterpret_cast<int64_t (*)()>(dlsym(RTLD_DEFAULT, "korvex_heap_peak"));
        if (!reset || !live || !peak) {
            fprintf(stderr, "bench: peak needs bench/heap_hook preloaded\n");
            return 2;
        }
        int64_t most = 0;
        for (int i = 0; i < 2; ++i) {
            const int64_t before = live();
            reset();
            op.call();
            most = std::max(most, peak() - before);
            op.after();
        }
        checkState();
        printf("peak_bytes %lld file_bytes %zu\n", (long long)most, op.fileBytes);
        return 0;
    }
    std::vector<double> ns;
    for (int i = 0; i < op.timeCalls; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        op.call();
        const auto t1 = std::chrono::steady_clock::now();
        op.after();
        ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    checkState();
    if (op.frames) {  // the mean of each run of countCalls frames
        std::vector<double> means;
        for (size_t i = 0; i + op.countCalls <= ns.size(); i += op.countCalls) {
            double sum = 0;
            for (int k = 0; k < op.countCalls; ++k) sum += ns[i + k];
            means.push_back(sum / op.countCalls);
        }
        ns = means;
    }
    std::nth_element(ns.begin(), ns.begin() + ns.size() / 2, ns.end());
    printf("median_ns %.0f\n", ns[ns.size() / 2]);
    return 0;
}
