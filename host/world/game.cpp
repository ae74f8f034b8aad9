// The game world in real memory, laid out as the game lays it out, and the host
// functions the mod calls. Everything the mod hands the host is recorded for tests.
//
//   Reset() -> world emptied -> InstallFunctions() -> symbols, hook points, image slots
//   Frame() -> time -> vehicles move -> CGame::Process -> CVehicle::Render each
//           -> RenderEffects -> drawHud slot
#include <sys/mman.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "world/host.h"

namespace host {

namespace {

Game* G() { return &Game::Get(); }

// ---------------------------------------------------------------------------------------
// The game's own functions the mod hooks: they only count that the game's work ran.
// ---------------------------------------------------------------------------------------
// Found without making a key, so a frame of the game allocates nothing after the first.
void Ran(const char* fn) {
    auto& calls = G()->originalCalls;
    auto it = calls.find(fn);
    if (it != calls.end())
        ++it->second;
    else
        calls.emplace(fn, 1);
}
void GameProcessOriginal() { Ran("CGame::Process"); }
void RenderEffectsOriginal() { Ran("RenderEffects"); }
void VehicleRenderOriginal(Vehicle*) { Ran("CVehicle::Render"); }
void InitGameOriginal() { Ran("initGame"); }
void ReInitGameOriginal() { Ran("reInitGame"); }
void RestartGameOriginal() { Ran("restartGame"); }
void DrawHudOriginal() { Ran("drawHud"); }

// Where the game calls the directly hooked functions through.
void* g_processCurrent = nullptr;
void* g_effectsCurrent = nullptr;
void* g_vehicleRenderCurrent = nullptr;

// ---------------------------------------------------------------------------------------
// Host functions
// ---------------------------------------------------------------------------------------
void* Im3DTransform(ImVertex* vertices, uint32_t count, RwMatrix* ltm, uint32_t flags) {
    Game& g = *G();
    static char accepted;
    if (!g.recordDraws) return g.faults.transform ? nullptr : &accepted;
    Im3DBatch batch;
    if (vertices && count) batch.vertices.assign(vertices, vertices + count);
    if (ltm) batch.matrix = *ltm;
    batch.flags = flags;
    batch.accepted = !g.faults.transform;
    batch.raster = g.currentRaster;
    g.batches.push_back(std::move(batch));
    g.rwCalls.push_back({RwCallKind::Transform, 0, 0, g.batches.size() - 1});
    return g.batches.back().accepted ? &accepted : nullptr;
}

int Im3DRenderIndexedPrimitive(int primType, uint16_t* indices, int32_t count) {
    Game& g = *G();
    if (!g.recordDraws) return 1;
    if (g.batches.empty()) g.batches.emplace_back();
    Im3DBatch& batch = g.batches.back();
    batch.rendered = true;
    batch.primType = primType;
    if (indices && count > 0) batch.indices.assign(indices, indices + count);
    for (uint16_t i : batch.indices)
        if (i >= batch.vertices.size()) g.indexOutOfRange++;
    g.rwCalls.push_back({RwCallKind::RenderIndexed, 0, 0, g.batches.size() - 1});
    return 1;
}

int Im3DEnd() {
    Game& g = *G();
    if (!g.recordDraws) return 1;
    if (!g.batches.empty()) g.batches.back().ended = true;
    g.rwCalls.push_back({RwCallKind::End, 0, 0, g.batches.empty() ? 0 : g.batches.size() - 1});
    return 1;
}

int RenderStateSet(int state, void* value) {
    Game& g = *G();
    if (state == 1) g.currentRaster = value;
    if (!g.recordDraws) return 1;
    g.rwCalls.push_back({RwCallKind::RenderState, state, reinterpret_cast<uintptr_t>(value), 0});
    return 1;
}

// A raster the host would refuse: more pixels than any texture the game makes.
constexpr int64_t kMaxRasterPixels = 16 * 1024 * 1024;

void* RasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags) {
    Game& g = *G();
    g.rasterCreates++;
    if (g.faults.rasterCreate || width <= 0 || height <= 0 ||
        int64_t(width) * height > kMaxRasterPixels)
        return nullptr;
    void* token = new char[1];
    RasterInfo& info = g.rasters[token];
    info.width = width;
    info.height = height;
    info.depth = depth;
    info.flags = flags;
    info.pixels.assign(size_t(width) * height * 4, 0xCD);  // a new raster's content is garbage
    return token;
}

uint8_t* RasterLock(void* raster, uint8_t level, int32_t lockMode) {
    Game& g = *G();
    RasterInfo* info = g.Raster(raster);
    if (!info || g.faults.rasterLock || level != 0 || !(lockMode & 1)) return nullptr;
    info->locked = true;
    return info->pixels.data();
}

void* RasterUnlock(void* raster) {
    if (RasterInfo* info = G()->Raster(raster)) info->locked = false;
    return raster;
}

int RasterDestroy(void* raster) {
    Game& g = *G();
    auto it = g.rasters.find(raster);
    if (it == g.rasters.end()) {
        g.badDestroys++;
        return 0;
    }
    g.rasters.erase(it);
    delete[] static_cast<char*>(raster);
    return 1;
}

Texture* TextureCreate(void* raster) {
    Game& g = *G();
    if (g.faults.textureCreate || !raster) return nullptr;
    Texture* t = new Texture();
    memset(t, 0, sizeof *t);
    t->raster = raster;
    g.textures.push_back(t);
    return t;
}

int TextureDestroy(Texture* texture) {
    Game& g = *G();
    for (size_t i = 0; i < g.textures.size(); i++) {
        if (g.textures[i] != texture) continue;
        g.textures.erase(g.textures.begin() + i);
        if (texture->raster) RasterDestroy(texture->raster);  // a texture owns its raster
        delete texture;
        return 1;
    }
    g.badDestroys++;
    return 0;
}

Texture* TextureSetName(Texture* texture, const char* name) {
    if (!texture) return nullptr;
    memset(texture->name, 0, sizeof texture->name);
    if (name) strncpy(texture->name, name, sizeof texture->name - 1);
    return texture;
}

float FindGroundZFor3DCoord(float x, float y, float z, bool* found, void** entity) {
    Game& g = *G();
    g.groundProbes++;
    float ground = 0;
    bool hit = g.GroundAt(x, y, z, &ground);
    if (found) *found = hit;
    if (entity) *entity = nullptr;
    return hit ? ground : 0.0f;
}

float FindGroundZForCoord(float x, float y) {
    float ground = 0;
    return G()->GroundAt(x, y, 1000.0f, &ground) ? ground : 0.0f;
}

void RenderLineWithClipping(float, float, float, float, float, float, uint32_t, uint32_t) {}

ColModel* GetColModel(void* entity) {
    Game& g = *G();
    int slot = g.SlotOf(static_cast<Vehicle*>(entity));
    if (slot < 0) return nullptr;
    VehicleExtra& extra = g.Extra(static_cast<Vehicle*>(entity));
    return extra.hasColModel ? &extra.col : nullptr;
}

void ApplyMoveForce(void* self, Vec3 force) {
    Game& g = *G();
    Vehicle* v = static_cast<Vehicle*>(self);
    if (g.recordDraws) g.forces.push_back({v, force});
    if (g.SlotOf(v) < 0) return;
    float mass = g.Extra(v).mass;
    v->moveSpeed.x += force.x / mass;
    v->moveSpeed.y += force.y / mass;
    v->moveSpeed.z += force.z / mass;
}

void DrawSprite(Sprite2d* self, float x, float y, float w, float h, const Rgba& colour) {
    G()->sprites.push_back({self ? self->texture : nullptr, x, y, w, h, colour});
}
// The game's destructor releases the sprite's texture, as CSprite2d::Delete does.
void SpriteDtor(Sprite2d* self) {
    G()->spriteDtors++;
    if (self && self->texture) {
        TextureDestroy(self->texture);
        self->texture = nullptr;
    }
}

uint32_t ScreenGetWidth() { return G()->ScreenW(); }
uint32_t ScreenGetHeight() { return G()->ScreenH(); }

void BurstTyre(Vehicle* self, uint8_t wheel, bool flag) {
    uint8_t status = wheel < 4 ? self->wheelStatus[wheel] : 0;
    G()->bursts.push_back({self, wheel, flag, status});
}

// Any other virtual call on a vehicle is a fault of the caller.
void UnexpectedVirtual(Vehicle*) { G()->unexpectedVirtualCalls++; }

void* g_vehicleVtable[64];

template <typename F>
uintptr_t Addr(F f) {
    return reinterpret_cast<uintptr_t>(f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// World
// ---------------------------------------------------------------------------------------
Game& Game::Get() {
    static Game game;
    return game;
}

void Game::Reset() {
    if (!image_) {
        imageBytes_ = kGameImageSize;
        void* p = mmap(nullptr, imageBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED) {
            perror("host: game image");
            abort();
        }
        image_ = static_cast<uint8_t*>(p);
        base_ = reinterpret_cast<uintptr_t>(p);
    }
    memset(image_, 0, imageBytes_);
    poolBytes_.assign(size_t(kPoolSlots) * kVehicleSlotBytes, 0);
    memset(poolFlags_, 0x80, sizeof poolFlags_);
    pool_ = {poolBytes_.data(), poolFlags_, kPoolSlots};
    poolPtr_ = &pool_;
    for (VehicleExtra& e : extras_) e = VehicleExtra{};
    memset(players_, 0, sizeof players_);
    memset(&playerPed_, 0, sizeof playerPed_);
    pedMatrix_ = Matrix{};
    pedMatrix_.right = {1, 0, 0};
    pedMatrix_.forward = {0, 1, 0};
    pedMatrix_.up = {0, 0, 1};
    playerPed_.matrix = &pedMatrix_;
    players_[0].ped = &playerPed_;
    playerInFocus_ = 0;
    timeMs_ = 0;
    timeStep_ = 50.0f / 30.0f;
    frameMs_ = 33;
    screenW_ = 640;
    screenH_ = 448;
    memset(touches_, 0, sizeof touches_);
    ground_ = nullptr;
    for (int i = 0; i < 64; i++) g_vehicleVtable[i] = reinterpret_cast<void*>(&UnexpectedVirtual);
    g_vehicleVtable[kTyreBurstSlot] = reinterpret_cast<void*>(&BurstTyre);
    bursts.clear();
    forces.clear();
    ClearDrawRecords();
    faults = RwFaults{};
    recordDraws = true;
    ReleaseRenderWare();
    badDestroys = 0;
    rasterCreates = 0;
    unexpectedVirtualCalls = 0;
    originalCalls.clear();
    InstallFunctions();
}

void Game::ReleaseRenderWare() {
    for (auto& r : rasters) delete[] static_cast<char*>(r.first);
    rasters.clear();
    for (Texture* t : textures) delete t;
    textures.clear();
}

void Game::ClearDrawRecords() {
    batches.clear();
    rwCalls.clear();
    sprites.clear();
    spriteDtors = 0;
    indexOutOfRange = 0;
    groundProbes = 0;
    currentRaster = nullptr;
}

void Game::InstallFunctions() {
    aml_host::Reset();
    aml_host::SetGameImage(base_, imageBytes_);

    const struct {
        const char* symbol;
        uintptr_t address;
    } functions[] = {
        {"_Z28RwIm3DRenderIndexedPrimitive15RwPrimitiveTypePti", Addr(&Im3DRenderIndexedPrimitive)},
        {"_Z15RwIm3DTransformP18RxObjSpace3DVertexjP11RwMatrixTagj", Addr(&Im3DTransform)},
        {"_Z9RwIm3DEndv", Addr(&Im3DEnd)},
        {"_Z16RwRenderStateSet13RwRenderStatePv", Addr(&RenderStateSet)},
        {"_Z14RwRasterCreateiiii", Addr(&RasterCreate)},
        {"_Z12RwRasterLockP8RwRasterhi", Addr(&RasterLock)},
        {"_Z14RwRasterUnlockP8RwRaster", Addr(&RasterUnlock)},
        {"_Z15RwRasterDestroyP8RwRaster", Addr(&RasterDestroy)},
        {"_Z15RwTextureCreateP8RwRaster", Addr(&TextureCreate)},
        {"_Z16RwTextureDestroyP9RwTexture", Addr(&TextureDestroy)},
        {"_Z16RwTextureSetNameP9RwTexturePKc", Addr(&TextureSetName)},
        {"_ZN6CWorld21FindGroundZFor3DCoordEfffPbPP7CEntity", Addr(&FindGroundZFor3DCoord)},
        {"_ZN6CWorld19FindGroundZForCoordEff", Addr(&FindGroundZForCoord)},
        {"_ZN6CLines22RenderLineWithClippingEffffffjj", Addr(&RenderLineWithClipping)},
        {"_ZN7CEntity11GetColModelEv", Addr(&GetColModel)},
        {"_ZN9CPhysical14ApplyMoveForceE7CVector", Addr(&ApplyMoveForce)},
        {"_ZN9CSprite2d4DrawEffffRK5CRGBA", Addr(&DrawSprite)},
        {"_ZN9CSprite2dD2Ev", Addr(&SpriteDtor)},
        {"_Z17OS_ScreenGetWidthv", Addr(&ScreenGetWidth)},
        {"_Z18OS_ScreenGetHeightv", Addr(&ScreenGetHeight)},
        {"_ZN5CGame7ProcessEv", Addr(&GameProcessOriginal)},
        {"_Z13RenderEffectsv", Addr(&RenderEffectsOriginal)},
        {"_ZN8CVehicle6RenderEv", Addr(&VehicleRenderOriginal)},
    };
    for (const auto& f : functions) aml_host::AddSymbol(f.symbol, f.address);

    // Directly hookable functions, by symbol address and by their fixed Thumb offsets.
    g_processCurrent = reinterpret_cast<void*>(&GameProcessOriginal);
    g_effectsCurrent = reinterpret_cast<void*>(&RenderEffectsOriginal);
    g_vehicleRenderCurrent = reinterpret_cast<void*>(&VehicleRenderOriginal);
    aml_host::AddHookPoint(Addr(&GameProcessOriginal), &g_processCurrent);
    aml_host::AddHookPoint(Addr(&RenderEffectsOriginal), &g_effectsCurrent);
    aml_host::AddHookPoint((base_ | 1) + kFallbackRenderEffects, &g_effectsCurrent);
    aml_host::AddHookPoint(Addr(&VehicleRenderOriginal), &g_vehicleRenderCurrent);
    aml_host::AddHookPoint((base_ | 1) + kFallbackVehicleRender, &g_vehicleRenderCurrent);

    PublishSlots();
}

void Game::PublishSlots() {
    auto slot = [this](uint32_t offset, const void* value) {
        memcpy(image_ + offset, &value, sizeof value);
    };
    slot(kSlotPlayerInFocus, &playerInFocus_);
    slot(kSlotPlayers, players_);
    slot(kSlotVehiclePool, &poolPtr_);
    slot(kSlotTimeMs, &timeMs_);
    slot(kSlotTimeStep, &timeStep_);
    slot(kSlotTouchPoints, touches_);
    slot(kSlotInitGame, reinterpret_cast<void*>(&InitGameOriginal));
    slot(kSlotReInitGame, reinterpret_cast<void*>(&ReInitGameOriginal));
    slot(kSlotRestartGame, reinterpret_cast<void*>(&RestartGameOriginal));
    slot(kSlotDrawHud, reinterpret_cast<void*>(&DrawHudOriginal));
}

// ---- vehicles ---------------------------------------------------------------------------
Vehicle* Game::AddVehicle(const VehicleSpec& spec) {
    for (int i = 0; i < kPoolSlots; i++)
        if (poolFlags_[i] < 0) return AddVehicleAt(i, spec);
    return nullptr;
}

Vehicle* Game::AddVehicleAt(int slot, const VehicleSpec& spec) {
    if (slot < 0 || slot >= kPoolSlots) return nullptr;
    Vehicle* v = reinterpret_cast<Vehicle*>(poolBytes_.data() + size_t(slot) * kVehicleSlotBytes);
    memset(v, 0, sizeof *v);
    poolFlags_[slot] = 1;
    VehicleExtra& extra = extras_[slot];
    extra = VehicleExtra{};
    extra.col = spec.col;
    extra.hasColModel = spec.hasColModel;
    extra.mass = spec.mass;
    v->vtable = g_vehicleVtable;
    v->matrix = spec.hasMatrix ? &extra.matrix : nullptr;
    v->modelIndex = spec.model;
    v->kind = spec.kind;
    v->policeFlags = spec.policeFlag ? 1 : 0;
    v->health = spec.health;
    v->moveSpeed = spec.speed;
    SetHeading(v, spec.heading);
    SetPosition(v, spec.pos);
    return v;
}

void Game::RemoveVehicle(Vehicle* v) {
    int slot = SlotOf(v);
    if (slot < 0) return;
    poolFlags_[slot] = static_cast<int8_t>(0x80);
    memset(v, kFreedByte, sizeof *v);
}

bool Game::FreedSlotTouched(int slot) const {
    const uint8_t* bytes = poolBytes_.data() + size_t(slot) * kVehicleSlotBytes;
    for (size_t i = 0; i < kVehicleSlotBytes; i++)
        if (bytes[i] != kFreedByte) return true;
    return false;
}

Vehicle* Game::VehicleInSlot(int slot) {
    if (slot < 0 || slot >= kPoolSlots || poolFlags_[slot] < 0) return nullptr;
    return reinterpret_cast<Vehicle*>(poolBytes_.data() + size_t(slot) * kVehicleSlotBytes);
}

int Game::SlotOf(const Vehicle* v) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
    const uint8_t* first = poolBytes_.data();
    if (p < first || p >= first + poolBytes_.size()) return -1;
    size_t offset = size_t(p - first);
    if (offset % kVehicleSlotBytes) return -1;
    return int(offset / kVehicleSlotBytes);
}

VehicleExtra& Game::Extra(const Vehicle* v) {
    int slot = SlotOf(v);
    return extras_[slot < 0 ? 0 : slot];
}

void Game::SetHeading(Vehicle* v, float heading) {
    Matrix& m = Extra(v).matrix;
    float s = std::sin(heading), c = std::cos(heading);
    m.right = {c, s, 0};
    m.forward = {-s, c, 0};
    m.up = {0, 0, 1};
}

void Game::SetPosition(Vehicle* v, Vec3 pos) {
    v->placementPos = pos;
    Extra(v).matrix.pos = pos;
}

Vec3 Game::Position(const Vehicle* v) const { return v->matrix ? v->matrix->pos : v->placementPos; }

Vec3 Game::Forward(const Vehicle* v) const {
    return v->matrix ? v->matrix->forward : Vec3{0, 1, 0};
}

void Game::SetPoolMissing(bool missing) { poolPtr_ = missing ? nullptr : &pool_; }

// ---- the player -------------------------------------------------------------------------
Ped* Game::PlayerPed() { return players_[playerInFocus_ & 1].ped; }

void Game::SetPlayerPresent(bool present) { players_[0].ped = present ? &playerPed_ : nullptr; }

void Game::SeatPlayer(Vehicle* v) {
    playerPed_.pedFlags |= 0x100;
    playerPed_.vehicle = v;
    if (v) {
        pedMatrix_.pos = Position(v);
        playerPed_.placementPos = pedMatrix_.pos;
    }
}

void Game::PlayerOnFoot(Vec3 pos) {
    playerPed_.pedFlags &= ~0x100u;
    playerPed_.vehicle = nullptr;
    pedMatrix_.pos = pos;
    playerPed_.placementPos = pos;
}

void Game::SetPlayerInFocus(uint8_t index) { playerInFocus_ = index; }

// ---- touches and ground -----------------------------------------------------------------
void Game::Touch(int i, int x, int y, uint32_t state) {
    if (i < 0 || i >= 10) return;
    touches_[i].x = x;
    touches_[i].y = y;
    touches_[i].state = state;
}

void Game::Lift(int i) {
    if (i >= 0 && i < 10) touches_[i].state = 0;
}

void Game::SetGroundNone() { ground_ = nullptr; }
void Game::SetGroundFlat(float z) {
    ground_ = [z](float, float, float, float* g) {
        *g = z;
        return true;
    };
}
void Game::SetGround(GroundFn fn) { ground_ = std::move(fn); }

bool Game::GroundAt(float x, float y, float z, float* g) { return ground_ && ground_(x, y, z, g); }

RasterInfo* Game::Raster(void* raster) {
    auto it = rasters.find(raster);
    return it == rasters.end() ? nullptr : &it->second;
}

// ---- the game loop ----------------------------------------------------------------------
void Game::Frame() {
    timeMs_ += frameMs_;
    for (int i = 0; i < kPoolSlots; i++) {
        Vehicle* v = VehicleInSlot(i);
        if (!v) continue;
        Vec3 p = Position(v);
        p.x += v->moveSpeed.x * timeStep_;
        p.y += v->moveSpeed.y * timeStep_;
        p.z += v->moveSpeed.z * timeStep_;
        SetPosition(v, p);
        if (playerPed_.vehicle == v && (playerPed_.pedFlags & 0x100)) {
            pedMatrix_.pos = p;
            playerPed_.placementPos = p;
        }
    }
    GameProcess();
    for (int i = 0; i < kPoolSlots; i++)
        if (Vehicle* v = VehicleInSlot(i)) RenderVehicle(v);
    RenderEffects();
    DrawHud();
}

void Game::GameProcess() { reinterpret_cast<void (*)()>(g_processCurrent)(); }
void Game::RenderVehicle(Vehicle* v) {
    reinterpret_cast<void (*)(Vehicle*)>(g_vehicleRenderCurrent)(v);
}
void Game::RenderEffects() { reinterpret_cast<void (*)()>(g_effectsCurrent)(); }

void Game::CallSlot(uint32_t offset) {
    void* fn;
    memcpy(&fn, image_ + offset, sizeof fn);
    reinterpret_cast<void (*)()>(fn)();
}
void Game::DrawHud() { CallSlot(kSlotDrawHud); }
void Game::InitGame() { CallSlot(kSlotInitGame); }
void Game::ReInitGame() { CallSlot(kSlotReInitGame); }
void Game::RestartGame() { CallSlot(kSlotRestartGame); }

}  // namespace host
