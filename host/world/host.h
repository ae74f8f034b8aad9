#pragma once
// Our stand-in for the game process: a game world in real memory laid out as the game
// lays it out, the host functions the mod calls, and a harness that loads libAML.so,
// liblog.so and the mod the way a device does and then drives the game loop.
//
//   Host::Start() -> copy + dlopen(libPoliceKorvex.so) -> __GetModInfo, __INeedASpecificGame,
//                    OnModLoad
//   Game::Frame() -> move vehicles -> CGame::Process -> CVehicle::Render (each vehicle)
//                 -> RenderEffects -> drawHud slot
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/game_abi.h"
#include "aml/aml_host.h"
#include "log/log_host.h"

namespace host {

// ---------------------------------------------------------------------------------------
// World set-up
// ---------------------------------------------------------------------------------------
struct VehicleSpec {
    Vec3 pos{0, 0, 0};
    float heading = 0;  // radians about +Z; 0 faces +Y
    Vec3 speed{0, 0, 0};
    uint16_t model = 400;
    uint32_t kind = 0;
    bool policeFlag = false;
    float health = 1000;
    float mass = 1500;
    bool hasMatrix = true;
    bool hasColModel = true;
    ColModel col{{-1.0f, -2.5f, -0.8f}, {1.0f, 2.5f, 0.8f}};
};

// What the host keeps beside a vehicle (never read by the mod).
struct VehicleExtra {
    Matrix matrix{};
    ColModel col{};
    bool hasColModel = true;
    float mass = 1500;
};

struct TyreBurst {
    Vehicle* vehicle;
    uint8_t wheel;
    bool flag;
    uint8_t statusAtCall;  // the wheel's status byte when the call came
};
struct MoveForce {
    Vehicle* vehicle;
    Vec3 force;
};

// ---------------------------------------------------------------------------------------
// What the host records of the mod's drawing
// ---------------------------------------------------------------------------------------
struct Im3DBatch {  // one RwIm3DTransform and what followed it
    std::vector<ImVertex> vertices;
    RwMatrix matrix{};
    uint32_t flags = 0;
    bool accepted = false;
    bool rendered = false;
    int primType = -1;
    std::vector<uint16_t> indices;
    bool ended = false;
    void* raster = nullptr;  // texture raster state current at the transform
};
enum class RwCallKind { RenderState, Transform, RenderIndexed, End };
struct RwCall {
    RwCallKind kind;
    int state = 0;         // RenderState
    uintptr_t value = 0;   // RenderState
    size_t batch = 0;      // Transform / RenderIndexed / End
};
struct SpriteDraw {
    Texture* texture;
    float x, y, w, h;
    Rgba colour;
};
struct RasterInfo {
    int32_t width, height, depth, flags;
    std::vector<uint8_t> pixels;  // width * height * 4
    bool locked = false;
};

struct RwFaults {
    bool rasterCreate = false;
    bool rasterLock = false;
    bool textureCreate = false;
    bool transform = false;
};

using GroundFn = std::function<bool(float x, float y, float z, float* groundZ)>;

// ---------------------------------------------------------------------------------------
// The game
// ---------------------------------------------------------------------------------------
class Game {
public:
    static Game& Get();
    void Reset();  // empty world, fresh game image, default timer and screen
    void ReleaseRenderWare();  // deletes every live raster and texture

    uintptr_t Base() const { return base_; }

    // Vehicles live in pool slots 2604 bytes apart.
    static constexpr int kPoolSlots = 110;
    Vehicle* AddVehicle(const VehicleSpec& spec);             // first free slot
    Vehicle* AddVehicleAt(int slot, const VehicleSpec& spec);
    void RemoveVehicle(Vehicle* v);  // frees the slot and scrubs its bytes with kFreedByte
    static constexpr uint8_t kFreedByte = 0xDD;
    bool FreedSlotTouched(int slot) const;  // a byte of a freed slot changed since
    int8_t SlotFlags(int slot) const { return poolFlags_[slot]; }  // top bit: free; low 7: uses
    Vehicle* VehicleInSlot(int slot);
    int SlotOf(const Vehicle* v) const;
    VehicleExtra& Extra(const Vehicle* v);
    void SetHeading(Vehicle* v, float heading);
    void SetPosition(Vehicle* v, Vec3 pos);
    Vec3 Position(const Vehicle* v) const;
    Vec3 Forward(const Vehicle* v) const;
    void SetPoolMissing(bool missing);  // the pool pointer reads null

    // The player.
    Ped* PlayerPed();
    void SetPlayerPresent(bool present);  // no ped in the focus record when false
    void SeatPlayer(Vehicle* v);          // in-vehicle bit and vehicle pointer
    void PlayerOnFoot(Vec3 pos);
    void SetPlayerInFocus(uint8_t index);

    // Time: ms advances by frameMs each Frame(); vehicles move by speed * timeStep.
    void SetTimeStep(float step) { timeStep_ = step; }
    void SetTimeMs(uint32_t ms) { timeMs_ = ms; }
    uint32_t TimeMs() const { return timeMs_; }
    void SetFrameMs(uint32_t ms) { frameMs_ = ms; }

    // Screen and touches (pixels).
    void SetScreen(uint32_t w, uint32_t h) { screenW_ = w, screenH_ = h; }
    uint32_t ScreenW() const { return screenW_; }
    uint32_t ScreenH() const { return screenH_; }
    void Touch(int i, int x, int y, uint32_t state = 2);
    void Lift(int i);

    // Ground below a point; none by default.
    void SetGroundNone();
    void SetGroundFlat(float z);
    void SetGround(GroundFn fn);

    // The game loop, as the game calls into whatever the mod installed.
    void Frame();
    void GameProcess();
    void RenderVehicle(Vehicle* v);
    void RenderEffects();
    void DrawHud();
    void InitGame();
    void ReInitGame();
    void RestartGame();

    // Records.
    std::vector<TyreBurst> bursts;
    std::vector<MoveForce> forces;
    std::vector<Im3DBatch> batches;
    std::vector<RwCall> rwCalls;
    std::vector<SpriteDraw> sprites;
    int spriteDtors = 0;
    RwFaults faults;
    // false: the immediate-mode calls, render states and forces answer as usual but keep
    // no records (benchmarks, long demo runs).
    bool recordDraws = true;
    std::map<void*, RasterInfo> rasters;   // live rasters
    std::vector<Texture*> textures;        // live textures
    int badDestroys = 0;                   // destroy of something not live
    int indexOutOfRange = 0;               // an index at or past the batch's vertex count
    int groundProbes = 0;
    int rasterCreates = 0;
    int unexpectedVirtualCalls = 0;        // a vehicle virtual other than the tyre burst
    // The game's own work ran ("CGame::Process", ...).
    std::map<std::string, int, std::less<>> originalCalls;
    void ClearDrawRecords();

    // Symbols, hook points and image slots back to the game's own functions (a fresh
    // loader, as at process start).
    void InstallFunctions();

    // Raw access used by the host functions.
    RasterInfo* Raster(void* raster);
    bool GroundAt(float x, float y, float z, float* g);
    TouchRecord* Touches() { return touches_; }
    Pool* PoolObject() { return &pool_; }
    float TimeStep() const { return timeStep_; }
    void* currentRaster = nullptr;  // last texture raster state set

private:
    Game() = default;
    void PublishSlots();
    void CallSlot(uint32_t offset);

    uintptr_t base_ = 0;
    uint8_t* image_ = nullptr;
    size_t imageBytes_ = 0;
    Pool pool_{};
    Pool* poolPtr_ = nullptr;
    std::vector<uint8_t> poolBytes_;
    int8_t poolFlags_[kPoolSlots] = {};
    VehicleExtra extras_[kPoolSlots];
    PlayerInfo players_[2] = {};
    Ped playerPed_{};
    Matrix pedMatrix_{};
    uint8_t playerInFocus_ = 0;
    uint32_t timeMs_ = 0;
    float timeStep_ = 50.0f / 30.0f;
    uint32_t frameMs_ = 33;
    uint32_t screenW_ = 640, screenH_ = 448;
    TouchRecord touches_[10] = {};
    GroundFn ground_;
};

// ---------------------------------------------------------------------------------------
// The harness
// ---------------------------------------------------------------------------------------
struct HostOptions {
    bool settingsMenu = true;
    std::vector<std::string> missingSymbols;  // game symbols the loader will not find
    std::vector<std::pair<std::string, uintptr_t>> extraSymbols;  // and ones it will
    std::string modPath;                      // default: the build's libPoliceKorvex.so
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();

    // Loads a fresh copy of the mod (so one process can start it twice) and runs the
    // loader's three calls. Store and storage directories persist across Start() calls.
    void Start();
    void Restart() { Start(); }  // a second process start: same store, fresh mod

    Game& game;
    const std::string& StoreDir() const { return storeDir_; }
    const std::string& StorageRoot() const { return storageRoot_; }
    // Writes a file under the storage root at an Android path ("/storage/emulated/0/...").
    void PutStorageFile(const std::string& androidPath, const std::string& bytes);
    void RemoveStorageFile(const std::string& androidPath);
    // Sets a storage file's modification time (seconds since 1970): a copy of a new file
    // whose size did not change.
    void SetStorageFileTime(const std::string& androidPath, int64_t seconds);
    std::string StoreText() const;  // the saved ini file, or ""

    // The mod's exported symbols.
    void* Symbol(const char* name) const;
    template <typename T>
    T& Var(const char* name) const {
        return *static_cast<T*>(Symbol(name));
    }
    // KorvexSystem::<member>, by its C++ name.
    template <typename T>
    T& Korvex(const std::string& member) const {
        return Var<T>(KorvexSymbol(member).c_str());
    }
    static std::string KorvexSymbol(const std::string& member);

    // What the loader's two identity calls answered.
    const void* ModInfo() const { return modInfo_; }
    const std::string& RequiredGame() const { return requiredGame_; }

    // Log lines, as texts, in order; and those that contain a piece of text.
    std::vector<std::string> LogTexts() const;
    bool Logged(const std::string& text) const;  // a line exactly equal
    int CountLogged(const std::string& text) const;

private:
    std::string StoragePath(const std::string& androidPath) const;

    HostOptions options_;
    std::string workDir_;
    std::string storeDir_;
    std::string storageRoot_;
    void* mod_ = nullptr;
    const void* modInfo_ = nullptr;
    std::string requiredGame_;
    int starts_ = 0;
};

// The build's own mod library (tests and the demo are built beside it).
std::string DefaultModPath();

// ---------------------------------------------------------------------------------------
// Storage opens
// ---------------------------------------------------------------------------------------
// The mod's files live under this Android prefix (opened under a Host's storage root).
constexpr const char* kAndroidStorage = "/storage/emulated/0";

// Every open for reading of a file under the storage root, whether it opened or not, as
// its Android path, in order (this program's fopen/open family counts them; only the mod
// reads there). Each Host counts under its own root from its construction.
const std::vector<std::string>& StorageOpens();
void ClearStorageOpens();
void CountStorageOpensUnder(const std::string& root);  // empty: count nothing

}  // namespace host
