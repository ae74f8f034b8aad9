// The library's face towards the loader: identity, exports and the start-up sequence.
//
//   loader -> __GetModInfo, __INeedASpecificGame -> OnModLoad:
//     tag -> game handle/base -> KorvexSystem::Init -> 19 keys -> Save -> settings tab?
//     -> hook CVehicle::Render, RenderEffects -> five event subscriptions
#include "game/bindings.h"
#include "game/events.h"
#include "shell/aml.h"
#include "shell/config.h"
#include "shell/logger.h"
#include "shell/mod_info.h"
#include "snare/korvex_system.h"
#include "settings/settings_tab.h"

// ---------------------------------------------------------------------------------------
// Identity
// ---------------------------------------------------------------------------------------
KORVEX_INIT(KORVEX_INIT_MODINFO)
static ModInfo g_modInfo("Velmarot.Korvex", "PoliceKorvex", "1.0", "Velmarot");
ModInfo* modinfo = &g_modInfo;

extern "C" __attribute__((visibility("default"))) ModInfo* __GetModInfo() { return modinfo; }

extern "C" __attribute__((visibility("default"))) const char* __INeedASpecificGame() {
    return "com.rockstargames.gtasa";
}

// ---------------------------------------------------------------------------------------
// The two direct hooks
// ---------------------------------------------------------------------------------------
void (*CVehicle_Render)(CVehicle* vehicle) = nullptr;  // the game's own CVehicle::Render
void (*RenderEffects)() = nullptr;                      // the game's own RenderEffects

void HookOf_CVehicle_Render(CVehicle* vehicle) {
    if (CVehicle_Render) CVehicle_Render(vehicle);
    KorvexSystem::RenderModel(vehicle);
}

void HookOf_RenderEffects() {
    if (RenderEffects) RenderEffects();
    if (KorvexSystem::m_State == SNARED) KorvexSystem::RenderTether();
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------
namespace {

// Thumb entry points of the two hooked functions, used when their symbols are missing.
constexpr uintptr_t kVehicleRenderOffset = 0x5823BC;
constexpr uintptr_t kRenderEffectsOffset = 0x3F6340;

float BindFloat(const char* key, float def, const char* section) {
    ConfigEntry* e = cfg->Bind(key, def, section);
    return e ? e->GetFloat() : def;
}

bool BindBool(const char* key, bool def, const char* section) {
    ConfigEntry* e = cfg->Bind(key, def, section);
    return e ? e->GetInt() != 0 : def;
}

void BindSettings() {
    using K = KorvexSystem;
    g_fButtonX = BindFloat("ButtonX", g_fButtonX, "UI");
    g_fButtonY = BindFloat("ButtonY", g_fButtonY, "UI");
    g_fButtonSize = BindFloat("ButtonSize", g_fButtonSize, "UI");
    K::m_fRestLength = BindFloat("RestLength", K::m_fRestLength, "Physics");
    const float breakLength = BindFloat("MaxBreakLength", 45.0f, "Physics");
    K::m_fMaxBreakLength = breakLength < 35.0f ? 45.0f : breakLength;
    K::m_fSpringStrength = BindFloat("SpringStrength", 65.0f, "Physics");
    K::m_fDampingStrength = BindFloat("DampingStrength", 15.0f, "Physics");
    K::m_fSnareRadius = BindFloat("SnareRadius", K::m_fSnareRadius, "Physics");
    K::m_bPoliceOnly = BindBool("PoliceVehiclesOnly", K::m_bPoliceOnly, "Settings");
    K::m_bBurstTyre = BindBool("BurstTyreOnSnare", K::m_bBurstTyre, "Settings");
    K::m_bLockRearWheel = BindBool("LockRearWheel", K::m_bLockRearWheel, "Settings");
    K::m_bAlwaysMounted = BindBool("AlwaysMounted", K::m_bAlwaysMounted, "Model");
    K::m_bBumperAttached = K::m_bAlwaysMounted;
    K::m_fBumperOffsetX = BindFloat("BumperOffsetX", K::m_fBumperOffsetX, "Model");
    K::m_fBumperOffsetY = BindFloat("BumperOffsetY", K::m_fBumperOffsetY, "Model");
    K::m_fBumperOffsetZ = BindFloat("BumperOffsetZ", K::m_fBumperOffsetZ, "Model");
    K::m_fBumperRotX = BindFloat("BumperRotX", K::m_fBumperRotX, "Model");
    K::m_fBumperRotY = BindFloat("BumperRotY", K::m_fBumperRotY, "Model");
    K::m_fBumperRotZ = BindFloat("BumperRotZ", K::m_fBumperRotZ, "Model");
    K::m_fDeploySpeed = BindFloat("DeploySpeed", K::m_fDeploySpeed, "Model");
}

uintptr_t HookTarget(void* handle, uintptr_t base, const char* symbol, uintptr_t offset) {
    uintptr_t address = aml->FindSymbol(handle, symbol);
    return address ? address : (base | 1) + offset;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void OnModLoad() {
    logger->SetTag("PoliceKorvex");
    logger->Info("Police Korvex Bumper mod loading...");

    void* handle = aml->FindLibraryHandle("libGTASA.so");
    const uintptr_t base = aml->FindLibraryBase("libGTASA.so");
    KorvexSystem::Init(handle, static_cast<unsigned int>(base));

    BindSettings();
    cfg->Save();

    g_pSAUtils = static_cast<SettingsMenu*>(GetLoaderInterface("SAUtils"));
    const char* menuMessage;
    if (g_pSAUtils) {
        BuildSettingsTab(g_pSAUtils);
        menuMessage = "Police Korvex: SAUtils settings tab successfully registered!";
    } else {
        menuMessage = "Police Korvex: SAUtils interface not found, using .ini config file.";
    }
    logger->Info("%s", menuMessage);

    const uintptr_t renderAt =
        HookTarget(handle, base, "_ZN8CVehicle6RenderEv", kVehicleRenderOffset);
    aml->InstallHook(renderAt, reinterpret_cast<void*>(&HookOf_CVehicle_Render),
                     reinterpret_cast<void**>(&CVehicle_Render));
    logger->Info("Police Korvex: Successfully hooked CVehicle::Render at %p!",
                 reinterpret_cast<void*>(renderAt));

    const uintptr_t effectsAt =
        HookTarget(handle, base, "_Z13RenderEffectsv", kRenderEffectsOffset);
    aml->InstallHook(effectsAt, reinterpret_cast<void*>(&HookOf_RenderEffects),
                     reinterpret_cast<void**>(&RenderEffects));
    logger->Info("Police Korvex: Successfully hooked RenderEffects at %p!",
                 reinterpret_cast<void*>(effectsAt));

    Events::gameProcessEvent.after += OnGameProcess;
    Events::initGameEvent.after += KorvexSystem::LoadKorvexModel;
    Events::reInitGameEvent.after += OnReInitGame;
    Events::restartGameEvent.after += OnRestartGame;
    Events::drawHudEvent.after += OnDrawHud;

    logger->Info("Police Korvex mod initialized successfully!");
}
