#pragma once
// What the snare room shares between its files (and the drawing reads): the vehicle pool's
// slots, the search's centre range, the player's vehicle, the device's point, the button's
// square and live rule, the click machine, and the pieces of the frame step. Nothing here
// allocates.
#include <cmath>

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

// The used slot holding v, or -1 (null, a freed slot, an address that is no slot's). A
// vehicle the game has freed is not there, and its bytes must not be read any more. A
// slot's vehicle lies at objects + i * stride, so the slot is worked out from the address,
// never searched for: the frame's one walk of the pool is the snare search's.
inline int32_t UsedSlotOf(const CPool* pool, const CVehicle* v) {
    if (!v || pool->size < 1) return -1;
    // Unsigned: an address below the first slot wraps to a huge offset and misses.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(v) - reinterpret_cast<uintptr_t>(pool->objects);
    if (offset % kVehicleSlotStride != 0) return -1;
    const uintptr_t slot = offset / kVehicleSlotStride;
    if (slot >= static_cast<uintptr_t>(pool->size)) return -1;
    return pool->flags[slot] < 0 ? -1 : static_cast<int32_t>(slot);
}

// The snared vehicle's slot as the snare found it. The game's pool counts each use of a
// slot in the low seven bits of its flag byte, so a vehicle that left and another that
// took its slot before the next frame show as a changed byte.
void RememberSuspectSlot(const CVehicle* suspect, int8_t flags);
void ForgetSuspectSlot();

// The snare search's centre range: whether centre q lies within 4.5 m of contact point p,
// inclusive, giving for every float the answer sqrt(|q - p|^2) <= 4.5 gives. On the
// squared distance s, the bound is not 20.25 but the float after it (whose root still
// rounds to 4.5): s <= kCentreRangeSquared exactly when sqrt(s) <= 4.5, NaN and infinity
// included. A centre farther than 4.5 m along x or y alone is out whatever the rest (the
// square of the next float above 4.5 is past the bound), and most of the pool is.
constexpr float kCentreRange = 4.5f;
constexpr float kCentreRangeSquared = 0x1.440002p+4f;  // 20.25 and one step
inline bool CentreWithinRange(const CVector& q, const CVector& p) {
    const float dx = q.x - p.x;
    if (std::fabs(dx) > kCentreRange) return false;
    const float dy = q.y - p.y;
    if (std::fabs(dy) > kCentreRange) return false;
    const CVector d{dx, dy, q.z - p.z};
    return Dot(d, d) <= kCentreRangeSquared;
}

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
// One frame of rope between the carrier's contact point and the snared wheel; `driven` is
// the player's vehicle as Update read it this frame.
void RopeStep(CVehicle* carrier, const CVehicle* driven);
