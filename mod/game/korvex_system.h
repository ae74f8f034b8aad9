#pragma once
// The snare device: every field and operation is static; the fields are the whole state
// of the device for one running game. Declared here, low in the room order, so that every
// room may read it; each operation says which room defines it.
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
    // Settings (bound to the store at start-up: the rows of game/device_settings.h).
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

    // Run-time state.
    static int32_t m_State;  // a SnareState
    static CVehicle* m_pPoliceVeh;
    static CVehicle* m_pSuspectVeh;
    static int32_t m_nSnaredWheel;
    static bool m_bBumperAttached;
    static float m_fDeployProgress;
    static bool m_bModelLoaded;

    // State, host functions and reset (snare/state.cpp).
    static void Init(void* handle, unsigned int base);
    static void OnGameReset();

    // Eligibility and attachment points (snare/vehicle_points.cpp).
    static bool IsPoliceVehicle(CVehicle* vehicle);
    static CVector GetBumperWorldPos(CVehicle* vehicle);
    static CVector GetSuspectWheelWorldPos(CVehicle* vehicle, int wheel);

    // Snare search (snare/snare_search.cpp).
    static bool TrySnareSuspect(CVehicle* police);

    // Per-frame update and rope (snare/tether.cpp).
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
void OnGameProcess();   // snare/button_input.cpp
void OnDrawHud();       // snare/hud_button.cpp
void OnReInitGame();    // snare/state.cpp
void OnRestartGame();   // snare/state.cpp

// ---------------------------------------------------------------------------------------
// File-level state of the snare room (snare/state.cpp)
// ---------------------------------------------------------------------------------------
struct TouchPoint {
    bool active;
    float x;  // pixels from the screen's left edge
    float y;  // pixels from the screen's top edge
};

extern bool g_bClickPending;
extern uint32_t g_nFirstClickTime;
extern bool g_bPoseApplied;
// The button layout the device ships with (and the settings tab's reset gives back).
constexpr float kDefaultButtonX = 570.0f;
constexpr float kDefaultButtonY = 220.0f;
constexpr float kDefaultButtonSize = 52.0f;

extern float g_fButtonX;      // centre on a 640-wide virtual screen
extern float g_fButtonY;      // centre on a 448-high virtual screen
extern float g_fButtonSize;   // side in 448-high virtual units
extern bool g_bLayoutEditMode;
extern int32_t g_nDragTouch;  // -1: no drag
extern bool g_bButtonPressed;
extern TouchPoint g_aTouchPoints[kTouchSlots];
extern RwTexture* g_pButtonTexture;
extern bool g_bButtonTextureTried;
