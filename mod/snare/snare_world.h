#pragma once
// What the snare room shares between its files (and the drawing reads): the vehicle pool
// walk, the player's vehicle, the device's point, the button's square and live rule, and
// the pending click. Nothing here allocates.
#include "game/bindings.h"
#include "game/host_types.h"
#include "game/vector_math.h"

// A vehicle's forward row, or +Y when it has no matrix.
inline CVector VehicleForward(const CVehicle* v) {
    return v->entity.matrix ? v->entity.matrix->forward : CVector{0.0f, 1.0f, 0.0f};
}

// The game's vehicle pool, or null.
inline CPool* VehiclePool() { return CPools::ValueProxy_ms_pVehiclePool::Get(); }

inline CVehicle* PoolSlot(const CPool* pool, int32_t i) {
    return reinterpret_cast<CVehicle*>(pool->objects + static_cast<size_t>(i) * kVehicleSlotStride);
}

// Whether a and b sit in used slots of the pool, in one walk (null is never there). A
// vehicle the game has freed is not there, and its bytes must not be read any more.
void VehiclesInPool(const CVehicle* a, const CVehicle* b, bool* aIn, bool* bIn);

// The device on `vehicle`: `aheadOfBox` ahead of its collision box's front face and 35 cm
// above its bottom (2.45 m ahead and 0.1 m below the centre without a collision model),
// moved by the device's offsets; the vehicle's placement when it has no matrix.
CVector DevicePoint(CVehicle* vehicle, float aheadOfBox);

// The vehicle the player drives when it may carry the device, else null.
CVehicle* PlayerEligibleVehicle();

// The button's square in pixels (snare/button_input.cpp): the touches hit it, the HUD
// draws it.
struct ButtonSquare {
    float sx, sy;  // pixels per virtual unit
    float size;    // side in pixels
    float left, top, right, bottom;
};
ButtonSquare CurrentButtonSquare();

// A pending single click acts once the double-click window has passed without a second
// press (called by Update).
void RunPendingSingleClick();

// The button takes presses: the player drives an eligible vehicle that is not the one
// held by the rope.
bool ButtonLive();
