#pragma once
// The snare device: every field and operation is static; the fields are the whole state
// of the device for one running game. Declared here, low in the room order, so that every
// room may read it; each field is written by one room only, and each operation says which
// room defines it. A room that needs another's field changed calls the owner's operation.
//
//   OnGameProcess (each frame) -> touches -> OnButtonTouched -> HandleDoubleClick
//                              -> Update -> RetryKorvexModel? -> HandleSingleClick?
//                                        -> ApplyDeployPose -> carrier -> TrySnareSuspect | rope
//   OnReInitGame / OnRestartGame -> OnGameReset
#include <cstdint>

#include "game/host_types.h"

enum SnareState : int32_t { STOWED = 0, ACTIVE = 1, SNARED = 2 };

class KorvexSystem {
public:
    // Settings, written by the snare room: their rows in snare/device_settings.h give the
    // values at load, bind them to the store at start-up and change them from the tab.
    static float m_fRestLength;
    static float m_fMaxBreakLength;
    static float m_fSpringStrength;
    static float m_fDampingStrength;
    static float m_fSnareRadius;
    static bool m_bBurstTyre;
    static bool m_bLockRearWheel;
    static bool m_bAlwaysMounted;
    static bool m_bPoliceOnly;
    static float m_fDeploySpeed;
    static float m_fBumperOffsetX;
    static float m_fBumperOffsetY;
    static float m_fBumperOffsetZ;
    static float m_fBumperRotX;
    static float m_fBumperRotY;
    static float m_fBumperRotZ;

    // Run-time state, written by the snare room (the other rooms: MountDevice,
    // FoldArmAtOnce, AdoptCarrier).
    static int32_t m_State;  // a SnareState
    static CVehicle* m_pPoliceVeh;
    static CVehicle* m_pSuspectVeh;
    static int32_t m_nSnaredWheel;
    static bool m_bBumperAttached;
    static float m_fDeployProgress;

    // Written by the assets room: the device model's load and unload.
    static bool m_bModelLoaded;

    // State, host functions and reset (snare/state.cpp).
    static void Init(void* handle, unsigned int base);
    static void OnGameReset();
    // Mounts (true) or removes the device.
    static void MountDevice(bool mounted);
    // The arm folded up with no animation, and the model posed so.
    static void FoldArmAtOnce();
    // `vehicle` carries the device when no vehicle does yet.
    static void AdoptCarrier(CVehicle* vehicle);

    // Eligibility and attachment points (snare/vehicle_points.cpp).
    static bool IsPoliceVehicle(CVehicle* vehicle);
    static CVector GetBumperWorldPos(CVehicle* vehicle);
    static CVector GetSuspectWheelWorldPos(CVehicle* vehicle, int wheel);

    // Snare search (snare/snare_search.cpp).
    static bool TrySnareSuspect(CVehicle* police);

    // Per-frame update (snare/frame_step.cpp) and rope (snare/tether.cpp).
    static void Update();
    static void ReleaseTether();

    // Button clicks (snare/button_input.cpp).
    static void OnButtonTouched();
    static void HandleSingleClick();
    static void HandleDoubleClick();

    // Models (assets/model_loader.cpp, assets/rope_model.cpp).
    static void LoadKorvexModel();      // a search now: game start, reset
    static void RetryKorvexModel();     // each frame and vehicle drawn: once a second at most
    static void ForgetModelOutcomes();  // reset: the next search at once, failures logged anew
    static void UnloadKorvexModel();
    static void LoadRopeModel();
    static void UnloadRopeModel();

    // Drawing (render/bumper_render.cpp, render/tether_render.cpp).
    static void RenderModel(CVehicle* vehicle);
    static void RenderTether();
};

// Event callbacks subscribed at start-up.
void OnGameProcess();   // snare/frame_step.cpp
void OnDrawHud();       // snare/hud_button.cpp
void OnReInitGame();    // snare/state.cpp
void OnRestartGame();   // snare/state.cpp
