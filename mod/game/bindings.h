#pragma once
// Game entry-point binding: function bindings (pointers to game functions, resolved by
// symbol at library load) and value proxies (game variables found through a pointer
// slot at a fixed offset into the game image, resolved at first use).
//
//   library load -> ResolveEarlyBindings ... Config ... ResolveLateBindings
//   proxy access -> ValueProxy::Get() -> GameBase() -> FindLibraryBase (once)
#include <cstdint>

#include "game/host_calls.h"
#include "game/host_types.h"

constexpr const char* kGameLibrary = "libGTASA.so";

// The binding layer's caches of the game library's handle and load base, each filled by
// its first use (the first binding at library load; the first value proxy or slot event).
extern void* g_hMainGameLibrary;
extern uintptr_t g_pMainGameAddress;

void* GameHandle();     // g_hMainGameLibrary, asked of the loader while it is null
uintptr_t GameBase();   // g_pMainGameAddress, asked of the loader while it is 0

// Free-function bindings (the member-function ones sit on their classes in host_types.h).
extern uint32_t (*OS_ScreenGetWidth)();
extern uint32_t (*OS_ScreenGetHeight)();
// The image-file textures' own two RenderWare bindings, apart from Init's g_pfn pointers.
extern RwTextureCreateFn RwTextureCreate;
extern RwRasterUnlockFn RwRasterUnlock;

// ---------------------------------------------------------------------------------------
// Value proxies
// ---------------------------------------------------------------------------------------
// Variable form: m_Pointer caches the variable's address, read from the slot once.
// Array form: m_Pointer caches the slot's own address; the array is read from it each time.
void* ResolveVariableProxy(uint32_t offset);  // address stored in the slot
void* ResolveArrayProxy(uint32_t offset);     // the slot's own address

#define KORVEX_VALUE_PROXY_VARIABLE(Name, T, Offset)                                    \
    struct Name {                                                                      \
        static constexpr uint32_t kOffset = Offset;                                    \
        static T* m_Pointer;                                                           \
        static T& Get() {                                                              \
            if (!m_Pointer) m_Pointer = static_cast<T*>(ResolveVariableProxy(kOffset)); \
            return *m_Pointer;                                                         \
        }                                                                              \
    }
#define KORVEX_VALUE_PROXY_ARRAY(Name, T, Offset)                                        \
    struct Name {                                                                       \
        static constexpr uint32_t kOffset = Offset;                                     \
        static T** m_Pointer;                                                           \
        static T* Get() {                                                               \
            if (!m_Pointer) m_Pointer = static_cast<T**>(ResolveArrayProxy(kOffset));   \
            return *m_Pointer;                                                          \
        }                                                                               \
    }

struct CWorld {
    KORVEX_VALUE_PROXY_VARIABLE(ValueProxy_PlayerInFocus, uint8_t, 0x679B5C);
    KORVEX_VALUE_PROXY_ARRAY(ValueProxy_Players, uint8_t, 0x6783C8);  // 404-byte records
};
struct CPools {
    KORVEX_VALUE_PROXY_VARIABLE(ValueProxy_ms_pVehiclePool, CPool*, 0x67853C);
};
struct CTimer {
    KORVEX_VALUE_PROXY_VARIABLE(ValueProxy_m_snTimeInMilliseconds, uint32_t, 0x676FFC);
    KORVEX_VALUE_PROXY_VARIABLE(ValueProxy_ms_fTimeStep, float, 0x677714);
};
KORVEX_VALUE_PROXY_ARRAY(ValueProxy_Points, CTouchPoint, 0x679E94);

// The focus player's ped, or null.
CPed* FocusPlayerPed();
// The vehicle the focus player's ped sits in, or null.
CVehicle* FocusPlayerVehicle();

// Library-load steps (the order is fixed by the start-up sequence).
void ResolveEarlyBindings();
void ResolveLateBindings();
