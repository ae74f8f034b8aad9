// The library's face towards the loader: identity, exports and the start-up sequence.
//
//   loader -> __GetModInfo, __INeedASpecificGame -> OnModLoad:
//     tag -> game handle/base -> KorvexSystem::Init -> 19 keys -> Save -> settings tab?
//     -> hook CVehicle::Render, RenderEffects -> five event subscriptions
#include "game/bindings.h"
#include "game/events.h"
#include "game/korvex_system.h"
#include "settings/settings_tab.h"
#include "shell/aml.h"
#include "shell/config.h"
#include "shell/logger.h"
#include "shell/mod_info.h"
#include "snare/device_settings.h"

// ---------------------------------------------------------------------------------------
// Identity
// ---------------------------------------------------------------------------------------
KORVEX_INIT(KORVEX_INIT_MODINFO)
static ModInfo g_modInfo("Velmarot.Korvex", "PoliceKorvex", "1.0", "Velmarot");
// The address is a link-time constant, so this pointer is set before any constructor runs; the
// record behind it is filled only at init priority 1004.
ModInfo* modinfo = &g_modInfo;

// extern "C" keeps the name unmangled and default visibility keeps it exported, so it can be
// looked up by its plain name.
extern "C" __attribute__((visibility("default"))) ModInfo* __GetModInfo() { return modinfo; }

extern "C" __attribute__((visibility("default"))) const char* __INeedASpecificGame() {
    return "com.rockstargames.gtasa";
}

// ---------------------------------------------------------------------------------------
// The two direct hooks
// ---------------------------------------------------------------------------------------
void (*CVehicle_Render)(CVehicle* vehicle) = nullptr;  // the game's own CVehicle::Render
void (*RenderEffects)() = nullptr;                      // the game's own RenderEffects

// Runs for each vehicle the game draws through the hooked function. The vehicle is passed on
// unfiltered, so choosing which one carries the model is left to RenderModel.
void HookOf_CVehicle_Render(CVehicle* vehicle) {
    // InstallHook fills this pointer with the way back to the game's code. Calling the hooked
    // address instead would land in this function again, without end.
    if (CVehicle_Render) CVehicle_Render(vehicle);
    KorvexSystem::RenderModel(vehicle);
}

void HookOf_RenderEffects() {
    if (RenderEffects) RenderEffects();
    // The rope is drawn after the game's own effects. RenderTether repeats the state test and also
    // checks both vehicles, so this test only spares the call.
    if (KorvexSystem::m_State == SNARED) KorvexSystem::RenderTether();
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------
namespace {

// The two hooked functions: symbol, else the Thumb entry point.
constexpr HostFunction kVehicleRender{"_ZN8CVehicle6RenderEv", nullptr, 0x5823BC};
constexpr HostFunction kRenderEffects{"_Z13RenderEffectsv", nullptr, 0x3F6340};

// InstallHook takes its target as an integer, hence the cast from the resolved pointer.
uintptr_t HookTarget(void* handle, uintptr_t base, const HostFunction& function) {
    return reinterpret_cast<uintptr_t>(ResolveHostFunction(handle, base, function));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void OnModLoad() {
    logger->SetTag("PoliceKorvex");
    logger->Info("Police Korvex Bumper mod loading...");

    // Asked here, every start: the binding layer keeps its own caches for its own needs.
    void* handle = aml->FindLibraryHandle(kGameLibrary);
    const uintptr_t base = aml->FindLibraryBase(kGameLibrary);
    KorvexSystem::Init(handle, static_cast<unsigned int>(base));

    // Must run before the tab is built: each item takes its starting value from the fields filled
    // here. Follow-ups run too, so a stored break length of 20, being below 35, is already
    // replaced by the row's default.
    BindDeviceSettings();
    cfg->Save();

    // Null when the menu mod is absent or the loader library gives no GetInterface; start-up then
    // goes on without a tab.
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
        HookTarget(handle, base, kVehicleRender);
    // The last argument receives the original function, which the hook calls first on every draw.
    aml->InstallHook(renderAt, reinterpret_cast<void*>(&HookOf_CVehicle_Render),
                     reinterpret_cast<void**>(&CVehicle_Render));
    logger->Info("Police Korvex: Successfully hooked CVehicle::Render at %p!",
                 reinterpret_cast<void*>(renderAt));

    const uintptr_t effectsAt =
        HookTarget(handle, base, kRenderEffects);
    aml->InstallHook(effectsAt, reinterpret_cast<void*>(&HookOf_RenderEffects),
                     reinterpret_cast<void**>(&RenderEffects));
    logger->Info("Police Korvex: Successfully hooked RenderEffects at %p!",
                 reinterpret_cast<void*>(effectsAt));

    // Subscribed last, so no callback can run before the settings are bound. OnGameProcess drives
    // the button's touches each frame.
    Events::gameProcessEvent.after += OnGameProcess;
    Events::initGameEvent.after += KorvexSystem::LoadKorvexModel;
    Events::reInitGameEvent.after += OnReInitGame;
    Events::restartGameEvent.after += OnRestartGame;
    Events::drawHudEvent.after += OnDrawHud;

    logger->Info("Police Korvex mod initialized successfully!");
}
