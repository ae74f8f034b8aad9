// The game event objects and their hook installation.
#include "game/events.h"

#include "game/bindings.h"
#include "shell/aml.h"

// offset is relative to the load base, so GameBase() is added at the time of the call.
bool EventHooker::Install(void* replacement, void** original) const {
    switch (kind) {
        case kEventByOffset:
            return aml->InstallHook(GameBase() + offset, replacement, original);
        case kEventBySlot:
            return aml->InstallPointerHook(GameBase() + offset, replacement, original);
        case kEventByOffsetK3:
            return aml->InstallKind3Hook(GameBase() + offset, replacement, original);
        case kEventByOffsetK4:
            return aml->InstallKind4Hook(GameBase() + offset, replacement, original);
        // Takes kEventBySymbol and any value without a case. A null symbol or a failed lookup
        // returns false before a hook is attempted.
        default: {
            if (!symbol) return false;
            const uintptr_t target = aml->FindSymbol(GameHandle(), symbol);
            if (!target) return false;
            return aml->InstallHook(target, replacement, original);
        }
    }
}

namespace Events {
// The signature and positions land in the ellipsis and are dropped here, because name##_t already
// carries them. Only the lookup data reaches the constructor.
#define KORVEX_DEFINE_EVENT(name, phase, kind, symbol, offset, ...) \
    KORVEX_INIT(KORVEX_INIT_EVENTS) name##_t name(kind, symbol, offset);
KORVEX_EVENTS(KORVEX_DEFINE_EVENT)
#undef KORVEX_DEFINE_EVENT
}  // namespace Events
