// The "Police Korvex" settings tab: fifteen items on the game's main settings menu. Every
// change takes effect at once and is written to the store and saved at once.
//
//   OnModLoad (menu present) -> BuildSettingsTab -> AddSettingsTab, Add*Item x 15
//   player changes an item   -> On<Item>(old, new) -> field, Bind + Set*, cfg->Save()
//
// Sections: storing a change, the items' callbacks and formatters, building the tab.
#include <cmath>
#include <cstdio>

#include "settings/settings_tab.h"
#include "shell/config.h"
#include "snare/korvex_system.h"

namespace {

// ---------------------------------------------------------------------------------------
// Storing a change
// ---------------------------------------------------------------------------------------
void StoreFloat(const char* section, const char* key, float value) {
    if (!cfg) return;
    if (ConfigEntry* entry = cfg->Bind(key, value, section)) entry->SetFloat(value);
    cfg->Save();
}

void StoreBool(const char* section, const char* key, bool value) {
    if (!cfg) return;
    if (ConfigEntry* entry = cfg->Bind(key, value, section)) entry->SetBool(value);
    cfg->Save();
}

// Nearest integer, halves away from zero.
int Rounded(float value) { return static_cast<int>(std::lround(value)); }

const char* kOffOn[] = {"OFF", "ON"};

// The button layout's defaults.
constexpr float kDefaultButtonX = 570.0f;
constexpr float kDefaultButtonY = 220.0f;
constexpr float kDefaultButtonSize = 52.0f;

// ---------------------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------------------
void OnEditLayout(int, int value) {
    g_nDragTouch = -1;
    g_bLayoutEditMode = value != 0;
}

void OnResetLayout() {
    g_fButtonY = kDefaultButtonY;
    g_fButtonSize = kDefaultButtonSize;
    g_fButtonX = kDefaultButtonX;
    if (!cfg) return;
    const struct {
        const char* key;
        float value;
    } layout[] = {{"ButtonX", g_fButtonX}, {"ButtonY", g_fButtonY}, {"ButtonSize", g_fButtonSize}};
    for (const auto& item : layout)
        if (ConfigEntry* entry = cfg->Bind(item.key, item.value, "UI")) entry->SetFloat(item.value);
    cfg->Save();
}

void OnButtonSize(int, int value) {
    g_fButtonSize = static_cast<float>(value);
    StoreFloat("UI", "ButtonSize", g_fButtonSize);
}

void OnAlwaysMounted(int, int value) {
    KorvexSystem::m_bAlwaysMounted = value != 0;
    KorvexSystem::m_bBumperAttached = value != 0;
    StoreBool("Model", "AlwaysMounted", KorvexSystem::m_bAlwaysMounted);
}

void OnOffsetY(int, int value) {
    KorvexSystem::m_fBumperOffsetY = static_cast<float>(value) / 100.0f;
    StoreFloat("Model", "BumperOffsetY", KorvexSystem::m_fBumperOffsetY);
}

void OnOffsetX(int, int value) {
    KorvexSystem::m_fBumperOffsetX = static_cast<float>(value) / 100.0f;
    StoreFloat("Model", "BumperOffsetX", KorvexSystem::m_fBumperOffsetX);
}

void OnOffsetZ(int, int value) {
    KorvexSystem::m_fBumperOffsetZ = static_cast<float>(value) / 100.0f;
    StoreFloat("Model", "BumperOffsetZ", KorvexSystem::m_fBumperOffsetZ);
}

void OnRotX(int, int value) {
    KorvexSystem::m_fBumperRotX = static_cast<float>(value);
    StoreFloat("Model", "BumperRotX", KorvexSystem::m_fBumperRotX);
}

void OnRotY(int, int value) {
    KorvexSystem::m_fBumperRotY = static_cast<float>(value);
    StoreFloat("Model", "BumperRotY", KorvexSystem::m_fBumperRotY);
}

void OnRotZ(int, int value) {
    KorvexSystem::m_fBumperRotZ = static_cast<float>(value);
    StoreFloat("Model", "BumperRotZ", KorvexSystem::m_fBumperRotZ);
}

void OnDeploySpeed(int, int value) {
    KorvexSystem::m_fDeploySpeed = static_cast<float>(value) * 0.5f;
    StoreFloat("Model", "DeploySpeed", KorvexSystem::m_fDeploySpeed);
}

void OnSnareRadius(int, int value) {
    KorvexSystem::m_fSnareRadius = static_cast<float>(value) / 100.0f;
    StoreFloat("Physics", "SnareRadius", KorvexSystem::m_fSnareRadius);
}

void OnRestLength(int, int value) {
    KorvexSystem::m_fRestLength = static_cast<float>(value) / 10.0f;
    StoreFloat("Physics", "RestLength", KorvexSystem::m_fRestLength);
}

void OnSpringStrength(int, int value) {
    KorvexSystem::m_fSpringStrength = static_cast<float>(value);
    StoreFloat("Physics", "SpringStrength", KorvexSystem::m_fSpringStrength);
}

void OnBurstTyre(int, int value) {
    KorvexSystem::m_bBurstTyre = value != 0;
    StoreBool("Settings", "BurstTyreOnSnare", KorvexSystem::m_bBurstTyre);
}

// Each slider's formatter owns one 32-character buffer, rewritten at each call.
const char* FormatButtonSize(int value) {
    static char text[32];
    std::snprintf(text, sizeof text, "%d px", value);
    return text;
}

template <int kSlot>
const char* FormatMetresSigned(int value) {  // one instance per offset slider
    static char text[32];
    std::snprintf(text, sizeof text, "%+.2f m", static_cast<double>(static_cast<float>(value) / 100.0f));
    return text;
}

template <int kSlot>
const char* FormatDegrees(int value) {  // one instance per rotation slider
    static char text[32];
    std::snprintf(text, sizeof text, "%+d deg", value);
    return text;
}

const char* FormatDeploySpeed(int value) {
    static char text[32];
    std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(static_cast<float>(value) * 0.5f));
    return text;
}

const char* FormatSnareRadius(int value) {
    static char text[32];
    std::snprintf(text, sizeof text, "%.2f m", static_cast<double>(static_cast<float>(value) / 100.0f));
    return text;
}

const char* FormatRestLength(int value) {
    static char text[32];
    std::snprintf(text, sizeof text, "%.1f m", static_cast<double>(static_cast<float>(value) / 10.0f));
    return text;
}

const char* FormatSpringStrength(int value) {
    static char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building the tab
// ---------------------------------------------------------------------------------------
void BuildSettingsTab(SettingsMenu* menu) {
    if (!menu) return;
    using K = KorvexSystem;
    const uintptr_t tab = menu->AddSettingsTab("Police Korvex", "menu_mainsettings");

    menu->AddChoiceItem(tab, "Edit Layout In-Game", g_bLayoutEditMode ? 1 : 0, 0, 1, kOffOn,
                        OnEditLayout, nullptr);
    menu->AddButtonItem(tab, "Reset Layout to Default", OnResetLayout);
    menu->AddSliderItem(tab, "Button Size", Rounded(g_fButtonSize), 20, 120, OnButtonSize,
                        FormatButtonSize, nullptr);
    menu->AddChoiceItem(tab, "Always Mounted", K::m_bAlwaysMounted ? 1 : 0, 0, 1, kOffOn,
                        OnAlwaysMounted, nullptr);
    menu->AddSliderItem(tab, "Offset Forward/Back", Rounded(K::m_fBumperOffsetY * 100.0f), -200,
                        200, OnOffsetY, FormatMetresSigned<0>, nullptr);
    menu->AddSliderItem(tab, "Offset Left/Right", Rounded(K::m_fBumperOffsetX * 100.0f), -150, 150,
                        OnOffsetX, FormatMetresSigned<1>, nullptr);
    menu->AddSliderItem(tab, "Offset Up/Down", Rounded(K::m_fBumperOffsetZ * 100.0f), -150, 150,
                        OnOffsetZ, FormatMetresSigned<2>, nullptr);
    menu->AddSliderItem(tab, "Rotation Pitch X", Rounded(K::m_fBumperRotX), -180, 180, OnRotX,
                        FormatDegrees<0>, nullptr);
    menu->AddSliderItem(tab, "Rotation Roll Y", Rounded(K::m_fBumperRotY), -180, 180, OnRotY,
                        FormatDegrees<1>, nullptr);
    menu->AddSliderItem(tab, "Rotation Yaw Z", Rounded(K::m_fBumperRotZ), -180, 180, OnRotZ,
                        FormatDegrees<2>, nullptr);
    menu->AddSliderItem(tab, "Deploy Speed", Rounded(K::m_fDeploySpeed * 2.0f), 1, 10,
                        OnDeploySpeed, FormatDeploySpeed, nullptr);
    menu->AddSliderItem(tab, "Snare Contact Radius", Rounded(K::m_fSnareRadius * 100.0f), 50, 300,
                        OnSnareRadius, FormatSnareRadius, nullptr);
    menu->AddSliderItem(tab, "Tether Length", Rounded(K::m_fRestLength * 10.0f), 15, 100,
                        OnRestLength, FormatRestLength, nullptr);
    menu->AddSliderItem(tab, "Spring Strength", Rounded(K::m_fSpringStrength), 10, 80,
                        OnSpringStrength, FormatSpringStrength, nullptr);
    menu->AddChoiceItem(tab, "Burst Tyre", K::m_bBurstTyre ? 1 : 0, 0, 1, kOffOn, OnBurstTyre,
                        nullptr);
}
