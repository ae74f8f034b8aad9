// The game the library meets in the model check page: the whole library compiled to
// WebAssembly, loaded by a loader of ours (dlopen "libAML.so" -> GetInterface), given a
// game image with its variable slots, RenderWare calls that keep what is drawn, flat
// ground, a police car the player sits in and a second car for the rope.
//
//   korvex_start -> OnModLoad (as the loader calls it)
//   korvex_check -> models unloaded and forgotten -> LoadKorvexModel (as at game start)
//                -> the load's log lines -> inspect's parts rows and warnings (the same
//                   module, over the file's bytes and the library's meshes) -> the extent
//   korvex_draw(progress, rope) -> ApplyDeployPose -> RenderModel (the police car)
//                               -> RenderTether (rope scene) -> the batches drawn, as JSON
//
// Files arrive in the page's memory file system under /storage/emulated/0, where the
// library looks for them.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "assets/glb_mesh.h"
#include "assets/gltf_result.h"
#include "assets/model_assets.h"
#include "game/bindings.h"
#include "game/host_calls.h"
#include "game/korvex_system.h"
#include "inspect/gltf_file.h"
#include "inspect/model_warnings.h"  // inspect's parts table and warnings, the same code
#include "shell/aml.h"

extern "C" void OnModLoad();

namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------------------
// The log
// ---------------------------------------------------------------------------------------
struct LogLine {
    int priority;
    std::string text;
};
std::vector<LogLine> g_log;

}  // namespace

extern "C" int __android_log_write(int priority, const char*, const char* text) {
    g_log.push_back({priority, text ? text : ""});
    return 1;
}

namespace {

// ---------------------------------------------------------------------------------------
// RenderWare: rasters in memory, and every batch the library hands over
// ---------------------------------------------------------------------------------------
struct WebRaster {
    int32_t width, height;
    std::vector<uint8_t> pixels;
};

struct Batch {
    std::vector<RxObjSpace3DVertex> vertices;
    std::vector<uint16_t> indices;
    RwMatrixTag matrix;
    uint32_t flags;
    RwRaster* raster;
    bool drawn = false;
};
std::vector<Batch> g_batches;
RwRaster* g_currentRaster = nullptr;

RwRaster* RasterCreate(int32_t width, int32_t height, int32_t, int32_t) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* r = new WebRaster{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    return reinterpret_cast<RwRaster*>(r);
}
uint8_t* RasterLock(RwRaster* raster, uint8_t, int32_t) {
    return reinterpret_cast<WebRaster*>(raster)->pixels.data();
}
RwRaster* RasterUnlock(RwRaster* raster) { return raster; }
int RasterDestroy(RwRaster* raster) {
    delete reinterpret_cast<WebRaster*>(raster);
    return 1;
}
RwTexture* TextureCreate(RwRaster* raster) {
    RwTexture* t = new RwTexture();
    t->raster = raster;
    return t;
}
int TextureDestroy(RwTexture* texture) {
    if (texture->raster) RasterDestroy(texture->raster);
    delete texture;
    return 1;
}
RwTexture* TextureSetName(RwTexture* texture, const char* name) {
    memset(texture->name, 0, sizeof texture->name);
    strncpy(texture->name, name, sizeof texture->name - 1);
    return texture;
}

int RenderStateSet(int state, void* value) {
    if (state == rwRENDERSTATETEXTURERASTER) g_currentRaster = static_cast<RwRaster*>(value);
    return 1;
}
void* Im3DTransform(RxObjSpace3DVertex* vertices, uint32_t count, RwMatrixTag* ltm, uint32_t flags) {
    Batch b;
    b.vertices.assign(vertices, vertices + count);
    b.matrix = *ltm;
    b.flags = flags;
    b.raster = g_currentRaster;
    g_batches.push_back(std::move(b));
    return vertices;
}
int Im3DRenderIndexedPrimitive(int, uint16_t* indices, int32_t count) {
    if (g_batches.empty()) return 0;
    g_batches.back().indices.assign(indices, indices + count);
    g_batches.back().drawn = true;
    return 1;
}
int Im3DEnd() { return 1; }

// Flat ground under both cars' wheels.
float g_groundZ = 0.0f;
float FindGroundZFor3DCoord(float, float, float, bool* found, CEntity**) {
    if (found) *found = true;
    return g_groundZ;
}
float FindGroundZForCoord(float, float) { return g_groundZ; }

// ---------------------------------------------------------------------------------------
// The world: two cars, a player in the first, the game's variables
// ---------------------------------------------------------------------------------------
// A car's collision box, as in our host's default vehicle (2 x 5 x 1.6 m).
CColModel g_carCol{{-1.0f, -2.5f, -0.8f}, {1.0f, 2.5f, 0.8f}};
CColModel* GetColModel(CEntity*) { return &g_carCol; }

struct Car {
    alignas(16) uint8_t bytes[kVehicleSlotStride] = {};
    CMatrix matrix{};
    CVehicle* vehicle() { return reinterpret_cast<CVehicle*>(bytes); }
    void Place(float x, float y, float z) {
        matrix = CMatrix{};
        matrix.right = {1, 0, 0};
        matrix.forward = {0, 1, 0};
        matrix.up = {0, 0, 1};
        matrix.pos = {x, y, z};
        vehicle()->entity.matrix = &matrix;
        vehicle()->entity.placementPos = matrix.pos;
        vehicle()->health = 1000.0f;
    }
};
Car g_police, g_suspect;
alignas(16) uint8_t g_ped[0x600] = {};
alignas(16) uint8_t g_players[kPlayerInfoStride] = {};
uint8_t* g_playersArray = g_players;
uint8_t g_focus = 0;
uint32_t g_timeMs = 0;
float g_timeStep = 1.0f;
CPool* g_noPool = nullptr;
CTouchPoint g_touches[kTouchSlots] = {};
CTouchPoint* g_touchArray = g_touches;

// The game image: the slots the library's value proxies read, at their offsets.
constexpr size_t kImageSize = 0x680000;
std::unique_ptr<uint8_t[]> g_image(new uint8_t[kImageSize]());
void Slot(uint32_t offset, void* value) { memcpy(&g_image[offset], &value, sizeof value); }

int g_libraryHandle;  // any address: the game library's handle

// ---------------------------------------------------------------------------------------
// Our loader's interfaces
// ---------------------------------------------------------------------------------------
std::map<std::string, void*> HostSymbols() {
    std::map<std::string, void*> s;
    s[kHostRwIm3DTransform.symbol] = reinterpret_cast<void*>(&Im3DTransform);
    s[kHostRwIm3DRenderIndexedPrimitive.symbol] = reinterpret_cast<void*>(&Im3DRenderIndexedPrimitive);
    s[kHostRwIm3DEnd.symbol] = reinterpret_cast<void*>(&Im3DEnd);
    s[kHostRwRenderStateSet.symbol] = reinterpret_cast<void*>(&RenderStateSet);
    s[kHostRwRasterCreate.symbol] = reinterpret_cast<void*>(&RasterCreate);
    s[kHostRwRasterLock.symbol] = reinterpret_cast<void*>(&RasterLock);
    s[kHostRwRasterUnlock.symbol] = reinterpret_cast<void*>(&RasterUnlock);
    s[kHostRwRasterDestroy.symbol] = reinterpret_cast<void*>(&RasterDestroy);
    s[kHostRwTextureCreate.symbol] = reinterpret_cast<void*>(&TextureCreate);
    s[kHostRwTextureDestroy.symbol] = reinterpret_cast<void*>(&TextureDestroy);
    s[kHostRwTextureSetName.symbol] = reinterpret_cast<void*>(&TextureSetName);
    s[kHostFindGroundZFor3DCoord.symbol] = reinterpret_cast<void*>(&FindGroundZFor3DCoord);
    s[kHostFindGroundZForCoord.symbol] = reinterpret_cast<void*>(&FindGroundZForCoord);
    s["_ZN7CEntity11GetColModelEv"] = reinterpret_cast<void*>(&GetColModel);
    return s;
}

struct WebLoader : LoaderInterface {
    uintptr_t FindLibraryBase(const char*) override { return reinterpret_cast<uintptr_t>(g_image.get()); }
    uintptr_t FindSymbol(void*, const char* symbol) override {
        static const std::map<std::string, void*> symbols = HostSymbols();
        auto it = symbols.find(symbol ? symbol : "");
        return it == symbols.end() ? 0 : reinterpret_cast<uintptr_t>(it->second);
    }
    // Nothing of the game runs here, so nothing is hooked: the page calls what the hooks
    // would call.
    bool InstallHook(uintptr_t, void*, void** original) override { return Leave(original); }
    bool InstallPointerHook(uintptr_t, void*, void** original) override { return Leave(original); }
    void* FindLibraryHandle(const char*) override { return &g_libraryHandle; }
    bool InstallKind3Hook(uintptr_t, void*, void** original) override { return Leave(original); }
    bool InstallKind4Hook(uintptr_t, void*, void** original) override { return Leave(original); }
    static bool Leave(void** original) {
        if (original) *original = nullptr;
        return true;
    }
};

// The settings store in memory: every key at its default.
struct WebConfig : ConfigService {
    std::map<std::string, std::string> values;
    void* CreateStore() override { return this; }
    void LoadStore(void*, const char*) override {}
    void SaveStore(void*, const char*) override {}
    const char* GetStoreValue(void*, const char* section, const char* key) override {
        auto it = values.find(std::string(section) + "/" + key);
        return it == values.end() ? nullptr : it->second.c_str();
    }
    void SetStoreValue(void*, const char* section, const char* key, const char* value) override {
        values[std::string(section) + "/" + key] = value;
    }
};

WebLoader& Loader() {
    static WebLoader loader;
    return loader;
}
WebConfig& Store() {
    static WebConfig config;
    return config;
}

void* GetInterface(const char* name) {
    if (!strcmp(name, "AMLInterface")) return static_cast<LoaderInterface*>(&Loader());
    if (!strcmp(name, "AMLConfig")) return static_cast<ConfigService*>(&Store());
    return nullptr;  // no settings menu
}

int g_amlHandle;

}  // namespace

// The library finds its loader as on a device.
extern "C" void* dlopen(const char* name, int) {
    return name && !strcmp(name, "libAML.so") ? &g_amlHandle : nullptr;
}
extern "C" void* dlsym(void* handle, const char* symbol) {
    return handle == &g_amlHandle && !strcmp(symbol, "GetInterface") ? reinterpret_cast<void*>(&GetInterface) : nullptr;
}

namespace {

// ---------------------------------------------------------------------------------------
// Results for the page, as JSON
// ---------------------------------------------------------------------------------------
std::string g_result;
size_t g_checkFrom = 0;  // the first log line of the last check

const char* Result(const json& j) {
    g_result = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return g_result.c_str();
}

constexpr const char* kDeviceFile = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/korvex.glb";

// What the library made of the file, as inspect gathers it for its table and warnings.
inspect::LibraryLoad LibraryResult(size_t from, const std::string& ropeName) {
    inspect::LibraryLoad load;
    load.loaded = KorvexSystem::m_bModelLoaded;
    for (size_t i = from; i < g_log.size(); ++i) load.log.push_back(g_log[i].text);
    for (const GlbMesh& m : g_BumperMeshes) {
        inspect::LibraryMesh lm = inspect::LibraryMeshOf(m);
        if (m.texture && m.texture->raster) {
            const auto* r = reinterpret_cast<const WebRaster*>(m.texture->raster);
            lm.textured = true;
            lm.textureWidth = r->width, lm.textureHeight = r->height;
            lm.textureName.assign(m.texture->name, strnlen(m.texture->name, sizeof m.texture->name));
        }
        load.meshes.push_back(lm);
    }
    // The rope model: read after the device model, its error lines apart.
    load.rope = ropeName;
    for (size_t i = from; i < g_log.size(); ++i)
        if (g_log[i].priority >= 6 && g_log[i].text.find("rope") != std::string::npos)
            load.ropeFailures.push_back(g_log[i].text);
    load.ropeLoaded = g_bRopeLoaded;
    return load;
}

json Rows(const std::vector<inspect::PartRow>& rows) {
    json out = json::array();
    for (const inspect::PartRow& r : rows)
        out.push_back({{"node", r.node}, {"mesh", r.mesh}, {"kind", r.kind}, {"rule", r.rule},
                       {"vertices", r.vertices}, {"indices", r.indices}, {"colour", r.colour},
                       {"texture", r.texture}, {"leftOut", r.leftOut}});
    return out;
}

json Log(size_t from) {
    json lines = json::array();
    for (size_t i = from; i < g_log.size(); ++i)
        lines.push_back({{"error", g_log[i].priority >= 6}, {"text", g_log[i].text},
                         {"meaning", inspect::LineResultMeaning(g_log[i].text)}});
    return lines;
}

// The car the device is drawn on: the police car, the player in it, the device mounted.
void DrawDevice(float progress) {
    g_batches.clear();
    g_currentRaster = nullptr;
    ApplyDeployPose(progress);
    KorvexSystem::m_bBumperAttached = true;
    KorvexSystem::m_State = STOWED;
    KorvexSystem::m_pPoliceVeh = g_police.vehicle();
    KorvexSystem::m_pSuspectVeh = nullptr;
    KorvexSystem::RenderModel(g_police.vehicle());
}

// The drawn device's vertices (those its triangles use) in the model's frame: x right,
// y forward, z up, from the device's origin at the bumper; [] when nothing was drawn.
json DrawnExtent(float progress, float* across) {
    DrawDevice(progress);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (const Batch& b : g_batches) {
        if (!b.drawn) continue;
        for (uint16_t i : b.indices) {
            if (i >= b.vertices.size()) continue;
            const CVector& p = b.vertices[i].pos;
            const float v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
            any = true;
        }
    }
    if (!any) return json::array();
    *across = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    return json{lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]};
}

}  // namespace

extern "C" {

// Once: the loader's part of the game's start, the library's start-up.
EMSCRIPTEN_KEEPALIVE void korvex_start() {
    static bool started = false;
    if (started) return;
    started = true;
    Slot(CTimer::ValueProxy_m_snTimeInMilliseconds::kOffset, &g_timeMs);
    Slot(CTimer::ValueProxy_ms_fTimeStep::kOffset, &g_timeStep);
    Slot(CWorld::ValueProxy_PlayerInFocus::kOffset, &g_focus);
    Slot(CWorld::ValueProxy_Players::kOffset, g_playersArray);
    Slot(CPools::ValueProxy_ms_pVehiclePool::kOffset, &g_noPool);
    Slot(ValueProxy_Points::kOffset, g_touchArray);
    OnModLoad();
    // The police car at the origin with its wheels on the ground, the player in it.
    g_groundZ = g_carCol.bboxMin.z;
    g_police.Place(0, 0, 0);
    g_police.vehicle()->entity.modelIndex = 596;
    reinterpret_cast<CPed*>(g_ped)->pedFlags = kPedInVehicle;
    reinterpret_cast<CPed*>(g_ped)->vehicle = g_police.vehicle();
    reinterpret_cast<CPlayerInfo*>(g_players)->ped = reinterpret_cast<CPed*>(g_ped);
    g_suspect.Place(0.3f, 0, 0);
    g_suspect.vehicle()->entity.modelIndex = 445;
}

// A fresh look at the files on storage, as at game start. Returns the load's log lines,
// whether the model loaded, inspect's parts table and warnings, and the drawn extent.
// `ropeName` names the rope model in the warnings.
EMSCRIPTEN_KEEPALIVE const char* korvex_check(const char* ropeName) {
    korvex_start();
    KorvexSystem::UnloadKorvexModel();
    g_BumperSearch = ModelSearch{};
    g_RopeSearch = ModelSearch{};
    KorvexSystem::ForgetModelOutcomes();
    KorvexSystem::m_State = STOWED;
    KorvexSystem::m_pSuspectVeh = nullptr;
    g_timeMs += 10000;
    g_checkFrom = g_log.size();
    KorvexSystem::LoadKorvexModel();
    inspect::LibraryLoad load = LibraryResult(g_checkFrom, ropeName ? ropeName : "");
    inspect::GltfFile file;
    std::string fileError;
    const bool fileRead = inspect::ReadGltfFile(kDeviceFile, &file, &fileError);
    json j;
    j["loaded"] = load.loaded;
    j["log"] = Log(g_checkFrom);
    j["parts"] = Rows(inspect::PartRows(fileRead ? file : inspect::GltfFile(), load));
    if (load.loaded) {
        float across[2] = {-1.0f, -1.0f};
        const json stowed = DrawnExtent(0.0f, &across[0]), lowered = DrawnExtent(1.0f, &across[1]);
        j["extent"] = {{"stowed", stowed}, {"lowered", lowered}};
        if (!stowed.empty()) load.across = std::max(across[0], across[1]);
        ApplyDeployPose(0.0f);
    }
    json warnings = json::array();
    for (const inspect::Warning& w : inspect::ModelWarnings(file, fileRead ? "" : fileError, load))
        warnings.push_back({{"node", w.node}, {"text", w.text}});
    j["warnings"] = warnings;
    return Result(j);
}

// What the game draws: the device on the police car at `progress` (the library's pose),
// and with `rope` the second car snared `ropeLength` metres ahead of the bumper's
// contact point. Each batch names its vertices (36-byte records), indices, matrix and
// raster in the module's memory.
EMSCRIPTEN_KEEPALIVE const char* korvex_draw(float progress, int rope, float ropeLength) {
    g_batches.clear();
    json j;
    j["loaded"] = KorvexSystem::m_bModelLoaded;
    if (KorvexSystem::m_bModelLoaded) {
        DrawDevice(progress);
        if (rope) {
            // The second car's snared rear wheel `ropeLength` ahead of the contact point.
            const CVector bumper = KorvexSystem::GetBumperWorldPos(g_police.vehicle());
            g_suspect.Place(0.3f, 0, 0);
            const CVector wheel = KorvexSystem::GetSuspectWheelWorldPos(g_suspect.vehicle(), 1);
            g_suspect.Place(0.3f, bumper.y + ropeLength - wheel.y, 0);
            KorvexSystem::m_pSuspectVeh = g_suspect.vehicle();
            KorvexSystem::m_nSnaredWheel = 1;
            KorvexSystem::m_State = SNARED;
            KorvexSystem::RenderTether();
            KorvexSystem::m_State = STOWED;
            KorvexSystem::m_pSuspectVeh = nullptr;
        }
    }
    json batches = json::array();
    for (const Batch& b : g_batches) {
        if (!b.drawn) continue;
        const RwMatrixTag& m = b.matrix;
        // Column-major, for the view: world = right*x + up*y + at*z + pos.
        json matrix = {m.right.x, m.right.y, m.right.z, 0, m.up.x, m.up.y, m.up.z, 0,
                       m.at.x,    m.at.y,    m.at.z,    0, m.pos.x, m.pos.y, m.pos.z, 1};
        json r;
        if (b.raster) {
            const auto* w = reinterpret_cast<const WebRaster*>(b.raster);
            r = {{"id", reinterpret_cast<uintptr_t>(b.raster)}, {"width", w->width}, {"height", w->height},
                 {"pixels", reinterpret_cast<uintptr_t>(w->pixels.data())}};
        }
        batches.push_back({{"vertices", reinterpret_cast<uintptr_t>(b.vertices.data())},
                           {"vertexCount", b.vertices.size()},
                           {"indices", reinterpret_cast<uintptr_t>(b.indices.data())},
                           {"indexCount", b.indices.size()},
                           {"textured", (b.flags & 1) != 0 && b.raster != nullptr},
                           {"matrix", matrix},
                           {"raster", r}});
    }
    j["batches"] = batches;
    const CColModel& c = g_carCol;
    auto car = [&](Car& k) {
        const CVector p = k.matrix.pos;
        return json{p.x + c.bboxMin.x, p.y + c.bboxMin.y, p.z + c.bboxMin.z,
                    p.x + c.bboxMax.x, p.y + c.bboxMax.y, p.z + c.bboxMax.z};
    };
    j["cars"] = json::array({car(g_police)});
    if (rope) j["cars"].push_back(car(g_suspect));
    return Result(j);
}

}  // extern "C"
