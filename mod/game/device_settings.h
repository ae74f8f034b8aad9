#pragma once
// The device's stored settings: one row each, from which start-up binds them, the settings
// tab makes its items and the layout is saved.
//
//   OnModLoad -> BindDeviceSettings  each row in order: Bind(key, field's value at load)
//                                    -> field -> the row's follow-up
//   settings tab item changed -> ApplySliderValue / ApplyChoiceValue -> StoreSetting -> Save
//   layout drag ends, layout reset -> SaveButtonLayout
//
// Adding a setting: one row here and its field in the device state.
#include "game/korvex_system.h"

// X(id, section, key, field, follow-up, tab slot, label, min, max, steps, format), in the
// order the keys are bound at start-up (and so first written to the store).
//   follow-up: run after the field takes a value (start-up and tab), or nullptr
//   tab slot: place in the settings tab after its two layout items; 0: not in the tab
//   steps: slider steps per unit of a float field (field = slider / steps)
//   format: the slider's text, of the slider value when steps is 1, else of the field;
//           a bool field is an OFF/ON choice
#define KORVEX_SETTINGS(X) \
    X(ButtonX, "UI", "ButtonX", g_fButtonX, nullptr,                                                 \
      0, nullptr, 0, 0, 1, nullptr)                                                                  \
    X(ButtonY, "UI", "ButtonY", g_fButtonY, nullptr,                                                 \
      0, nullptr, 0, 0, 1, nullptr)                                                                  \
    X(ButtonSize, "UI", "ButtonSize", g_fButtonSize, nullptr,                                        \
      1, "Button Size", 20, 120, 1, "%d px")                                                         \
    X(RestLength, "Physics", "RestLength", KorvexSystem::m_fRestLength, nullptr,                     \
      11, "Tether Length", 15, 100, 10, "%.1f m")                                                    \
    X(MaxBreakLength, "Physics", "MaxBreakLength", KorvexSystem::m_fMaxBreakLength, KeepBreakLength, \
      0, nullptr, 0, 0, 1, nullptr)                                                                  \
    X(SpringStrength, "Physics", "SpringStrength", KorvexSystem::m_fSpringStrength, nullptr,         \
      12, "Spring Strength", 10, 80, 1, "%d")                                                        \
    X(DampingStrength, "Physics", "DampingStrength", KorvexSystem::m_fDampingStrength, nullptr,      \
      0, nullptr, 0, 0, 1, nullptr)                                                                  \
    X(SnareRadius, "Physics", "SnareRadius", KorvexSystem::m_fSnareRadius, nullptr,                  \
      10, "Snare Contact Radius", 50, 300, 100, "%.2f m")                                            \
    X(PoliceVehiclesOnly, "Settings", "PoliceVehiclesOnly", KorvexSystem::m_bPoliceOnly, nullptr,    \
      0, nullptr, 0, 1, 1, nullptr)                                                                  \
    X(BurstTyreOnSnare, "Settings", "BurstTyreOnSnare", KorvexSystem::m_bBurstTyre, nullptr,         \
      13, "Burst Tyre", 0, 1, 1, nullptr)                                                            \
    X(LockRearWheel, "Settings", "LockRearWheel", KorvexSystem::m_bLockRearWheel, nullptr,           \
      0, nullptr, 0, 1, 1, nullptr)                                                                  \
    X(AlwaysMounted, "Model", "AlwaysMounted", KorvexSystem::m_bAlwaysMounted, MountWithSetting,     \
      2, "Always Mounted", 0, 1, 1, nullptr)                                                         \
    X(BumperOffsetX, "Model", "BumperOffsetX", KorvexSystem::m_fBumperOffsetX, nullptr,              \
      4, "Offset Left/Right", -150, 150, 100, "%+.2f m")                                             \
    X(BumperOffsetY, "Model", "BumperOffsetY", KorvexSystem::m_fBumperOffsetY, nullptr,              \
      3, "Offset Forward/Back", -200, 200, 100, "%+.2f m")                                           \
    X(BumperOffsetZ, "Model", "BumperOffsetZ", KorvexSystem::m_fBumperOffsetZ, nullptr,              \
      5, "Offset Up/Down", -150, 150, 100, "%+.2f m")                                                \
    X(BumperRotX, "Model", "BumperRotX", KorvexSystem::m_fBumperRotX, nullptr,                       \
      6, "Rotation Pitch X", -180, 180, 1, "%+d deg")                                                \
    X(BumperRotY, "Model", "BumperRotY", KorvexSystem::m_fBumperRotY, nullptr,                       \
      7, "Rotation Roll Y", -180, 180, 1, "%+d deg")                                                 \
    X(BumperRotZ, "Model", "BumperRotZ", KorvexSystem::m_fBumperRotZ, nullptr,                       \
      8, "Rotation Yaw Z", -180, 180, 1, "%+d deg")                                                  \
    X(DeploySpeed, "Model", "DeploySpeed", KorvexSystem::m_fDeploySpeed, nullptr,                    \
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
    void (*followUp)();
    int tabSlot;
    const char* label;
    int min, max;
    float steps;
    const char* format;
};
extern const SettingRow kSettingRows[kSettingCount];

// Start-up: binds every row, in order, with its field's value at load as the default, and
// takes the stored value into the field.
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
