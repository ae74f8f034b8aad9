// The host functions KorvexSystem::Init resolves: null until it has run.
#include "game/host_calls.h"

// The type comes from the name, so a new row also needs its <name>Fn alias in the header.
#define KORVEX_HOST_FUNCTION_DEFINE(name, symbol, plainName, offset) name##Fn g_pfn##name = nullptr;
KORVEX_HOST_FUNCTIONS(KORVEX_HOST_FUNCTION_DEFINE)
#undef KORVEX_HOST_FUNCTION_DEFINE

#define KORVEX_HOST_FUNCTION_SLOT(name, symbol, plainName, offset) \
    {reinterpret_cast<void**>(&g_pfn##name), &kHost##name},
const HostFunctionSlot kHostFunctionSlots[] = {KORVEX_HOST_FUNCTIONS(KORVEX_HOST_FUNCTION_SLOT)};
#undef KORVEX_HOST_FUNCTION_SLOT
// The header declares the array without a size, so loops elsewhere need this count.
const int kHostFunctionCount = int(sizeof kHostFunctionSlots / sizeof kHostFunctionSlots[0]);
