// The frame step: once per frame, after the game's own frame processing, the button's
// touches and then the device's update, in this order.
//
//   OnGameProcess()
//     -> ProcessButtonTouches()              touches, layout drag or press (button_input.cpp)
//     -> KorvexSystem::Update()
//        -> FrameTime()                      (tether.cpp)
//        -> RetryKorvexModel()               until the model is loaded, once a second
//        -> RunPendingSingleClick()          once the double-click window has run out
//        -> AnimateArm(dt)                   (tether.cpp)
//        -> TrackCarrier()                   (tether.cpp)
//        -> player's vehicle                 may become the carrier
//        -> RopeStep(C) | TrySnareSuspect(C) (tether.cpp, snare_search.cpp)
//
// Allocates nothing.
#include "game/korvex_system.h"
#include "snare/snare_world.h"

void OnGameProcess() {
    ProcessButtonTouches();
    KorvexSystem::Update();
}

void KorvexSystem::Update() {
    const float dt = FrameTime();

    if (!m_bModelLoaded) RetryKorvexModel();

    RunPendingSingleClick();

    AnimateArm(dt);

    CVehicle* carrier = TrackCarrier();

    CVehicle* driven = FocusPlayerVehicle();
    if (driven && IsPoliceVehicle(driven)) {
        if (m_State != SNARED) {
            m_pPoliceVeh = driven;
            carrier = driven;
        } else if (driven != m_pSuspectVeh && driven != carrier) {
            // Taking another eligible vehicle drops the rope.
            ReleaseTether();
            m_pPoliceVeh = driven;
            carrier = driven;
        }
    }

    if (m_State == SNARED) {
        RopeStep(carrier, driven);
    } else if (m_State == ACTIVE) {
        if (carrier && driven == carrier) TrySnareSuspect(carrier);
    }
}
