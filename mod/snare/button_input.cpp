// The on-screen button: touches, clicks, layout editing.
//
//   OnGameProcess (frame_step.cpp) -> ProcessButtonTouches()
//     -> CopyTouches()
//     -> layout editing: EditLayout() -> SaveButtonLayout() when the dragging finger lifts
//        or: live rule -> hit test -> OnButtonTouched() on a new press
//   OnButtonTouched() -> second press within 280 ms: HandleDoubleClick()
//                     -> otherwise pending: Update() -> RunPendingSingleClick()
//                        -> HandleSingleClick() once the 280 ms have run out
//   CurrentButtonSquare() (snare_world.h) -> the square the touches hit and the HUD draws
//
// Runs every frame; allocates nothing.
#include "assets/glb_mesh.h"  // ApplyDeployPose
#include "game/korvex_system.h"
#include "shell/logger.h"
#include "snare/button_layout.h"
#include "snare/device_settings.h"  // SaveButtonLayout
#include "snare/snare_world.h"

// The click machine: a first press waiting for a possible second one.
bool g_bClickPending = false;
uint32_t g_nFirstClickTime = 0;  // game time in ms of that first press

bool g_bLayoutEditMode = false;
int32_t g_nDragTouch = -1;
bool g_bButtonPressed = false;

// The game's touches as the last frame saw them.
struct TouchPoint {
    bool active;
    float x;  // pixels from the screen's left edge
    float y;  // pixels from the screen's top edge
};
TouchPoint g_aTouchPoints[kTouchSlots] = {};

namespace {

constexpr float kDragCatchMargin = 20.0f;  // pixels around the button that catch a drag
constexpr float kCentreMinX = 20.0f, kCentreMaxX = 620.0f;
constexpr float kCentreMinY = 20.0f, kCentreMaxY = 428.0f;
constexpr uint32_t kDoubleClickMs = 280;  // inclusive: a second press this soon is a double

// Touches that are not down keep their last position.
void CopyTouches() {
    const CTouchPoint* points = ValueProxy_Points::Get();
    for (int i = 0; i < kTouchSlots; ++i) {
        TouchPoint& t = g_aTouchPoints[i];
        const uint32_t state = points ? points[i].state : 0;
        if (state == 2 || state == 3) {
            t.active = true;
            t.x = static_cast<float>(points[i].x);
            t.y = static_cast<float>(points[i].y);
        } else {
            t.active = false;
        }
    }
}

bool Inside(const TouchPoint& t, float left, float top, float right, float bottom) {
    return t.active && left <= t.x && t.x <= right && top <= t.y && t.y <= bottom;
}

void EditLayout(const ButtonSquare& b) {
    if (g_nDragTouch == -1) {
        for (int i = 0; i < kTouchSlots; ++i) {
            if (Inside(g_aTouchPoints[i], b.left - kDragCatchMargin, b.top - kDragCatchMargin,
                       b.right + kDragCatchMargin, b.bottom + kDragCatchMargin)) {
                g_nDragTouch = i;
                return;
            }
        }
        return;
    }
    // Any index other than -1 is expected to be a touch slot; one that is not ends the drag.
    const bool valid = g_nDragTouch >= 0 && g_nDragTouch < kTouchSlots;
    if (valid && g_aTouchPoints[g_nDragTouch].active) {
        const TouchPoint& t = g_aTouchPoints[g_nDragTouch];
        g_fButtonX = t.x / b.sx;
        g_fButtonY = t.y / b.sy;
        if (g_fButtonX < kCentreMinX)
            g_fButtonX = kCentreMinX;
        else if (g_fButtonX > kCentreMaxX)
            g_fButtonX = kCentreMaxX;
        if (g_fButtonY < kCentreMinY)
            g_fButtonY = kCentreMinY;
        else if (g_fButtonY > kCentreMaxY)
            g_fButtonY = kCentreMaxY;
        return;
    }
    g_nDragTouch = -1;
    SaveButtonLayout();
}

void ResetToStowed() {
    KorvexSystem::m_State = STOWED;
    KorvexSystem::m_fDeployProgress = 0.0f;
}

}  // namespace

void ProcessButtonTouches() {
    CopyTouches();
    const ButtonSquare b = CurrentButtonSquare();

    if (g_bLayoutEditMode) {
        EditLayout(b);
        return;
    }
    if (!ButtonLive()) {
        g_bButtonPressed = false;
        return;
    }

    const bool wasPressed = g_bButtonPressed;
    g_bButtonPressed = false;
    for (int i = 0; i < kTouchSlots; ++i) {
        if (Inside(g_aTouchPoints[i], b.left, b.top, b.right, b.bottom)) {
            g_bButtonPressed = true;
            break;
        }
    }
    // A press counts once, on the first frame a finger lies on the button.
    if (g_bButtonPressed && !wasPressed) KorvexSystem::OnButtonTouched();
}

void SetLayoutEditing(bool on) {
    g_nDragTouch = -1;
    g_bLayoutEditMode = on;
}

void KorvexSystem::OnButtonTouched() {
    if (!ButtonLive()) return;
    const uint32_t now = CTimer::ValueProxy_m_snTimeInMilliseconds::Get();
    if (g_bClickPending && static_cast<uint32_t>(now - g_nFirstClickTime) <= kDoubleClickMs) {
        g_bClickPending = false;
        HandleDoubleClick();
        return;
    }
    g_nFirstClickTime = now;
    g_bClickPending = true;
}

void RunPendingSingleClick() {
    if (!g_bClickPending) return;
    const uint32_t now = CTimer::ValueProxy_m_snTimeInMilliseconds::Get();
    if (static_cast<uint32_t>(now - g_nFirstClickTime) > kDoubleClickMs) {
        g_bClickPending = false;
        KorvexSystem::HandleSingleClick();
    }
}

void DropPendingClick() { g_bClickPending = false; }

void KorvexSystem::HandleSingleClick() {
    if (!m_bBumperAttached) return;
    switch (m_State) {
        case SNARED:
            ReleaseTether();
            logger->Info("Korvex: Single-click -> Tali dilepas!");
            break;
        case ACTIVE:
            m_State = STOWED;
            logger->Info("Korvex: Single-click -> Lengan dilipat naik ke atas (Standby)");
            break;
        case STOWED:
            m_State = ACTIVE;
            logger->Info("Korvex: Single-click -> Lengan turun ke bawah & AKTIF!");
            break;
        default:
            break;
    }
}

void KorvexSystem::HandleDoubleClick() {
    if (m_bAlwaysMounted) {
        if (m_State == SNARED) ReleaseTether();
        m_bBumperAttached = true;
        ResetToStowed();
        ApplyDeployPose(0.0f);
        logger->Info(
            "Korvex: Double-click (AlwaysMounted aktif) -> Reset ke STOWED tanpa menghapus bumper");
    } else if (m_bBumperAttached) {
        if (m_State == SNARED) ReleaseTether();
        m_bBumperAttached = false;
        ResetToStowed();
        ApplyDeployPose(0.0f);
        logger->Info("Korvex: Double-click -> Object bumper dihilangkan!");
    } else {
        m_State = STOWED;
        m_bBumperAttached = true;
        m_fDeployProgress = 0.0f;
        ApplyDeployPose(0.0f);
        logger->Info("Korvex: Double-click -> Object bumper dimunculkan!");
    }
}
