// The game world in real memory, laid out as the game lays it out, and the game loop
// that drives the mod. The functions the mod calls are in world/host_functions.cpp.
//
//   Reset() -> world emptied -> InstallFunctions() -> RegisterHostFunctions, the hooked
//              functions' symbols and hook points, image slots
//   Frame() -> time -> vehicles move -> CGame::Process -> CVehicle::Render each
//           -> RenderEffects -> drawHud slot
#include <sys/mman.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "world/host.h"
#include "world/host_functions.h"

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
// Takes a vehicle because RenderVehicle casts the current pointer to a function with that
// signature; the argument goes unused.
void VehicleRenderOriginal(Vehicle*) { Ran("CVehicle::Render"); }
void InitGameOriginal() { Ran("initGame"); }
void ReInitGameOriginal() { Ran("reInitGame"); }
void RestartGameOriginal() { Ran("restartGame"); }
void DrawHudOriginal() { Ran("drawHud"); }

// Where the game calls the directly hooked functions through.
void* g_processCurrent = nullptr;
// RenderEffects and RenderVehicle read these pointers afresh on each call, and InstallFunctions
// hands their addresses to the hook layer, so a function stored here is what the next frame runs.
void* g_effectsCurrent = nullptr;
void* g_vehicleRenderCurrent = nullptr;

// Hook points and symbols are registered as integers, so function pointers go through this cast.
template <typename F>
uintptr_t Addr(F f) {
    return reinterpret_cast<uintptr_t>(f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// World
// ---------------------------------------------------------------------------------------
Game& Game::Get() {
    // Built on the first call and shared from then on. It has no usable image or pool until Reset
    // has run.
    static Game game;
    return game;
}

// Puts every test back at the same starting state. The order matters: the image is mapped and
// zeroed before InstallFunctions writes slots into it, and the pool storage is sized before its
// address is taken.
void Game::Reset() {
    // The image is mapped once and kept across resets, so base_ and addresses derived from it stay
    // the same for the whole process.
    if (!image_) {
        imageBytes_ = kGameImageSize;
        void* p = mmap(nullptr, imageBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        // mmap reports failure as MAP_FAILED, which is not null, so a null test would miss it.
        if (p == MAP_FAILED) {
            perror("host: game image");
            abort();
        }
        image_ = static_cast<uint8_t*>(p);
        base_ = reinterpret_cast<uintptr_t>(p);
    }
    memset(image_, 0, imageBytes_);
    poolBytes_.assign(size_t(kPoolSlots) * kVehicleSlotBytes, 0);
    // 0x80 read as a signed byte is negative, which is how the pool code recognises a free slot;
    // the use count in the low bits starts at 0.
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
    // Set after the memset of the ped above, which would otherwise wipe the pointer.
    playerPed_.matrix = &pedMatrix_;
    players_[0].ped = &playerPed_;
    playerInFocus_ = 0;
    timeMs_ = 0;
    // About 1.667, matching the 33 ms frame at 30 frames a second: a vehicle with speed 0.3 moves
    // 0.5 units in one Frame.
    timeStep_ = 50.0f / 30.0f;
    frameMs_ = 33;
    screenW_ = 640;
    screenH_ = 448;
    memset(touches_, 0, sizeof touches_);
    ground_ = nullptr;
    ResetVehicleVtable();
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
    // Runs last because it writes the slots into the image, which the memset above has cleared.
    InstallFunctions();
}

// The map's keys are the raster allocations themselves, so each key is freed as the char array it
// was allocated as before the map is emptied. Raster pointers held from before are dangling
// afterwards.
void Game::ReleaseRenderWare() {
    for (auto& r : rasters) delete[] static_cast<char*>(r.first);
    rasters.clear();
    for (Texture* t : textures) delete t;
    textures.clear();
}

// Drops what was drawn but keeps rasters and textures alive, as well as bursts and forces, so it
// can be called between frames without reloading anything.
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
    RegisterHostFunctions();

    // The game's own functions the mod hooks.
    aml_host::AddSymbol("_ZN5CGame7ProcessEv", Addr(&GameProcessOriginal));
    aml_host::AddSymbol("_Z13RenderEffectsv", Addr(&RenderEffectsOriginal));
    aml_host::AddSymbol("_ZN8CVehicle6RenderEv", Addr(&VehicleRenderOriginal));

    // Directly hookable functions, by symbol address and by their fixed Thumb offsets.
    g_processCurrent = reinterpret_cast<void*>(&GameProcessOriginal);
    g_effectsCurrent = reinterpret_cast<void*>(&RenderEffectsOriginal);
    g_vehicleRenderCurrent = reinterpret_cast<void*>(&VehicleRenderOriginal);
    aml_host::AddHookPoint(Addr(&GameProcessOriginal), &g_processCurrent);
    aml_host::AddHookPoint(Addr(&RenderEffectsOriginal), &g_effectsCurrent);
    // The low bit marks a Thumb address. The image is page aligned, so base_ | 1 is base_ + 1.
    // This entry shares its variable with the symbol's entry above, so a hook placed by either
    // address changes the same call.
    aml_host::AddHookPoint((base_ | 1) + kFallbackRenderEffects, &g_effectsCurrent);
    aml_host::AddHookPoint(Addr(&VehicleRenderOriginal), &g_vehicleRenderCurrent);
    aml_host::AddHookPoint((base_ | 1) + kFallbackVehicleRender, &g_vehicleRenderCurrent);

    PublishSlots();
}

// Each slot receives a pointer, not the data behind it. Later changes to the fields are therefore
// seen through the image without publishing again; memcpy keeps the write valid at any offset.
void Game::PublishSlots() {
    auto slot = [this](uint32_t offset, const void* value) {
        memcpy(image_ + offset, &value, sizeof value);
    };
    slot(kSlotPlayerInFocus, &playerInFocus_);
    slot(kSlotPlayers, players_);
    // The address of poolPtr_, not of the pool, so SetPoolMissing can make the pool vanish for
    // readers of the slot by changing that one pointer.
    slot(kSlotVehiclePool, &poolPtr_);
    slot(kSlotTimeMs, &timeMs_);
    slot(kSlotTimeStep, &timeStep_);
    slot(kSlotTouchPoints, touches_);
    // From here on the slots hold function addresses themselves. CallSlot reads them back at each
    // call, so overwriting a slot redirects the call.
    slot(kSlotInitGame, reinterpret_cast<void*>(&InitGameOriginal));
    slot(kSlotReInitGame, reinterpret_cast<void*>(&ReInitGameOriginal));
    slot(kSlotRestartGame, reinterpret_cast<void*>(&RestartGameOriginal));
    slot(kSlotDrawHud, reinterpret_cast<void*>(&DrawHudOriginal));
}

// ---- vehicles ---------------------------------------------------------------------------
Vehicle* Game::AddVehicle(const VehicleSpec& spec) {
    // Takes the lowest free slot; null when the pool is full.
    for (int i = 0; i < kPoolSlots; i++)
        if (poolFlags_[i] < 0) return AddVehicleAt(i, spec);
    return nullptr;
}

// A slot already in use is overwritten, and its use count still goes up.
Vehicle* Game::AddVehicleAt(int slot, const VehicleSpec& spec) {
    if (slot < 0 || slot >= kPoolSlots) return nullptr;
    Vehicle* v = reinterpret_cast<Vehicle*>(poolBytes_.data() + size_t(slot) * kVehicleSlotBytes);
    memset(v, 0, sizeof *v);
    // As the game's pool: the top bit marks a free slot, the low seven bits count the
    // slot's uses (modulo 128), so a slot taken again reads differently.
    poolFlags_[slot] = static_cast<int8_t>((poolFlags_[slot] + 1) & 0x7F);
    VehicleExtra& extra = extras_[slot];
    extra = VehicleExtra{};
    extra.col = spec.col;
    extra.hasColModel = spec.hasColModel;
    extra.mass = spec.mass;
    v->vtable = VehicleVtable();
    // Without a matrix the heading and position below still go into the extra's matrix, but
    // Position then reads placementPos and Forward answers +y.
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

// Pointers that are not the start of a pool slot are ignored. The use count survives in the flag's
// low bits for the next AddVehicleAt.
void Game::RemoveVehicle(Vehicle* v) {
    int slot = SlotOf(v);
    if (slot < 0) return;
    poolFlags_[slot] = static_cast<int8_t>(poolFlags_[slot] | 0x80);
    // The fill pattern is what FreedSlotTouched later compares against to notice writes through a
    // stale pointer.
    memset(v, kFreedByte, sizeof *v);
}

// Meaningful only for a slot that RemoveVehicle has filled and nobody has taken since.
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

// Gives -1 for a pointer outside the pool, null included, and for one into the middle of a slot.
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

// A turn about the z axis, in radians: heading 0 faces +y, and pi/2 gives forward (-1, 0, 0) and
// right (0, 1, 0), anticlockwise seen from above. The matrix position is left alone.
void Game::SetHeading(Vehicle* v, float heading) {
    Matrix& m = Extra(v).matrix;
    float s = std::sin(heading), c = std::cos(heading);
    m.right = {c, s, 0};
    m.forward = {-s, c, 0};
    m.up = {0, 0, 1};
}

// Writes both copies so that Position agrees whether or not the vehicle has a matrix.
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

// Affects the first player only. Reset leaves the second entry without a ped, so PlayerPed is null
// while focus is on it.
void Game::SetPlayerPresent(bool present) { players_[0].ped = present ? &playerPed_ : nullptr; }

// Sets the in-vehicle bit 0x100 even for a null vehicle, which gives a seated ped with no vehicle
// and leaves its position unchanged.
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

// The coordinates stay as they were; only the state goes to 0.
void Game::Lift(int i) {
    if (i >= 0 && i < 10) touches_[i].state = 0;
}

void Game::SetGroundNone() { ground_ = nullptr; }
void Game::SetGroundFlat(float z) {
    // Captures z by value, since the function outlives this call.
    ground_ = [z](float, float, float, float* g) {
        *g = z;
        return true;
    };
}
void Game::SetGround(GroundFn fn) { ground_ = std::move(fn); }

// With no ground function set the answer is false and *g is not written.
bool Game::GroundAt(float x, float y, float z, float* g) { return ground_ && ground_(x, y, z, g); }

RasterInfo* Game::Raster(void* raster) {
    auto it = rasters.find(raster);
    return it == rasters.end() ? nullptr : &it->second;
}

// ---- the game loop ----------------------------------------------------------------------
void Game::Frame() {
    // Time advances before anything else, so hooks running in this frame see the new time.
    timeMs_ += frameMs_;
    for (int i = 0; i < kPoolSlots; i++) {
        Vehicle* v = VehicleInSlot(i);
        if (!v) continue;
        Vec3 p = Position(v);
        p.x += v->moveSpeed.x * timeStep_;
        p.y += v->moveSpeed.y * timeStep_;
        p.z += v->moveSpeed.z * timeStep_;
        SetPosition(v, p);
        // Carries a seated player along, keeping the ped's matrix and placement at the vehicle's
        // new position.
        if (playerPed_.vehicle == v && (playerPed_.pedFlags & 0x100)) {
            pedMatrix_.pos = p;
            playerPed_.placementPos = p;
        }
    }
    GameProcess();
    // Slots are looked up again instead of remembered from the first loop, so a vehicle removed
    // during GameProcess is not rendered and one added there is.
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
