/*
 * Fixes the binary contract between the host and the library it loads: interfaces called by
 * virtual table slot, game structures laid out byte by byte, and offsets into the game image. Pad
 * arrays stand for bytes that get no name here, and static asserts stop the build when a checked
 * field or size moves. The layouts count on 4-byte pointers, so they hold only in a 32-bit build.
 * The loader and the config service implement the first two interfaces, while the structures
 * describe memory shared with the game's side.
 */
#pragma once
// The boundary as the host sees it: the loader's interfaces, the game's data layouts and
// the host functions' signatures (32-bit Linux targets). Written from the platform page,
// independent of the mod's own headers.
#include <cstddef>
#include <cstdint>

namespace host {

// ---------------------------------------------------------------------------------------
// Loader interfaces (slot order fixed)
// ---------------------------------------------------------------------------------------
struct LoaderInterface {  // "AMLInterface"
    // The caller reaches these methods by their position in the virtual table. Inserting,
    // reordering or removing one, or putting a virtual destructor first, would send later calls to
    // the wrong function.
    virtual uintptr_t FindLibraryBase(const char* library) = 0;
    virtual uintptr_t FindSymbol(void* handle, const char* symbol) = 0;
    // On success, original receives the pointer that was in force before, so that the replacement
    // can call on to it. Our loader accepts null when the caller does not need it.
    virtual bool InstallHook(uintptr_t target, void* replacement, void** original) = 0;
    virtual bool InstallPointerHook(uintptr_t slot, void* replacement, void** original) = 0;
    virtual void* FindLibraryHandle(const char* library) = 0;
    // In our loader this and InstallKind4Hook work as InstallHook does and differ only in the kind
    // that is recorded.
    virtual bool InstallKind3Hook(uintptr_t target, void* replacement, void** original) = 0;
    virtual bool InstallKind4Hook(uintptr_t target, void* replacement, void** original) = 0;
};

// A store is an opaque pointer: it comes from CreateStore and is handed back unchanged to the
// other calls.
struct ConfigService {  // "AMLConfig"
    virtual void* CreateStore() = 0;
    virtual void LoadStore(void* store, const char* name) = 0;
    virtual void SaveStore(void* store, const char* name) = 0;
    // Our service returns a pointer into one buffer that the next call overwrites, so copy the
    // text before asking for another value.
    virtual const char* GetStoreValue(void* store, const char* section, const char* key) = 0;
    virtual void SetStoreValue(void* store, const char* section, const char* key,
                               const char* value) = 0;
};

typedef void (*MenuButtonFn)();
typedef void (*MenuChangeFn)(int oldValue, int newValue);
typedef const char* (*MenuFormatFn)(int value);

// This interface is optional: GetInterface gives null for it while the menu is absent, so test the
// pointer before use.
struct SettingsMenu {  // "SAUtils"
    virtual void AddButtonItem(uintptr_t tab, const char* label, MenuButtonFn onClick) = 0;
    virtual uintptr_t AddSettingsTab(const char* title, const char* parentMenu) = 0;
    virtual void AddChoiceItem(uintptr_t tab, const char* label, int initial, int min, int max,
                               const char** valueNames, MenuChangeFn onChange,
                               void* reserved) = 0;
    virtual void AddSliderItem(uintptr_t tab, const char* label, int initial, int min, int max,
                               MenuChangeFn onChange, MenuFormatFn format, void* reserved) = 0;
};

// The stringised names form the error text, so a failed check on Texture and name reports
// "Texture::name".
#define HOST_LAYOUT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field)

// ---------------------------------------------------------------------------------------
// Game data
// ---------------------------------------------------------------------------------------
struct Vec3 {
    float x, y, z;
};
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct ImVertex {  // RxObjSpace3DVertex
    Vec3 pos;
    Vec3 normal;
    Rgba color;
    float u, v;
};
static_assert(sizeof(ImVertex) == 36, "vertex");

// Each 12-byte vector is followed by one 4-byte word, which makes four rows of 16 bytes, 64 in
// all.
struct RwMatrix {  // RwMatrixTag
    Vec3 right;
    uint32_t flags;
    Vec3 up;
    uint32_t pad1;
    Vec3 at;
    uint32_t pad2;
    Vec3 pos;
    uint32_t pad3;
};
static_assert(sizeof(RwMatrix) == 64, "RwMatrixTag");

struct Texture {  // RwTexture
    void* raster;
    // The 4-byte raster pointer plus 0x0C bytes puts name at 0x10. An 8-byte pointer would push it
    // to 0x14 and fail the check below.
    uint8_t pad04[0x0C];
    char name[32];
    char mask[32];
    uint32_t filterAddressing;
};
HOST_LAYOUT(Texture, name, 0x10);
HOST_LAYOUT(Texture, mask, 0x30);
HOST_LAYOUT(Texture, filterAddressing, 0x50);

struct Sprite2d {
    Texture* texture;
};

struct Matrix {  // CMatrix: rows right, forward, up, position
    Vec3 right;
    uint32_t pad0;
    Vec3 forward;
    uint32_t pad1;
    Vec3 up;
    uint32_t pad2;
    Vec3 pos;
    uint32_t pad3;
};
HOST_LAYOUT(Matrix, forward, 0x10);
HOST_LAYOUT(Matrix, up, 0x20);
HOST_LAYOUT(Matrix, pos, 0x30);

struct ColModel {  // CColModel
    Vec3 bboxMin;
    Vec3 bboxMax;
};

constexpr size_t kVehicleSlotBytes = 2604;

// Long pads are written as next offset minus current offset. For example, moveSpeed starts at 0x48
// and takes 12 bytes, so pad54 runs from 0x54 up to policeFlags at 0x430. When naming a new field,
// split the pad around it and keep the sum the same.
struct Vehicle {  // CVehicle, one pool slot
    void** vtable;
    Vec3 placementPos;
    uint8_t pad10[4];
    Matrix* matrix;
    uint8_t pad18[0x0E];
    uint16_t modelIndex;
    uint8_t pad28[0x1F];
    uint8_t statusFlags;  // bit 5: unusable
    Vec3 moveSpeed;
    uint8_t pad54[0x430 - 0x54];
    uint8_t policeFlags;  // bit 0
    uint8_t pad431[0x4A0 - 0x431];
    float gasPedal;
    float brakePedal;
    uint8_t pad4A8[0x4CC - 0x4A8];
    float health;
    uint8_t pad4D0[0x5A0 - 0x4D0];
    uint32_t kind;
    uint8_t pad5A4[0x5B9 - 0x5A4];
    uint8_t wheelStatus[4];
    uint8_t pad5BD[0x860 - 0x5BD];
    float rearWheelA;
    uint8_t pad864[4];
    float rearWheelB;
    // Fills the rest of the slot, so that sizeof(Vehicle) equals the distance between two vehicles
    // in the pool.
    uint8_t pad86C[kVehicleSlotBytes - 0x86C];
};
static_assert(sizeof(Vehicle) == kVehicleSlotBytes, "vehicle slot");
HOST_LAYOUT(Vehicle, placementPos, 0x04);
HOST_LAYOUT(Vehicle, matrix, 0x14);
HOST_LAYOUT(Vehicle, modelIndex, 0x26);
HOST_LAYOUT(Vehicle, statusFlags, 0x47);
HOST_LAYOUT(Vehicle, moveSpeed, 0x48);
HOST_LAYOUT(Vehicle, policeFlags, 0x430);
HOST_LAYOUT(Vehicle, gasPedal, 0x4A0);
HOST_LAYOUT(Vehicle, brakePedal, 0x4A4);
HOST_LAYOUT(Vehicle, health, 0x4CC);
HOST_LAYOUT(Vehicle, kind, 0x5A0);
HOST_LAYOUT(Vehicle, wheelStatus, 0x5B9);
HOST_LAYOUT(Vehicle, rearWheelA, 0x860);
HOST_LAYOUT(Vehicle, rearWheelB, 0x868);

// The size is not asserted, unlike that of Vehicle, so reach a Ped through a pointer and do not
// step through an array of them.
struct Ped {  // CPed
    void** vtable;
    Vec3 placementPos;
    uint8_t pad10[4];
    Matrix* matrix;
    uint8_t pad18[0x484 - 0x18];
    uint32_t pedFlags;  // bit 8: in a vehicle
    uint8_t pad488[0x590 - 0x488];
    Vehicle* vehicle;
    uint8_t pad594[0x600 - 0x594];
};
HOST_LAYOUT(Ped, matrix, 0x14);
HOST_LAYOUT(Ped, pedFlags, 0x484);
HOST_LAYOUT(Ped, vehicle, 0x590);

// Players lie one after another in an array, so the size matters as much as the first field:
// player 1 starts 404 bytes after player 0.
struct PlayerInfo {  // CPlayerInfo, 404 bytes apart
    Ped* ped;
    uint8_t pad[404 - 4];
};
static_assert(sizeof(PlayerInfo) == 404, "player record");

// Two parallel arrays: slot i has its state in flags[i] and its bytes at objects + i *
// kVehicleSlotBytes, so slot 2 starts at byte 5208. The pointer is to bytes, so the index must be
// scaled by hand.
struct Pool {  // CPool<CVehicle>
    uint8_t* objects;
    int8_t* flags;  // negative: free slot
    int32_t size;
};

struct TouchRecord {  // the game's Points table, ten records
    int32_t x;
    int32_t y;
    uint32_t state;  // 2 or 3: down
    uint8_t pad[28 - 12];
};
static_assert(sizeof(TouchRecord) == 28, "touch record");

// ---------------------------------------------------------------------------------------
// Offsets into the game image (B = FindLibraryBase("libGTASA.so"))
// ---------------------------------------------------------------------------------------
constexpr size_t kGameImageSize = 0x680000;
// Add the library base to get the slot's address. The slot holds a pointer to what stands after
// the arrow, so reading the value takes one more dereference.
constexpr uint32_t kSlotPlayerInFocus = 0x679B5C;  // -> uint8_t
constexpr uint32_t kSlotPlayers = 0x6783C8;        // -> PlayerInfo[]
constexpr uint32_t kSlotVehiclePool = 0x67853C;    // -> Pool*
constexpr uint32_t kSlotTimeMs = 0x676FFC;         // -> uint32_t
constexpr uint32_t kSlotTimeStep = 0x677714;       // -> float
constexpr uint32_t kSlotTouchPoints = 0x679E94;    // -> TouchRecord[10]
constexpr uint32_t kSlotInitGame = 0x6740A4;       // -> void()
constexpr uint32_t kSlotReInitGame = 0x672014;
constexpr uint32_t kSlotRestartGame = 0x674E38;
constexpr uint32_t kSlotDrawHud = 0x6737EC;
// Thumb code is called with the low bit set: 0x5823BC becomes 0x5823BD before the base is added.
constexpr uint32_t kFallbackVehicleRender = 0x5823BC;  // Thumb entry points (base | 1)
constexpr uint32_t kFallbackRenderEffects = 0x3F6340;

constexpr int kTyreBurstSlot = 45;  // byte 180 of a vehicle's virtual table

}  // namespace host
