#pragma once
// The on-screen button's layout and its editing: read by the input, the HUD and the
// settings tab, written by the snare room only (the drag, the settings table, and the two
// operations below for the settings tab).
#include <cstdint>

extern float g_fButtonX;      // centre on a 640-wide virtual screen
extern float g_fButtonY;      // centre on a 448-high virtual screen
extern float g_fButtonSize;   // side in 448-high virtual units
extern bool g_bLayoutEditMode;
extern int32_t g_nDragTouch;  // -1: no drag
extern bool g_bButtonPressed; // a touch lay on the button in the last processed frame

// Layout editing on or off; either way no touch drags the button.
void SetLayoutEditing(bool on);
// The layout the device ships with (the table's defaults), stored and saved.
void ResetButtonLayout();
