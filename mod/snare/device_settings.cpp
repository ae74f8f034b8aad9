// The settings table's rows and what is made from them: the fields with their values at
// load, the start-up binds, the tab items' values and texts, and the saves.
#include "snare/device_settings.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "shell/config.h"

// The fields, each with its row's default.
#define KORVEX_SETTING_FIELD(id, section, key, field, def, ...) decltype(field) field = def;
KORVEX_SETTINGS(KORVEX_SETTING_FIELD)
#undef KORVEX_SETTING_FIELD

namespace {

// A stored break length below this gives the one the device ships with.
constexpr float kShortestBreakLength = 35.0f;

void KeepBreakLength() {
    if (KorvexSystem::m_fMaxBreakLength < kShortestBreakLength)
        KorvexSystem::m_fMaxBreakLength = kSettingRows[kSettingMaxBreakLength].defaultValue;
}

// The device is mounted whenever it is always mounted, and unmounted when that is switched off.
void MountWithSetting() { KorvexSystem::m_bBumperAttached = KorvexSystem::m_bAlwaysMounted; }

constexpr float* FloatField(float& field) { return &field; }
constexpr float* FloatField(bool&) { return nullptr; }
constexpr bool* BoolField(float&) { return nullptr; }
constexpr bool* BoolField(bool& field) { return &field; }

void FollowUp(const SettingRow& row) {
    if (row.followUp) row.followUp();
}

}  // namespace

#define KORVEX_SETTING_ROW(id, section, key, field, def, followUp, slot, label, min, max, steps, format) \
    {section, key, FloatField(field), BoolField(field), float(def), followUp, slot, label, min, max, steps, format},
const SettingRow kSettingRows[kSettingCount] = {KORVEX_SETTINGS(KORVEX_SETTING_ROW)};
#undef KORVEX_SETTING_ROW

void BindDeviceSettings() {
    for (const SettingRow& row : kSettingRows) {
        if (row.floatField) {
            const float def = row.defaultValue;
            ConfigEntry* e = cfg->Bind(row.key, def, row.section);
            *row.floatField = e ? e->GetFloat() : def;
        } else {
            const bool def = row.defaultValue != 0.0f;
            ConfigEntry* e = cfg->Bind(row.key, def, row.section);
            *row.boolField = e ? e->GetInt() != 0 : def;
        }
        FollowUp(row);
    }
}

void ApplySliderValue(const SettingRow& row, int value) {
    *row.floatField = static_cast<float>(value) / row.steps;
    FollowUp(row);
}

void ApplyChoiceValue(const SettingRow& row, int value) {
    *row.boolField = value != 0;
    FollowUp(row);
}

// A stored value outside the slider's range starts the slider at the nearer end (one that
// is not a number at the lower end), never rounded past what an int holds.
int TabValue(const SettingRow& row) {
    if (row.boolField) return *row.boolField ? 1 : 0;
    const float scaled = *row.floatField * row.steps;
    if (!(scaled >= static_cast<float>(row.min))) return row.min;
    if (scaled > static_cast<float>(row.max)) return row.max;
    return static_cast<int>(std::lround(scaled));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void FormatSliderValue(const SettingRow& row, int value, char* text, int size) {
    if (row.steps == 1.0f)
        std::snprintf(text, size_t(size), row.format, value);
    else
        std::snprintf(text, size_t(size), row.format,
                      static_cast<double>(static_cast<float>(value) / row.steps));
}
#pragma GCC diagnostic pop

void StoreSetting(const SettingRow& row) {
    if (row.floatField) {
        const float value = *row.floatField;
        if (ConfigEntry* entry = cfg->Bind(row.key, value, row.section)) entry->SetFloat(value);
    } else {
        const bool value = *row.boolField;
        if (ConfigEntry* entry = cfg->Bind(row.key, value, row.section)) entry->SetBool(value);
    }
}

void ResetButtonLayout() {
    for (SettingId id : {kSettingButtonX, kSettingButtonY, kSettingButtonSize})
        *kSettingRows[id].floatField = kSettingRows[id].defaultValue;
    SaveButtonLayout();
}

void SaveButtonLayout() {
    if (!cfg) return;
    StoreSetting(kSettingRows[kSettingButtonX]);
    StoreSetting(kSettingRows[kSettingButtonY]);
    StoreSetting(kSettingRows[kSettingButtonSize]);
    cfg->Save();
}
