#pragma once
// What the snare room shares between its files (and the drawing reads): the vehicle pool
// walk, the player's vehicle, the device's point, the button's square and live rule, the
// click machine, and the pieces of the frame step. Nothing here allocates.
#include "game/bindings.h"
#include "game/host_types.h"
#include "game/korvex_system.h"
#include "game/vector_math.h"
#include "snare/button_layout.h"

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
// *bFlags: the flag byte of b's slot when b is there.
void VehiclesInPool(const CVehicle* a, const CVehicle* b, bool* aIn, bool* bIn, int8_t* bFlags);

// The snared vehicle's slot as the snare found it. The game's pool counts each use of a
// slot in the low seven bits of its flag byte, so a vehicle that left and another that
// took its slot before the next frame show as a changed byte.
void RememberSuspectSlot(const CVehicle* suspect, int8_t flags);
void ForgetSuspectSlot();

// A vehicle's collision model; a null binding counts as a vehicle without one.
inline const CColModel* ColModelOf(CVehicle* v) {
    return CEntity::FuncProxy_GetColModel ? CEntity::FuncProxy_GetColModel(AsEntity(v)) : nullptr;
}

// O + R*right + F*forward + U*up, summed from the position outwards.
inline CVector FramePoint(const CMatrix& m, float right, float forward, float up) {
    return {m.pos.x + m.right.x * right + m.forward.x * forward + m.up.x * up,
            m.pos.y + m.right.y * right + m.forward.y * forward + m.up.y * up,
            m.pos.z + m.right.z * right + m.forward.z * forward + m.up.z * up};
}

// Contact points without a collision model: 2.45 m ahead, 0.1 m below the centre; with
// one, 35 cm above the box's bottom.
constexpr float kBumperForwardNoCol = 2.45f;
constexpr float kBumperHeightNoCol = -0.1f;
constexpr float kContactAboveBox = 0.35f;

// The device on `vehicle`: `aheadOfBox` ahead of its collision box's front face, moved by
// the device's offsets; the vehicle's placement when it has no matrix.
inline CVector DevicePoint(CVehicle* vehicle, float aheadOfBox) {
    float forward = kBumperForwardNoCol;
    float up = kBumperHeightNoCol;
    if (const CColModel* col = ColModelOf(vehicle)) {
        forward = col->bboxMax.y + aheadOfBox;
        up = col->bboxMin.z + kContactAboveBox;
    }
    const CMatrix* m = vehicle->entity.matrix;
    if (!m) return vehicle->entity.placementPos;
    using K = KorvexSystem;
    return FramePoint(*m, K::m_fBumperOffsetX, forward + K::m_fBumperOffsetY, up + K::m_fBumperOffsetZ);
}

// The vehicle the player drives when it may carry the device, else null.
CVehicle* PlayerEligibleVehicle();

// The button's layout lives on a 640 x 448 virtual screen.
constexpr float kVirtualWidth = 640.0f;
constexpr float kVirtualHeight = 448.0f;

// The button's square in pixels: the touches hit it, the HUD draws it.
struct ButtonSquare {
    float sx, sy;  // pixels per virtual unit
    float size;    // side in pixels
    float left, top, right, bottom;
};

// Without the screen-size functions the screen is taken to be the virtual one, so the
// button stays where its layout says instead of collapsing into the corner.
inline ButtonSquare CurrentButtonSquare() {
    const float w = OS_ScreenGetWidth ? static_cast<float>(OS_ScreenGetWidth()) : kVirtualWidth;
    const float h = OS_ScreenGetHeight ? static_cast<float>(OS_ScreenGetHeight()) : kVirtualHeight;
    ButtonSquare b;
    b.sx = w / kVirtualWidth;
    b.sy = h / kVirtualHeight;
    b.size = g_fButtonSize * b.sy;  // square in pixels: both sides use sy
    b.left = g_fButtonX * b.sx - b.size / 2.0f;
    b.top = g_fButtonY * b.sy - b.size / 2.0f;
    b.right = b.left + b.size;
    b.bottom = b.top + b.size;
    return b;
}

// The button takes presses: the player drives an eligible vehicle that is not the one
// held by the rope.
bool ButtonLive();

// ---------------------------------------------------------------------------------------
// The frame step's pieces (called by frame_step.cpp)
// ---------------------------------------------------------------------------------------
// The touches copied, then the layout dragged or a new press on the button passed on
// (button_input.cpp).
void ProcessButtonTouches();
// A pending single click acts once the double-click window has passed without a second
// press (button_input.cpp).
void RunPendingSingleClick();
// A waiting first press is dropped (the reset).
void DropPendingClick();

// The frame time in seconds: the game's step / 50; a step out of range gives 1/30 s
// (tether.cpp, as are the three below).
float FrameTime();
// The arm moved towards its state's target and the model posed for it.
void AnimateArm(float dt);
// The carrier of this frame, or null; a carrier or snared vehicle gone ends the snare.
CVehicle* TrackCarrier();
// One frame of rope between the carrier's contact point and the snared wheel.
void RopeStep(CVehicle* carrier);
