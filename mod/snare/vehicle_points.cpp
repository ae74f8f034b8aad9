// Which vehicles may carry the device, and the device's and wheels' world points.
//
//   IsPoliceVehicle ........... police-only setting, police flag, police models
//   GetBumperWorldPos ......... contact point at the front of the collision box (DevicePoint)
//   GetSuspectWheelWorldPos ... rear wheel point, 1 = left, anything else = right
//   PlayerEligibleVehicle, ButtonLive (snare_world.h)
#include "game/korvex_system.h"
#include "snare/snare_world.h"

namespace {

// The device's contact point: 5 cm ahead of the box's front face (the drawn model sits at
// 0.02); the rest of the rule is DevicePoint's.
constexpr float kBumperAheadOfBox = 0.05f;

// Rear wheels: 0.85 m off the centre line, 0.75 m ahead of the box's rear face.
constexpr float kWheelLateral = 0.85f;
constexpr float kWheelAheadOfRear = 0.75f;
constexpr float kWheelBackNoCol = -1.6f;
constexpr float kWheelHeightNoCol = -0.2f;

bool IsPoliceModel(uint16_t model) {
    return model == 427 || model == 490 || model == 528 || (model >= 596 && model <= 599);
}

}  // namespace

bool KorvexSystem::IsPoliceVehicle(CVehicle* vehicle) {
    if (!vehicle) return false;
    if (!m_bPoliceOnly) return true;
    if (vehicle->policeFlags & 0x01) return true;
    return IsPoliceModel(vehicle->entity.modelIndex);
}

CVector KorvexSystem::GetBumperWorldPos(CVehicle* vehicle) {
    if (!vehicle) return {0.0f, 0.0f, 0.0f};
    return DevicePoint(vehicle, kBumperAheadOfBox);
}

CVector KorvexSystem::GetSuspectWheelWorldPos(CVehicle* vehicle, int wheel) {
    if (!vehicle) return {0.0f, 0.0f, 0.0f};
    const float side = wheel == 1 ? -kWheelLateral : kWheelLateral;
    float back = kWheelBackNoCol;
    float up = kWheelHeightNoCol;
    if (const CColModel* col = ColModelOf(vehicle)) {
        back = col->bboxMin.y + kWheelAheadOfRear;
        up = col->bboxMin.z + kContactAboveBox;
    }
    const CMatrix* m = vehicle->entity.matrix;
    if (!m) return vehicle->entity.placementPos;
    return FramePoint(*m, side, back, up);
}

// ---------------------------------------------------------------------------------------
// Shared lookups
// ---------------------------------------------------------------------------------------
CVehicle* PlayerEligibleVehicle() {
    CVehicle* v = FocusPlayerVehicle();
    return KorvexSystem::IsPoliceVehicle(v) ? v : nullptr;
}

bool ButtonLive() {
    CVehicle* v = PlayerEligibleVehicle();
    if (!v) return false;
    return !(KorvexSystem::m_State == SNARED && v == KorvexSystem::m_pSuspectVeh);
}
