#pragma once
// What the snare room shares between its files: small vector maths, the vehicle pool
// walk, the player's vehicle and the button's live rule. Nothing here allocates.
#include <cmath>

#include "game/bindings.h"
#include "game/host_types.h"

inline CVector VecSub(const CVector& a, const CVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVector VecScale(const CVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float VecDot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float VecLength(const CVector& a) { return std::sqrt(VecDot(a, a)); }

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

// The vehicle the player drives when it may carry the device, else null.
CVehicle* PlayerEligibleVehicle();

// The button takes presses: the player drives an eligible vehicle that is not the one
// held by the rope.
bool ButtonLive();
