#pragma once
// The device's stored settings: one row each, from which the fields take their values at
// load, start-up binds them, the settings tab makes its items and the layout is saved.
//
//   library load -> each row's field = the row's default
//   OnModLoad -> BindDeviceSettings  each row in order: Bind(key, default) -> field
//                                    -> the row's follow-up
//   settings tab item changed -> ApplySliderValue / ApplyChoiceValue -> StoreSetting -> Save
//   layout drag ends, layout reset -> SaveButtonLayout
//
// Adding a setting: one row here and its field's declaration in the device state.
#include "game/korvex_system.h"
#include "snare/button_layout.h"

// X(id, section, key, field, default, follow-up, tab slot, label, min, max, steps, format),
// in the order the keys are bound at start-up (and so first written to the store).
//   default: the field's value at load and the key's when the store has none
//   follow-up: run after the field takes a value (start-up and tab), or nullptr
//   tab slot: place in the settings tab after its two layout items; 0: not in the tab
//   steps: slider steps per unit of a float field (field = slider / steps)
//   format: the slider's text, of the slider value when steps is 1, else of the field;
//           a bool field is an OFF/ON choice
#define KORVEX_SETTINGS(X) \
    X(ButtonX, "UI", "ButtonX", g_fButtonX, 570.0f, nullptr,                                                \
      0, nullptr, 0, 0, 1, nullptr)                                                                         \
    X(ButtonY, "UI", "ButtonY", g_fButtonY, 220.0f, nullptr,                                                \
      0, nullptr, 0, 0, 1, nullptr)                                                                         \
    X(ButtonSize, "UI", "ButtonSize", g_fButtonSize, 52.0f, nullptr,                                        \
      1, "Button Size", 20, 120, 1, "%d px")                                                                \
    X(RestLength, "Physics", "RestLength", KorvexSystem::m_fRestLength, 4.0f, nullptr,                      \
      11, "Tether Length", 15, 100, 10, "%.1f m")                                                           \
    X(MaxBreakLength, "Physics", "MaxBreakLength", KorvexSystem::m_fMaxBreakLength, 45.0f, KeepBreakLength, \
      0, nullptr, 0, 0, 1, nullptr)                                                                         \
    X(SpringStrength, "Physics", "SpringStrength", KorvexSystem::m_fSpringStrength, 65.0f, nullptr,         \
      12, "Spring Strength", 10, 80, 1, "%d")                                                               \
    X(DampingStrength, "Physics", "DampingStrength", KorvexSystem::m_fDampingStrength, 15.0f, nullptr,      \
      0, nullptr, 0, 0, 1, nullptr)                                                                         \
    X(SnareRadius, "Physics", "SnareRadius", KorvexSystem::m_fSnareRadius, 1.25f, nullptr,                  \
      10, "Snare Contact Radius", 50, 300, 100, "%.2f m")                                                   \
    X(PoliceVehiclesOnly, "Settings", "PoliceVehiclesOnly", KorvexSystem::m_bPoliceOnly, false, nullptr,    \
      0, nullptr, 0, 1, 1, nullptr)                                                                         \
    X(BurstTyreOnSnare, "Settings", "BurstTyreOnSnare", KorvexSystem::m_bBurstTyre, true, nullptr,          \
      13, "Burst Tyre", 0, 1, 1, nullptr)                                                                   \
    X(LockRearWheel, "Settings", "LockRearWheel", KorvexSystem::m_bLockRearWheel, true, nullptr,            \
      0, nullptr, 0, 1, 1, nullptr)                                                                         \
    X(AlwaysMounted, "Model", "AlwaysMounted", KorvexSystem::m_bAlwaysMounted, true, MountWithSetting,      \
      2, "Always Mounted", 0, 1, 1, nullptr)                                                                \
    X(BumperOffsetX, "Model", "BumperOffsetX", KorvexSystem::m_fBumperOffsetX, 0.0f, nullptr,               \
      4, "Offset Left/Right", -150, 150, 100, "%+.2f m")                                                    \
    X(BumperOffsetY, "Model", "BumperOffsetY", KorvexSystem::m_fBumperOffsetY, 0.0f, nullptr,               \
      3, "Offset Forward/Back", -200, 200, 100, "%+.2f m")                                                  \
    X(BumperOffsetZ, "Model", "BumperOffsetZ", KorvexSystem::m_fBumperOffsetZ, 0.0f, nullptr,               \
      5, "Offset Up/Down", -150, 150, 100, "%+.2f m")                                                       \
    X(BumperRotX, "Model", "BumperRotX", KorvexSystem::m_fBumperRotX, 0.0f, nullptr,                        \
      6, "Rotation Pitch X", -180, 180, 1, "%+d deg")                                                       \
    X(BumperRotY, "Model", "BumperRotY", KorvexSystem::m_fBumperRotY, 0.0f, nullptr,                        \
      7, "Rotation Roll Y", -180, 180, 1, "%+d deg")                                                        \
    X(BumperRotZ, "Model", "BumperRotZ", KorvexSystem::m_fBumperRotZ, 0.0f, nullptr,                        \
      8, "Rotation Yaw Z", -180, 180, 1, "%+d deg")                                                         \
    X(DeploySpeed, "Model", "DeploySpeed", KorvexSystem::m_fDeploySpeed, 3.0f, nullptr,                     \
      9, "Deploy Speed", 1, 10, 2, "%.1fx")

enum SettingId : int {
#define KORVEX_SETTING_ID(id, ...) kSetting##id,
    KORVEX_SETTINGS(KORVEX_SETTING_ID)
#undef KORVEX_SETTING_ID
    kSettingCount
};

struct SettingRow {
    const char* section;
    const char* key;
    float* floatField;  // one of the two is set
    bool* boolField;
    float defaultValue;  // a bool field's: 1 or 0
    void (*followUp)();
    int tabSlot;
    const char* label;
    int min, max;
    float steps;
    const char* format;
};
extern const SettingRow kSettingRows[kSettingCount];

// Start-up: binds every row, in order, with its default, and takes the stored value into
// the field.
void BindDeviceSettings();

// The field of a tab item from the item's value, then its follow-up.
void ApplySliderValue(const SettingRow& row, int value);
void ApplyChoiceValue(const SettingRow& row, int value);
// The tab item's starting value from the field (a slider's rounded, halves away from zero).
int TabValue(const SettingRow& row);
// The slider's text for `value` into `text`.
void FormatSliderValue(const SettingRow& row, int value, char* text, int size);

// Writes the field's value to the store (bound with it as the default); not saved yet.
void StoreSetting(const SettingRow& row);
// Stores ButtonX, ButtonY and ButtonSize, then saves; nothing without a store.
void SaveButtonLayout();
