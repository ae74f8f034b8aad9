#pragma once
// Host game layouts, 32-bit. Every host object the library reads or writes is declared
// here once, with a static_assert per offset; the rest of the mod reads host memory only
// through these declarations.
//
//   shared records ... CVector, CRGBA, RwMatrixTag, RxObjSpace3DVertex
//   RenderWare ....... RwRaster (opaque), RwTexture, CSprite2d
//   world objects .... CMatrix, CColModel, CEntity, CVehicle, CPed, CPlayerInfo, CPool
//   input ............ CTouchPoint (the game's touch table)
#include <cstddef>
#include <cstdint>

#define KORVEX_LAYOUT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " offset")

// ---------------------------------------------------------------------------------------
// Shared records
// ---------------------------------------------------------------------------------------
struct CVector {
    float x, y, z;
};
static_assert(sizeof(CVector) == 12, "CVector size");
KORVEX_LAYOUT(CVector, x, 0);
KORVEX_LAYOUT(CVector, y, 4);
KORVEX_LAYOUT(CVector, z, 8);

struct CRGBA {
    uint8_t r, g, b, a;
};
static_assert(sizeof(CRGBA) == 4, "CRGBA size");
KORVEX_LAYOUT(CRGBA, r, 0);
KORVEX_LAYOUT(CRGBA, g, 1);
KORVEX_LAYOUT(CRGBA, b, 2);
KORVEX_LAYOUT(CRGBA, a, 3);

// In a vehicle's frame the rows mean right (+X), forward (+Y) and up (+Z).
struct RwMatrixTag {
    CVector right;
    uint32_t flags;
    CVector up;
    uint32_t pad1;
    CVector at;
    uint32_t pad2;
    CVector pos;
    uint32_t pad3;
};
static_assert(sizeof(RwMatrixTag) == 64, "RwMatrixTag size");
KORVEX_LAYOUT(RwMatrixTag, right, 0x00);
KORVEX_LAYOUT(RwMatrixTag, flags, 0x0C);
KORVEX_LAYOUT(RwMatrixTag, up, 0x10);
KORVEX_LAYOUT(RwMatrixTag, at, 0x20);
KORVEX_LAYOUT(RwMatrixTag, pos, 0x30);

// The immediate-mode vertex; arrays of these go to RwIm3DTransform as one block.
struct RxObjSpace3DVertex {
    CVector pos;
    CVector normal;
    uint8_t color[4];  // memory order red, green, blue, alpha
    float u, v;
};
static_assert(sizeof(RxObjSpace3DVertex) == 36, "RxObjSpace3DVertex size");
KORVEX_LAYOUT(RxObjSpace3DVertex, pos, 0);
KORVEX_LAYOUT(RxObjSpace3DVertex, normal, 12);
KORVEX_LAYOUT(RxObjSpace3DVertex, color, 24);
KORVEX_LAYOUT(RxObjSpace3DVertex, u, 28);
KORVEX_LAYOUT(RxObjSpace3DVertex, v, 32);

// ---------------------------------------------------------------------------------------
// RenderWare
// ---------------------------------------------------------------------------------------
struct RwRaster;  // opaque: only the host looks inside

struct RwTexture {
    RwRaster* raster;
    uint8_t pad04[0x0C];
    char name[32];
    char mask[32];
    uint32_t filterAddressing;  // filter mode in the low byte, U and V addressing above
};
KORVEX_LAYOUT(RwTexture, raster, 0x00);
KORVEX_LAYOUT(RwTexture, name, 0x10);
KORVEX_LAYOUT(RwTexture, mask, 0x30);
KORVEX_LAYOUT(RwTexture, filterAddressing, 0x50);
static_assert(sizeof(RwTexture::name) == 32, "RwTexture name: 31 characters and the terminator");

// Linear filtering, wrap addressing in U and V.
constexpr uint32_t kTextureLinearWrap = 0x1102;
// Raster flags of a texture raster in 8-8-8-8 format.
constexpr int32_t kRasterTexture8888 = 0x504;

struct CSprite2d {
    RwTexture* texture;

    // Function bindings (see game/bindings.h).
    static void (*FuncProxy_Draw)(CSprite2d* self, float x, float y, float w, float h,
                                  const CRGBA& colour);
    static void (*FuncProxy_dtorCSprite2d)(CSprite2d* self);
};
static_assert(sizeof(CSprite2d) == 4, "CSprite2d size");
KORVEX_LAYOUT(CSprite2d, texture, 0);

// ---------------------------------------------------------------------------------------
// World objects
// ---------------------------------------------------------------------------------------
struct CMatrix {
    CVector right;
    uint32_t pad0;
    CVector forward;
    uint32_t pad1;
    CVector up;
    uint32_t pad2;
    CVector pos;
    uint32_t pad3;
};
KORVEX_LAYOUT(CMatrix, right, 0x00);
KORVEX_LAYOUT(CMatrix, forward, 0x10);
KORVEX_LAYOUT(CMatrix, up, 0x20);
KORVEX_LAYOUT(CMatrix, pos, 0x30);

struct CColModel {
    CVector bboxMin;
    CVector bboxMax;
};
KORVEX_LAYOUT(CColModel, bboxMin, 0x00);
KORVEX_LAYOUT(CColModel, bboxMax, 0x0C);

// The head every entity (vehicle, ped) starts with.
struct CEntity {
    void** vtable;
    CVector placementPos;  // position when the entity has no matrix
    uint8_t pad10[0x04];
    CMatrix* matrix;  // null when the entity has no matrix
    uint8_t pad18[0x0E];
    uint16_t modelIndex;
    uint8_t pad28[0x1F];
    uint8_t statusFlags;  // bit 5: unusable
    CVector moveSpeed;

    // Function binding (see game/bindings.h).
    static CColModel* (*FuncProxy_GetColModel)(CEntity* self);
};
KORVEX_LAYOUT(CEntity, vtable, 0x00);
KORVEX_LAYOUT(CEntity, placementPos, 0x04);
KORVEX_LAYOUT(CEntity, matrix, 0x14);
KORVEX_LAYOUT(CEntity, modelIndex, 0x26);
KORVEX_LAYOUT(CEntity, statusFlags, 0x47);
KORVEX_LAYOUT(CEntity, moveSpeed, 0x48);
KORVEX_LAYOUT(CEntity, moveSpeed.y, 0x4C);
KORVEX_LAYOUT(CEntity, moveSpeed.z, 0x50);
static_assert(sizeof(CEntity) == 0x54, "CEntity head size");

constexpr uint8_t kEntityStatusUnusable = 0x20;

struct CPhysical {
    static void (*FuncProxy_ApplyMoveForce)(CPhysical* self, CVector force);
};

struct CVehicle {
    CEntity entity;
    uint8_t pad54[0x430 - 0x54];
    uint8_t policeFlags;  // bit 0: the game treats it as a police vehicle
    uint8_t pad431[0x4A0 - 0x431];
    float gasPedal;
    float brakePedal;
    uint8_t pad4A8[0x4CC - 0x4A8];
    float health;  // at or below 0: wrecked
    uint8_t pad4D0[0x5A0 - 0x4D0];
    uint32_t kind;
    uint8_t pad5A4[0x5B9 - 0x5A4];
    uint8_t wheelStatus[4];  // indexed by wheel; 1 = burst
    uint8_t pad5BD[0x860 - 0x5BD];
    float rearWheelA;
    uint8_t pad864[0x868 - 0x864];
    float rearWheelB;
};
KORVEX_LAYOUT(CVehicle, entity, 0x00);
KORVEX_LAYOUT(CVehicle, policeFlags, 0x430);
KORVEX_LAYOUT(CVehicle, gasPedal, 0x4A0);
KORVEX_LAYOUT(CVehicle, brakePedal, 0x4A4);
KORVEX_LAYOUT(CVehicle, health, 0x4CC);
KORVEX_LAYOUT(CVehicle, kind, 0x5A0);
KORVEX_LAYOUT(CVehicle, wheelStatus, 0x5B9);
static_assert(sizeof(CVehicle::wheelStatus) == 4, "one wheel-status byte per wheel 0 to 3");
KORVEX_LAYOUT(CVehicle, rearWheelA, 0x860);
KORVEX_LAYOUT(CVehicle, rearWheelB, 0x868);

// Tyre burst: slot 45 of a vehicle's virtual table.
constexpr int kVehicleBurstTyreSlot = 45;
static_assert(kVehicleBurstTyreSlot * sizeof(void*) == 180, "tyre-burst slot offset");
using CVehicleBurstTyreFn = void (*)(CVehicle* self, uint8_t wheel, bool flag);

struct CPed {
    CEntity entity;
    uint8_t pad54[0x484 - 0x54];
    uint32_t pedFlags;  // bit 8: in a vehicle
    uint8_t pad488[0x590 - 0x488];
    CVehicle* vehicle;
};
KORVEX_LAYOUT(CPed, entity, 0x00);
KORVEX_LAYOUT(CPed, pedFlags, 0x484);
KORVEX_LAYOUT(CPed, vehicle, 0x590);

constexpr uint32_t kPedInVehicle = 0x100;

// Player records are 404 bytes apart; only the ped pointer is read.
struct CPlayerInfo {
    CPed* ped;
};
KORVEX_LAYOUT(CPlayerInfo, ped, 0);
constexpr size_t kPlayerInfoStride = 404;

struct CPool {
    uint8_t* objects;  // first slot; slots are kVehicleSlotStride bytes apart
    int8_t* flags;     // one byte per slot; negative: free
    int32_t size;
};
KORVEX_LAYOUT(CPool, objects, 0);
KORVEX_LAYOUT(CPool, flags, 4);
KORVEX_LAYOUT(CPool, size, 8);
constexpr size_t kVehicleSlotStride = 2604;

// ---------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------
struct CTouchPoint {
    int32_t x;
    int32_t y;
    uint32_t state;  // 2 or 3: down
    uint8_t pad0C[28 - 12];
};
KORVEX_LAYOUT(CTouchPoint, x, 0);
KORVEX_LAYOUT(CTouchPoint, y, 4);
KORVEX_LAYOUT(CTouchPoint, state, 8);
static_assert(sizeof(CTouchPoint) == 28, "touch record stride");
constexpr int kTouchSlots = 10;

// ---------------------------------------------------------------------------------------
// Small helpers over the layouts
// ---------------------------------------------------------------------------------------
inline CEntity* AsEntity(CVehicle* v) { return &v->entity; }
inline CEntity* AsEntity(CPed* p) { return &p->entity; }

// Matrix position, or the placement position when the entity has no matrix.
inline CVector EntityPosition(const CEntity* e) {
    return e->matrix ? e->matrix->pos : e->placementPos;
}

inline bool PedInVehicle(const CPed* ped) {
    return ped && (ped->pedFlags & kPedInVehicle) && ped->vehicle;
}

inline bool VehicleUnusable(const CVehicle* v) {
    return (v->entity.statusFlags & kEntityStatusUnusable) || v->health <= 0.0f;
}
