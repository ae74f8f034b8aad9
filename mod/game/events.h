/*
 * Turns one table of game functions into typed event objects, each with a list of callbacks to run
 * before the function and a list to run after it. The table is expanded once here to declare the
 * objects and again elsewhere to define them, so both follow the same rows. Each event has its own
 * type, and its callback lists and original-function pointer are static members of that type.
 * Adding the first callback fills that pointer through the hook, and the dispatcher then calls
 * through it between the two lists.
 */
#pragma once
// Game events: callbacks before or after a chosen game function. The first callback
// added to an event installs a hook that puts the event's dispatcher in the function's place.
//
//   List::operator+=(cb) -> EventHooker::Install(EventExecuted, &m_pOriginalFunc)  (once)
//   game calls target     -> EventExecuted(): s_before..., m_pOriginalFunc(), s_after...
#include <cstdint>
#include <type_traits>
#include <vector>

#include "game/host_types.h"

// The table writes these values as bare numbers, so renumbering an entry would send its rows to
// another hook operation.
enum EventTargetKind : int32_t {
    kEventBySymbol = 0,     // FindSymbol(handle, symbol), InstallHook
    kEventByOffset = 1,     // base + offset (code), InstallHook
    kEventBySlot = 2,       // base + offset (pointer slot), InstallPointerHook
    kEventByOffsetK3 = 3,   // base + offset, the loader's first further hook operation
    kEventByOffsetK4 = 4,   // base + offset, the loader's second further hook operation
};

// kind decides which of the other two is read: symbol for kEventBySymbol, offset for the four
// others. Table rows leave the other one null or 0.
struct EventHooker {
    int32_t kind;
    const char* symbol;
    uint32_t offset;

    bool Install(void* replacement, void** original) const;
};

// A compile-time list with no data. The dispatcher does not consult it: callbacks receive the full
// argument list whatever positions are named.
template <int... Positions>
struct EventParams {};

// Tag keeps the static members apart. Without it, two void() events of equal phase would be one
// type and share a single original pointer and the same lists.
template <typename Tag, int Phase, typename Signature, typename Params = EventParams<>>
struct CallEvent;

// Splits the signature into return type and arguments, so the callback, the original and the
// dispatcher all agree on them.
template <typename Tag, int Phase, typename R, typename... Args, typename Params>
struct CallEvent<Tag, Phase, R(Args...), Params> {
    using Callback = void (*)(Args...);
    using Function = R (*)(Args...);

    struct List {
        std::vector<Callback>* array;
        const EventHooker* hooker;

        // The callback is stored before the hook goes in, so the dispatcher finds it from its
        // first run. Both lists test the same pointer, so adding to before and then to after
        // installs one hook. If an install leaves the pointer null, the next added callback tries
        // again.
        List& operator+=(Callback cb) {
            array->push_back(cb);
            if (!m_pOriginalFunc)
                hooker->Install(reinterpret_cast<void*>(&EventExecuted),
                                reinterpret_cast<void**>(&m_pOriginalFunc));
            return *this;
        }
    };

    // Both lists keep the address of this object's hooker, so the event has to stay where it was
    // built; a copy's lists would still point at the first object's hooker.
    CallEvent(int32_t kind, const char* symbol, uint32_t offset)
        : hooker{kind, symbol, offset}, before{&s_before, &hooker}, after{&s_after, &hooker} {}

    // The dispatcher the loader puts in place of the game function.
    static R EventExecuted(Args... args) {
        // Arguments are passed on by value, so a callback that changes its own int parameter does
        // not change what the original gets. What a pointer argument points to can be changed.
        RunList(s_before, args...);
        if constexpr (std::is_void_v<R>) {
            m_pOriginalFunc(args...);
            RunList(s_after, args...);
        } else {
            // The result is held while the after list runs, then returned as it was; callbacks
            // have no access to it. A void result cannot be stored, hence the separate branch.
            R result = m_pOriginalFunc(args...);
            RunList(s_after, args...);
            return result;
        }
    }

    EventHooker hooker;
    List before;
    List after;

    // Static because the game calls EventExecuted as a plain function with the target's own
    // arguments, and no event object comes with them.
    static std::vector<Callback> s_before;
    static std::vector<Callback> s_after;
    static Function m_pOriginalFunc;

private:
    static void RunList(const std::vector<Callback>& list, Args... args) {
        // Bounds read once, when the list starts.
        const Callback* it = list.data();
        // An empty list gives equal bounds and runs nothing. A callback must not add to the list
        // being run, as growth can move the array from under these pointers.
        const Callback* end = it + list.size();
        for (; it != end; ++it) (*it)(args...);
    }
};

template <typename Tag, int Phase, typename R, typename... Args, typename Params>
std::vector<typename CallEvent<Tag, Phase, R(Args...), Params>::Callback>
    CallEvent<Tag, Phase, R(Args...), Params>::s_before;
template <typename Tag, int Phase, typename R, typename... Args, typename Params>
std::vector<typename CallEvent<Tag, Phase, R(Args...), Params>::Callback>
    CallEvent<Tag, Phase, R(Args...), Params>::s_after;
// A constant initializer, so the pointer is null before any start-up code adds a callback.
template <typename Tag, int Phase, typename R, typename... Args, typename Params>
typename CallEvent<Tag, Phase, R(Args...), Params>::Function
    CallEvent<Tag, Phase, R(Args...), Params>::m_pOriginalFunc = nullptr;

// Declarations are enough, since the table uses these types only through pointers.
struct CObject;
struct CCamera;
struct MobileMenu;

// The event table, in declaration order: X(name, phase, kind, symbol, offset, signature[, params]).
#define KORVEX_EVENTS(X) \
    X(restartGameEvent, 1, 2, nullptr, 0x674E38, void()) \
    X(renderEffectsEvent, 1, 0, "_Z13RenderEffectsv", 0, void()) \
    X(drawingEvent, 1, 2, nullptr, 0x675CC4, void()) \
    X(drawHudEvent, 1, 2, nullptr, 0x6737EC, void()) \
    X(drawAfterFadeEvent, 1, 2, nullptr, 0x673C4C, void()) \
    X(drawRadarEvent, 1, 0, "_ZN4CHud9DrawRadarEv", 0, void()) \
    X(drawBlipsEvent, 1, 2, nullptr, 0x66E910, void(float)) \
    X(drawRadarOverlayEvent, 1, 0, "_ZN6CRadar20DrawRadarGangOverlayEb", 0, void(bool)) \
    X(initRwEvent, 1, 0, "_ZN5CGame20InitialiseRenderWareEv", 0, bool()) \
    X(shutdownRwEvent, 0, 2, nullptr, 0x6756F0, void()) \
    X(vehicleCtorEvent, 1, 0, "_ZN8CVehicleC2Eh", 0, CVehicle*(CVehicle*, unsigned char), EventParams<0>) \
    X(vehicleDtorEvent, 0, 0, "_ZN8CVehicleD2Ev", 0, CVehicle*(CVehicle*), EventParams<0>) \
    X(pedCtorEvent, 1, 0, "_ZN4CPedC2Ej", 0, CPed*(CPed*, unsigned int), EventParams<0>) \
    X(pedDtorEvent, 0, 0, "_ZN4CPedD2Ev", 0, CPed*(CPed*), EventParams<0>) \
    X(objectCtorEvent, 1, 0, "_ZN7CObject4InitEv", 0, void(CObject*), EventParams<0>) \
    X(objectDtorEvent, 0, 0, "_ZN7CObjectD2Ev", 0, CObject*(CObject*), EventParams<0>) \
    X(initPoolsEvent, 1, 2, nullptr, 0x672468, void()) \
    X(shutdownPoolsEvent, 1, 2, nullptr, 0x66F218, void()) \
    X(vehicleRenderEvent, 0, 0, "_ZN8CVehicle6RenderEv", 0, void(CVehicle*), EventParams<0>) \
    X(pedRenderEvent, 0, 0, "_ZN4CPed6RenderEv", 0, void(CPed*), EventParams<0>) \
    X(objectRenderEvent, 0, 0, "_ZN7CObject6RenderEv", 0, void(CObject*), EventParams<0>) \
    X(vehicleSetModelEvent, 1, 0, "_ZN8CVehicle13SetModelIndexEj", 0, void(CVehicle*, int), EventParams<0, 1>) \
    X(pedSetModelEvent, 1, 0, "_ZN4CPed13SetModelIndexEj", 0, void(CPed*, int), EventParams<0, 1>) \
    X(gameProcessEvent, 1, 0, "_ZN5CGame7ProcessEv", 0, void()) \
    X(initGameEvent, 1, 2, nullptr, 0x6740A4, void()) \
    X(reInitGameEvent, 1, 2, nullptr, 0x672014, void()) \
    X(initScriptsEvent, 1, 2, nullptr, 0x671B14, void()) \
    X(processScriptsEvent, 1, 2, nullptr, 0x673178, void()) \
    X(menuDrawingEvent, 1, 2, nullptr, 0x674254, void(MobileMenu*)) \
    X(attachRwPluginsEvent, 1, 0, "_Z12PluginAttachv", 0, bool()) \
    X(processCameraEvent, 1, 2, nullptr, 0x6717BC, void(CCamera*), EventParams<0>) \
    X(initWidgetsEvent, 1, 2, nullptr, 0x6734E4, void()) \
    X(updateWidgetsEvent, 1, 2, nullptr, 0x6746E4, void()) \
    X(initGameStage1Event, 1, 0, "_ZN5CGame5Init1EPKc", 0, bool(const char*)) \
    X(initGameStage2Event, 1, 0, "_ZN5CGame5Init2EPKc", 0, bool(const char*)) \
    X(initGameStage3Event, 1, 0, "_ZN5CGame5Init3EPKc", 0, bool(const char*)) \
    X(menuUpdateEvent, 1, 0, "_ZN10MobileMenu6UpdateEv", 0, void(void*)) \
    X(renderSpecialEffectsEvent, 1, 0, "_ZN10CSpecialFX6RenderEv", 0, void()) \
    X(renderWeaponEffectsEvent, 1, 0, "_ZN14CWeaponEffects6RenderEv", 0, void()) \
    X(renderCoronasEvent, 1, 0, "_ZN8CCoronas6RenderEv", 0, void()) \
    X(updateCoronasEvent, 1, 0, "_ZN8CCoronas6UpdateEv", 0, void()) \
    X(gameLogicUpdateEvent, 1, 0, "_ZN10CGameLogic6UpdateEv", 0, void()) \
    X(preinitEngineEvent, 1, 0, "_ZN5CGame22InitialiseOnceBeforeRWEv", 0, bool()) \
    X(initEngineEvent, 1, 0, "_Z12RsInitializev", 0, int()) \
    X(touchScreenEvent, 1, 0, "_Z14AND_TouchEventiiii", 0, void(int, int, int, int), EventParams<0, 1, 2, 3>) \
    X(pedPreRenderEvent, 1, 0, "_ZN4CPed18PreRenderAfterTestEv", 0, void(CPed*), EventParams<0>) \
    X(cloudsRenderEvent, 1, 0, "_ZN7CClouds6RenderEv", 0, void()) \
    X(roadsRenderEvent, 1, 0, "_ZN9CRenderer11RenderRoadsEv", 0, void()) \
    X(barRoadsRenderEvent, 1, 0, "_ZN9CRenderer24RenderEverythingBarRoadsEv", 0, void()) \
    X(waterRenderEvent, 1, 0, "_ZN11CWaterLevel11RenderWaterEv", 0, void()) \
    X(timerUpdateEvent, 1, 0, "_ZN6CTimer6UpdateEv", 0, void()) \
    X(playerInfoUpdateEvent, 1, 0, "_ZN11CPlayerInfo7ProcessEi", 0, void(CPlayerInfo*, int), EventParams<0, 1>) \
    X(loadIdeEvent, 1, 0, "_ZN11CFileLoader10LoadObjectEPKc", 0, void(const char*), EventParams<0>)

namespace Events {
// The ellipsis rejoins what the preprocessor splits at commas: for vehicleSetModelEvent, the
// signature and EventParams<0, 1> arrive as separate pieces and reach CallEvent whole.
#define KORVEX_DECLARE_EVENT(name, phase, kind, symbol, offset, ...) \
    struct name##_tag {};                                           \
    using name##_t = CallEvent<name##_tag, phase, __VA_ARGS__>;     \
    extern name##_t name;
KORVEX_EVENTS(KORVEX_DECLARE_EVENT)
#undef KORVEX_DECLARE_EVENT
}  // namespace Events
