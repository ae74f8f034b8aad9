// The frame step's arm and rope, called in turn by Update (frame_step.cpp).
//
//   FrameTime()                          step / 50, out-of-range steps give 1/30 s
//   AnimateArm(dt) -> ApplyDeployPose    towards 1 (ACTIVE, SNARED) or 0 (STOWED)
//   TrackCarrier()                       carrier and snared vehicle still in their slots?
//   RopeStep(C)                          spring-damper, brakes, drag; snaps past the length
//                                        or when a length or force is not finite
//   ReleaseTether()                      back to STOWED; the arm folds up on its own
//
// Forces and speed changes act once per frame; only the arm is scaled by the frame time.
// Nothing here allocates.
#include <cmath>

#include "assets/glb_mesh.h"  // ApplyDeployPose
#include "game/korvex_system.h"
#include "shell/logger.h"
#include "snare/snare_world.h"

namespace {

constexpr float kStepsPerSecond = 50.0f;     // the game's step is in fiftieths of a second
constexpr float kLongestFrame = 0.5f;        // accepted frame time: above kShortestFrame,
constexpr float kShortestFrame = 0.0001f;    // at most kLongestFrame
constexpr float kFallbackFrame = 1.0f / 30.0f;

constexpr float kShortestPulledRope = 0.01f;  // below this the rope has no direction
constexpr float kForceCap = 280.0f;
constexpr float kCarrierShare = 0.35f;        // of the rope force, on the carrier
constexpr float kSeparationCut = 0.35f;       // of the separating speed, removed per frame
constexpr float kSnaredDrag = 0.965f;         // snared vehicle's speed factor per frame

// The snared vehicle's slot (see RememberSuspectSlot). A snared vehicle set by other
// means than the snare (a host writing the device's state) is taken with its slot's byte
// as the first frame finds it.
struct SuspectSlot {
    const CVehicle* vehicle = nullptr;
    int8_t flags = 0;
};
SuspectSlot g_suspectSlot;

// Whether the snared vehicle's slot still holds the vehicle that was snared.
bool SameSuspectSlot(const CVehicle* suspect, int8_t flags) {
    if (g_suspectSlot.vehicle != suspect) RememberSuspectSlot(suspect, flags);
    return g_suspectSlot.flags == flags;
}

void Snap() {
    logger->Info("Korvex: TETHER SNAPPED! Distance exceeded %.1fm", KorvexSystem::m_fMaxBreakLength);
    KorvexSystem::ReleaseTether();
}

}  // namespace

// The deploy pose has been applied at least once.
bool g_bPoseApplied = false;

float FrameTime() {
    float dt = CTimer::ValueProxy_ms_fTimeStep::Get() / kStepsPerSecond;
    if (dt > kLongestFrame || dt <= kShortestFrame) dt = kFallbackFrame;
    return dt;
}

void AnimateArm(float dt) {
    const float target = KorvexSystem::m_State == STOWED ? 0.0f : 1.0f;
    const float speed = KorvexSystem::m_fDeploySpeed;
    float p = KorvexSystem::m_fDeployProgress;
    // Progress stays within 0 to 1 whatever the speed (a negative one moves the arm the
    // other way until it stops at an end; one that is not a number gives an end).
    if (p < target) {
        const float next = p + dt * speed;
        p = next < 1.0f ? (next > 0.0f ? next : 0.0f) : 1.0f;
    } else if (p > target) {
        const float next = p - dt * speed;
        p = next > 0.0f ? (next < 1.0f ? next : 1.0f) : 0.0f;
    } else {
        // Pose once even when the arm never moves.
        if (g_bPoseApplied) return;
        g_bPoseApplied = true;
        ApplyDeployPose(p);
        return;
    }
    KorvexSystem::m_fDeployProgress = p;
    g_bPoseApplied = true;
    ApplyDeployPose(p);
}

// A carrier that left the pool or is wrecked ends a snare. So does a snared vehicle the
// game has freed, or whose slot another vehicle has taken since: nothing of it is read
// once it is gone.
CVehicle* TrackCarrier() {
    CVehicle* police = KorvexSystem::m_pPoliceVeh;
    CVehicle* suspect = KorvexSystem::m_pSuspectVeh;
    const CPool* pool = VehiclePool();
    const int32_t policeSlot = pool ? UsedSlotOf(pool, police) : -1;
    const int32_t suspectSlot = pool ? UsedSlotOf(pool, suspect) : -1;
    const bool policeThere = policeSlot >= 0;
    const bool suspectThere = suspectSlot >= 0 && SameSuspectSlot(suspect, pool->flags[suspectSlot]);

    CVehicle* carrier = nullptr;
    if (police) {
        if (policeThere && !VehicleUnusable(police)) {
            carrier = police;
        } else {
            if (KorvexSystem::m_State == SNARED) KorvexSystem::ReleaseTether();
            KorvexSystem::m_pPoliceVeh = nullptr;
        }
    }
    if (KorvexSystem::m_pSuspectVeh && !suspectThere) {
        if (KorvexSystem::m_State == SNARED)
            KorvexSystem::ReleaseTether();
        else
            KorvexSystem::m_pSuspectVeh = nullptr;
    }
    return carrier;
}

// One frame of rope between the carrier's contact point and the snared wheel. `driven`:
// the player's vehicle as Update read it this frame (nothing since has changed it).
void RopeStep(CVehicle* carrier, const CVehicle* driven) {
    CVehicle* suspect = KorvexSystem::m_pSuspectVeh;
    if (!carrier || !suspect || VehicleUnusable(carrier) || VehicleUnusable(suspect)) {
        KorvexSystem::ReleaseTether();
        return;
    }

    const CVector anchor = KorvexSystem::GetBumperWorldPos(carrier);
    const CVector wheel = KorvexSystem::GetSuspectWheelWorldPos(suspect, KorvexSystem::m_nSnaredWheel);
    const CVector delta = wheel - anchor;
    const float d = Length(delta);

    // A length that is not a number (a vehicle thrown to infinity) snaps the rope too.
    if (!std::isfinite(d) || d > KorvexSystem::m_fMaxBreakLength) {
        Snap();
        return;
    }

    // One-sided spring-damper: it pulls, never pushes.
    if (d > kShortestPulledRope && d > KorvexSystem::m_fRestLength) {
        const CVector n{delta.x / d, delta.y / d, delta.z / d};
        const CVector& vs = suspect->entity.moveSpeed;
        const CVector& vc = carrier->entity.moveSpeed;
        const float s = Dot(vs - vc, n);  // > 0 while moving apart
        float force = KorvexSystem::m_fDampingStrength * s +
                      KorvexSystem::m_fSpringStrength * (d - KorvexSystem::m_fRestLength);
        // A force that is not finite (coefficients near the float limit, speeds that are
        // not numbers) is never applied: the rope snaps.
        if (!std::isfinite(force)) {
            Snap();
            return;
        }
        if (force < 0.0f) force = 0.0f;
        if (force > kForceCap) force = kForceCap;

        if (CPhysical::FuncProxy_ApplyMoveForce) {
            CPhysical::FuncProxy_ApplyMoveForce(reinterpret_cast<CPhysical*>(suspect),
                                                n * -force);
            CPhysical::FuncProxy_ApplyMoveForce(reinterpret_cast<CPhysical*>(carrier),
                                                n * (kCarrierShare * force));
        }
        if (s > 0.0f) {
            suspect->entity.moveSpeed.x -= n.x * kSeparationCut * s;
            suspect->entity.moveSpeed.y -= n.y * kSeparationCut * s;
        }
    }

    const bool playerInSuspect = driven == suspect;
    if (KorvexSystem::m_bLockRearWheel && suspect->kind == 0) {
        suspect->rearWheelA = 0.0f;
        suspect->rearWheelB = 0.0f;
        if (!playerInSuspect) {
            suspect->gasPedal = 0.0f;
            suspect->brakePedal = 1.0f;
        }
        if (KorvexSystem::m_bBurstTyre) suspect->wheelStatus[KorvexSystem::m_nSnaredWheel] = 1;
    }
    if (!playerInSuspect) {
        suspect->entity.moveSpeed.x *= kSnaredDrag;
        suspect->entity.moveSpeed.y *= kSnaredDrag;
    }
}

void RememberSuspectSlot(const CVehicle* suspect, int8_t flags) { g_suspectSlot = {suspect, flags}; }
void ForgetSuspectSlot() { g_suspectSlot = {}; }

void KorvexSystem::ReleaseTether() {
    m_pSuspectVeh = nullptr;
    ForgetSuspectSlot();
    m_State = STOWED;
    if (CVehicle* v = PlayerEligibleVehicle()) m_pPoliceVeh = v;
}
