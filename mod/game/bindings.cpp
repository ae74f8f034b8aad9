// Function bindings, resolved by symbol at library load, and value proxies.
//
//   static init (events step)  -> ResolveEarlyBindings -> FindLibraryHandle (once), FindSymbol
//   static init (late step)    -> ResolveLateBindings
//   ResolveHostFunction        -> symbol, plain name, then base + Thumb offset
#include "game/bindings.h"

#include <mutex>

#include "shell/aml.h"

// Zero doubles as "not asked yet" for both caches, so a lookup that yields zero is not remembered
// and the next call asks again.
void* g_hMainGameLibrary = nullptr;
uintptr_t g_pMainGameAddress = 0;

void* GameHandle() {
    if (!g_hMainGameLibrary) g_hMainGameLibrary = aml->FindLibraryHandle(kGameLibrary);
    return g_hMainGameLibrary;
}

uintptr_t GameBase() {
    if (!g_pMainGameAddress) g_pMainGameAddress = aml->FindLibraryBase(kGameLibrary);
    return g_pMainGameAddress;
}

// The exact symbol comes first, then the plain name if there is one, then the address worked out
// from the offset. That last sum is used unchecked, so `base` must be the game's real load base.
void* ResolveHostFunction(void* handle, uintptr_t base, const HostFunction& function) {
    uintptr_t address = aml->FindSymbol(handle, function.symbol);
    if (!address && function.plainName) address = aml->FindSymbol(handle, function.plainName);
    // Bit 0 set makes an ARM branch through the pointer enter Thumb state. With base 0x40000000
    // and offset 0x1000 the result is 0x40001001.
    if (!address) address = (base | 1) + function.offset;
    return reinterpret_cast<void*>(address);
}

void* ResolveVariableProxy(uint32_t offset) {
    // One read through the slot: what it holds at the proxy's first Get() is cached for good, so
    // the slot must be filled by then.
    return *reinterpret_cast<void**>(GameBase() + offset);
}

// Nothing is read here. Get() reads the slot on each call, so an array pointer set or changed
// later is still picked up.
void* ResolveArrayProxy(uint32_t offset) { return reinterpret_cast<void*>(GameBase() + offset); }

// ---------------------------------------------------------------------------------------
// The bindings
// ---------------------------------------------------------------------------------------
CColModel* (*CEntity::FuncProxy_GetColModel)(CEntity*) = nullptr;
void (*CPhysical::FuncProxy_ApplyMoveForce)(CPhysical*, CVector) = nullptr;
// Member functions are called as free functions with the object first. The rest must match the
// mangled name: RK5CRGBA is a const reference, while 7CVector above is passed by value.
void (*CSprite2d::FuncProxy_Draw)(CSprite2d*, float, float, float, float, const CRGBA&) = nullptr;
// D2 names the base-object destructor, which tears the sprite down without freeing its memory.
void (*CSprite2d::FuncProxy_dtorCSprite2d)(CSprite2d*) = nullptr;
uint32_t (*OS_ScreenGetWidth)() = nullptr;
uint32_t (*OS_ScreenGetHeight)() = nullptr;
// This one and RwRasterUnlock are looked up by symbol alone, without the plain name or offset, so
// they can stay null and LoadTexture tests them before calling.
RwTextureCreateFn RwTextureCreate = nullptr;
RwRasterUnlockFn RwRasterUnlock = nullptr;

// One row per binding: the global and the game symbol it is resolved from.
#define KORVEX_EARLY_BINDINGS(X)                                        \
    X(CEntity::FuncProxy_GetColModel, "_ZN7CEntity11GetColModelEv")     \
    X(CPhysical::FuncProxy_ApplyMoveForce, "_ZN9CPhysical14ApplyMoveForceE7CVector") \
    X(CSprite2d::FuncProxy_Draw, "_ZN9CSprite2d4DrawEffffRK5CRGBA")      \
    X(CSprite2d::FuncProxy_dtorCSprite2d, "_ZN9CSprite2dD2Ev")

#define KORVEX_LATE_BINDINGS(X)                                         \
    X(OS_ScreenGetWidth, "_Z17OS_ScreenGetWidthv")                       \
    X(OS_ScreenGetHeight, "_Z18OS_ScreenGetHeightv")                     \
    X(RwTextureCreate, kHostRwTextureCreate.symbol)                      \
    X(RwRasterUnlock, kHostRwRasterUnlock.symbol)

namespace {

struct BindingRow {
    void** global;
    const char* symbol;
    std::once_flag* guard;
};

// Guards and rows expand from the same lists, so index i means the same binding in both arrays.
#define KORVEX_BINDING_GUARD(global, symbol) std::once_flag{},
std::once_flag g_earlyGuards[] = {KORVEX_EARLY_BINDINGS(KORVEX_BINDING_GUARD)};
std::once_flag g_lateGuards[] = {KORVEX_LATE_BINDINGS(KORVEX_BINDING_GUARD)};
#undef KORVEX_BINDING_GUARD

// The cast lets one loop fill pointers of different function types; it relies on function and
// object pointers having the same size.
#define KORVEX_BINDING_ROW(global, symbol) {reinterpret_cast<void**>(&global), symbol, nullptr},
BindingRow g_earlyRows[] = {KORVEX_EARLY_BINDINGS(KORVEX_BINDING_ROW)};
BindingRow g_lateRows[] = {KORVEX_LATE_BINDINGS(KORVEX_BINDING_ROW)};
#undef KORVEX_BINDING_ROW

template <size_t N>
void Resolve(BindingRow (&rows)[N], std::once_flag (&guards)[N]) {
    for (size_t i = 0; i < N; i++) {
        BindingRow& row = rows[i];
        // A row is looked up once even if its step runs again, so a symbol that was not found
        // leaves its global null for good.
        std::call_once(guards[i], [&row] {
            *row.global = reinterpret_cast<void*>(aml->FindSymbol(GameHandle(), row.symbol));
        });
    }
}

// Constructing a namespace-scope object of this type runs the step during static initialisation.
struct BindingStep {
    explicit BindingStep(void (*step)()) { step(); }
};

}  // namespace

void ResolveEarlyBindings() { Resolve(g_earlyRows, g_earlyGuards); }
void ResolveLateBindings() { Resolve(g_lateRows, g_lateGuards); }

// `aml` must be set before this runs, as the rows reach it through GameHandle().
KORVEX_INIT(KORVEX_INIT_EVENTS) static BindingStep g_earlyStep(&ResolveEarlyBindings);
KORVEX_INIT(KORVEX_INIT_LATE_BINDINGS) static BindingStep g_lateStep(&ResolveLateBindings);

// ---------------------------------------------------------------------------------------
// Value proxies
// ---------------------------------------------------------------------------------------
uint8_t* CWorld::ValueProxy_PlayerInFocus::m_Pointer = nullptr;
// The double pointer here is the array form's slot address; the pool's below is the variable form,
// whose T is itself a pointer.
uint8_t** CWorld::ValueProxy_Players::m_Pointer = nullptr;
CPool** CPools::ValueProxy_ms_pVehiclePool::m_Pointer = nullptr;
uint32_t* CTimer::ValueProxy_m_snTimeInMilliseconds::m_Pointer = nullptr;
float* CTimer::ValueProxy_ms_fTimeStep::m_Pointer = nullptr;
CTouchPoint** ValueProxy_Points::m_Pointer = nullptr;

CPed* FocusPlayerPed() {
    const uint8_t index = CWorld::ValueProxy_PlayerInFocus::Get();
    uint8_t* players = CWorld::ValueProxy_Players::Get();
    if (!players) return nullptr;
    // The stride counts bytes, hence the uint8_t base: with 404-byte records, index 1 starts 404
    // bytes in. The index is not range-checked.
    return reinterpret_cast<CPlayerInfo*>(players + size_t(index) * kPlayerInfoStride)->ped;
}

CVehicle* FocusPlayerVehicle() {
    CPed* ped = FocusPlayerPed();
    // The ped may be null here, so PedInVehicle has to answer false for null before `vehicle` is
    // read.
    return PedInVehicle(ped) ? ped->vehicle : nullptr;
}
