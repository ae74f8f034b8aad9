// Snare acquisition: the closest rear wheel ahead within the snare radius.
//
//   TrySnareSuspect(police)
//     -> preconditions (pool, mounted, arm at least half lowered)
//     -> each used slot: identity, status, health, kind, centre range, heading  (cheap first)
//        -> wheels 1 and 3 (collision model, two square roots)
//     -> snare: fields, SNARED, the slot's flag byte remembered, tyre burst (kind 0), log
//
// Runs once per frame while ACTIVE; allocates nothing.
#include "game/korvex_system.h"
#include "shell/logger.h"
#include "snare/snare_world.h"

namespace {

constexpr float kArmThreshold = 0.5f;      // least deploy progress that can snare
constexpr float kCentreRange = 4.5f;       // contact point to candidate centre, inclusive
constexpr float kHeadingThreshold = 0.3f;  // least dot of the forward rows (~72.5 degrees)

// Vehicle kinds the device never snares; the kind word is compared whole, unsigned.
bool KindNeverSnared(uint32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 9 || kind == 10;
}

// Sets the wheel's status byte first so the game's burst sees the tyre already flat.
void BurstTyre(CVehicle* v, int32_t wheel) {
    v->wheelStatus[wheel] = 1;
    void** vtable = v->entity.vtable;
    if (!vtable || !vtable[kVehicleBurstTyreSlot]) return;
    auto burst = reinterpret_cast<CVehicleBurstTyreFn>(vtable[kVehicleBurstTyreSlot]);
    burst(v, static_cast<uint8_t>(wheel), true);
}

}  // namespace

bool KorvexSystem::TrySnareSuspect(CVehicle* police) {
    if (!police) return false;
    CPool* pool = VehiclePool();
    if (!pool) return false;
    if (!m_bBumperAttached) return false;
    if (m_fDeployProgress < kArmThreshold) return false;
    if (pool->size < 1) return false;

    const CVector contact = GetBumperWorldPos(police);
    const CVector policeForward = VehicleForward(police);

    float best = m_fSnareRadius;
    int32_t bestWheel = 1;
    CVehicle* bestVehicle = nullptr;
    int8_t bestFlags = 0;

    for (int32_t i = 0; i < pool->size; ++i) {
        if (pool->flags[i] < 0) continue;
        CVehicle* v = PoolSlot(pool, i);
        if (v == police) continue;
        if (v->entity.statusFlags & kEntityStatusUnusable) continue;
        if (!(v->health > 0.0f)) continue;
        if (KindNeverSnared(v->kind)) continue;
        if (!(Length(EntityPosition(&v->entity) - contact) <= kCentreRange)) continue;
        if (!(Dot(policeForward, VehicleForward(v)) >= kHeadingThreshold)) continue;

        const float d1 = Length(GetSuspectWheelWorldPos(v, 1) - contact);
        const float d3 = Length(GetSuspectWheelWorldPos(v, 3) - contact);
        // Equal distances go to wheel 3.
        const float d = d1 < d3 ? d1 : d3;
        const int32_t wheel = d1 < d3 ? 1 : 3;
        // Strict: the lower slot keeps a tie, and a wheel right at the radius misses.
        if (d < best) {
            best = d;
            bestWheel = wheel;
            bestVehicle = v;
            bestFlags = pool->flags[i];
        }
    }
    if (!bestVehicle) return false;

    m_pPoliceVeh = police;
    m_pSuspectVeh = bestVehicle;
    m_nSnaredWheel = bestWheel;
    m_State = SNARED;
    RememberSuspectSlot(bestVehicle, bestFlags);

    if (m_bBurstTyre && bestVehicle->kind == 0) BurstTyre(bestVehicle, m_nSnaredWheel);

    logger->Info("Korvex: SNARED TARGET VEHICLE! (Wheel: %d, Dist: %.2fm)", m_nSnaredWheel, best);
    return true;
}
