// Snare acquisition: the closest rear wheel ahead within the snare radius.
//
//   TrySnareSuspect(police)
//     -> preconditions (pool, mounted, arm at least half lowered)
//     -> each used slot: identity, status, health, kind, centre range  (cheap first; the
//        range without a square root, CentreWithinRange in snare_world.h)
//        -> HeadingAndWheels: heading, wheels 1 and 3 (collision model, two square roots)
//     -> snare: fields, SNARED, the slot's flag byte remembered, tyre burst (kind 0), log
//
// Runs once per frame while ACTIVE; allocates nothing.
#include "game/korvex_system.h"
#include "shell/logger.h"
#include "snare/snare_world.h"

namespace {

constexpr float kArmThreshold = 0.5f;      // least deploy progress that can snare
constexpr float kHeadingThreshold = 0.3f;  // least dot of the forward rows (~72.5 degrees)

// Vehicle kinds the device never snares (3, 4, 5, 9, 10); the kind word is compared whole,
// unsigned.
constexpr uint32_t kKindsNeverSnared = 1u << 3 | 1u << 4 | 1u << 5 | 1u << 9 | 1u << 10;
bool KindNeverSnared(uint32_t kind) { return kind < 32 && (kKindsNeverSnared >> kind & 1u); }

// Sets the wheel's status byte first so the game's burst sees the tyre already flat.
void BurstTyre(CVehicle* v, int32_t wheel) {
    v->wheelStatus[wheel] = 1;
    void** vtable = v->entity.vtable;
    if (!vtable || !vtable[kVehicleBurstTyreSlot]) return;
    auto burst = reinterpret_cast<CVehicleBurstTyreFn>(vtable[kVehicleBurstTyreSlot]);
    burst(v, static_cast<uint8_t>(wheel), true);
}

// The search so far: the contact point and forward row of the police car, and the best
// wheel found (best starts at the snare radius).
struct Search {
    CVector contact;
    CVector forward;
    float best;
    int32_t wheel = 1;
    CVehicle* vehicle = nullptr;
    int8_t flags = 0;  // the best vehicle's slot byte
};

// The last test and the wheels, for a vehicle within the centre range: kept out of the
// walk, which most of the pool leaves before this, so the walk keeps its values in
// registers.
__attribute__((noinline)) void HeadingAndWheels(Search& s, CVehicle* v, int8_t flags) {
    if (!(Dot(s.forward, VehicleForward(v)) >= kHeadingThreshold)) return;
    const float d1 = Length(KorvexSystem::GetSuspectWheelWorldPos(v, 1) - s.contact);
    const float d3 = Length(KorvexSystem::GetSuspectWheelWorldPos(v, 3) - s.contact);
    // Equal distances go to wheel 3.
    const float d = d1 < d3 ? d1 : d3;
    const int32_t wheel = d1 < d3 ? 1 : 3;
    // Strict: the lower slot keeps a tie, and a wheel right at the radius misses.
    if (d < s.best) {
        s.best = d;
        s.wheel = wheel;
        s.vehicle = v;
        s.flags = flags;
    }
}

}  // namespace

bool KorvexSystem::TrySnareSuspect(CVehicle* police) {
    if (!police) return false;
    CPool* pool = VehiclePool();
    if (!pool) return false;
    if (!m_bBumperAttached) return false;
    if (m_fDeployProgress < kArmThreshold) return false;
    if (pool->size < 1) return false;

    Search s;
    s.contact = GetBumperWorldPos(police);
    s.forward = VehicleForward(police);
    s.best = m_fSnareRadius;

    const CVector contact = s.contact;  // a copy the walk keeps in registers
    const int8_t* flags = pool->flags;
    const int32_t size = pool->size;
    uint8_t* slot = pool->objects;  // PoolSlot(pool, i), a slot further each turn
    for (int32_t i = 0; i < size; ++i, slot += kVehicleSlotStride) {
        if (flags[i] < 0) continue;
        CVehicle* v = reinterpret_cast<CVehicle*>(slot);
        if (v == police) continue;
        if (v->entity.statusFlags & kEntityStatusUnusable) continue;
        if (!(v->health > 0.0f)) continue;
        if (KindNeverSnared(v->kind)) continue;
        if (!CentreWithinRange(EntityPosition(&v->entity), contact)) continue;
        HeadingAndWheels(s, v, flags[i]);
    }
    CVehicle* bestVehicle = s.vehicle;
    if (!bestVehicle) return false;
    const float best = s.best;
    const int32_t bestWheel = s.wheel;
    const int8_t bestFlags = s.flags;

    m_pPoliceVeh = police;
    m_pSuspectVeh = bestVehicle;
    m_nSnaredWheel = bestWheel;
    m_State = SNARED;
    RememberSuspectSlot(bestVehicle, bestFlags);

    if (m_bBurstTyre && bestVehicle->kind == 0) BurstTyre(bestVehicle, m_nSnaredWheel);

    logger->Info("Korvex: SNARED TARGET VEHICLE! (Wheel: %d, Dist: %.2fm)", m_nSnaredWheel, best);
    return true;
}
