// The "Police Korvex" settings tab on the game's main settings menu: the two layout items,
// then one item per row of the settings table that has a tab slot. Every change takes
// effect at once and is written to the store and saved at once.
//
//   OnModLoad (menu present) -> BuildSettingsTab -> AddSettingsTab -> layout items
//                            -> rows by tab slot: AddSliderItem | AddChoiceItem
//   player changes an item   -> OnSettingChanged<row>(old, new) -> field, StoreSetting, Save
#include <array>
#include <cstddef>
#include <utility>

#include "settings/settings_tab.h"
#include "shell/config.h"
#include "snare/button_layout.h"
#include "snare/device_settings.h"

namespace {

const char* kOffOn[] = {"OFF", "ON"};

// ---------------------------------------------------------------------------------------
// The layout items
// ---------------------------------------------------------------------------------------
void OnEditLayout(int, int value) { SetLayoutEditing(value != 0); }

void OnResetLayout() { ResetButtonLayout(); }

// ---------------------------------------------------------------------------------------
// One callback and one formatter per table row
// ---------------------------------------------------------------------------------------
template <int kRow>
void OnSettingChanged(int, int value) {
    const SettingRow& row = kSettingRows[kRow];
    if (row.boolField)
        ApplyChoiceValue(row, value);
    else
        ApplySliderValue(row, value);
    if (!cfg) return;
    StoreSetting(row);
    cfg->Save();
}

// Each slider's formatter owns one 32-character buffer, rewritten at each call.
template <int kRow>
const char* FormatSetting(int value) {
    static char text[32];
    FormatSliderValue(kSettingRows[kRow], value, text, sizeof text);
    return text;
}

struct RowCallbacks {
    MenuChangeFn onChange;
    MenuFormatFn format;
};

template <size_t... kRows>
constexpr std::array<RowCallbacks, sizeof...(kRows)> MakeCallbacks(std::index_sequence<kRows...>) {
    return {{{&OnSettingChanged<int(kRows)>, &FormatSetting<int(kRows)>}...}};
}

constexpr std::array<RowCallbacks, kSettingCount> kCallbacks =
    MakeCallbacks(std::make_index_sequence<kSettingCount>());

}  // namespace

// ---------------------------------------------------------------------------------------
// Building the tab
// ---------------------------------------------------------------------------------------
void BuildSettingsTab(SettingsMenu* menu) {
    if (!menu) return;
    const uintptr_t tab = menu->AddSettingsTab("Police Korvex", "menu_mainsettings");

    menu->AddChoiceItem(tab, "Edit Layout In-Game", g_bLayoutEditMode ? 1 : 0, 0, 1, kOffOn,
                        OnEditLayout, nullptr);
    menu->AddButtonItem(tab, "Reset Layout to Default", OnResetLayout);

    for (int slot = 1; slot <= kSettingCount; ++slot) {
        for (int i = 0; i < kSettingCount; ++i) {
            const SettingRow& row = kSettingRows[i];
            if (row.tabSlot != slot) continue;
            if (row.boolField)
                menu->AddChoiceItem(tab, row.label, TabValue(row), 0, 1, kOffOn,
                                    kCallbacks[size_t(i)].onChange, nullptr);
            else
                menu->AddSliderItem(tab, row.label, TabValue(row), row.min, row.max,
                                    kCallbacks[size_t(i)].onChange, kCallbacks[size_t(i)].format,
                                    nullptr);
        }
    }
}
