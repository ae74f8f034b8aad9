// Our libAML.so, loader side: GetInterface and the LoaderInterface over the host's game.
//
//   GetInterface("AMLInterface") -> Loader   (symbols, library base, hooks)
//   GetInterface("AMLConfig")    -> ini-file store (config_service.cpp)
//   GetInterface("SAUtils")      -> settings menu stand-in, when present (settings_menu.cpp)
#include <cstring>
#include <map>

#include "aml/aml_host.h"
#include "aml/internal.h"

namespace {

struct HookPoint {
    void** current;
};

// What the host sets up (image, symbols, hook points) next to what the mod's calls leave behind
// (install records, counters).
struct LoaderState {
    uintptr_t imageBase = 0;
    size_t imageSize = 0;
    std::map<std::string, uintptr_t> symbols;
    std::map<uintptr_t, HookPoint> hookPoints;
    std::vector<aml_host::InstallRecord> installs;
    aml_host::Counters counters;
};

// Built on first use, so it is ready even if another static initialiser calls in early.
LoaderState& S() {
    static LoaderState state;
    return state;
}

// Only its address matters: FindSymbol compares handles with it and nothing reads the char.
char g_gameHandleToken;  // the opaque handle of "libGTASA.so"

bool IsGame(const char* library) { return library && strcmp(library, "libGTASA.so") == 0; }

bool InImage(uintptr_t address, size_t bytes) {
    const LoaderState& s = S();
    // The whole span must fit, and a base of zero means that no image is set. With a size of
    // 0x680000, a 4-byte slot at offset 0x67FFFC just passes and one at 0x67FFFD does not.
    return s.imageBase && address >= s.imageBase && address + bytes <= s.imageBase + s.imageSize;
}

// Refused installs are logged too, and the verdict is passed through so that a caller can record
// and return in one step.
bool Record(aml_host::InstallKind kind, uintptr_t target, void* replacement, bool accepted) {
    S().installs.push_back({kind, target, replacement, accepted});
    return accepted;
}

// Works only on targets registered with AddHookPoint; an unknown target or a null replacement is
// refused and changes nothing.
bool HookAt(aml_host::InstallKind kind, uintptr_t target, void* replacement, void** original) {
    auto it = S().hookPoints.find(target);
    if (it == S().hookPoints.end() || !replacement) return Record(kind, target, replacement, false);
    // Saved before the overwrite, so hooks chain: a second hook on the same target gets the first
    // replacement as its original.
    if (original) *original = *it->second.current;
    *it->second.current = replacement;
    return Record(kind, target, replacement, true);
}

class Loader final : public host::LoaderInterface {
public:
    uintptr_t FindLibraryBase(const char* library) override {
        S().counters.findLibraryBase++;
        S().counters.sequence.push_back("FindLibraryBase");
        return IsGame(library) ? S().imageBase : 0;
    }
    uintptr_t FindSymbol(void* handle, const char* symbol) override {
        S().counters.symbolLookups.push_back(symbol ? symbol : "");
        S().counters.sequence.push_back(std::string("FindSymbol ") + (symbol ? symbol : ""));
        if (handle != &g_gameHandleToken || !symbol) return 0;
        auto it = S().symbols.find(symbol);
        return it == S().symbols.end() ? 0 : it->second;
    }
    bool InstallHook(uintptr_t target, void* replacement, void** original) override {
        return HookAt(aml_host::InstallKind::Hook, target, replacement, original);
    }
    bool InstallPointerHook(uintptr_t slot, void* replacement, void** original) override {
        // The slot must be a pointer inside the game image that holds a function.
        if (!replacement || !InImage(slot, sizeof(void*)) || !*reinterpret_cast<void**>(slot))
            return Record(aml_host::InstallKind::PointerHook, slot, replacement, false);
        if (original) *original = *reinterpret_cast<void**>(slot);
        *reinterpret_cast<void**>(slot) = replacement;
        return Record(aml_host::InstallKind::PointerHook, slot, replacement, true);
    }
    void* FindLibraryHandle(const char* library) override {
        S().counters.findLibraryHandle++;
        S().counters.sequence.push_back("FindLibraryHandle");
        return IsGame(library) ? &g_gameHandleToken : nullptr;
    }
    bool InstallKind3Hook(uintptr_t target, void* replacement, void** original) override {
        return HookAt(aml_host::InstallKind::Kind3, target, replacement, original);
    }
    bool InstallKind4Hook(uintptr_t target, void* replacement, void** original) override {
        return HookAt(aml_host::InstallKind::Kind4, target, replacement, original);
    }
};

Loader g_loader;

}  // namespace

// C linkage and default visibility let the library be opened at run time and this function be
// found by its plain name.
extern "C" __attribute__((visibility("default"))) void* GetInterface(const char* name) {
    if (!name) return nullptr;
    // The caller gets a void* and treats it as the interface, so the cast to the base class has to
    // happen before the type is lost.
    if (strcmp(name, "AMLInterface") == 0) return static_cast<host::LoaderInterface*>(&g_loader);
    if (strcmp(name, "AMLConfig") == 0) return aml_internal::ConfigServiceInstance();
    if (strcmp(name, "SAUtils") == 0) return aml_internal::SettingsMenuInstance();
    return nullptr;
}

namespace aml_host {

// Clears the records but undoes no hook: replaced pointers stay in the host's cells and in the
// image until the host rewrites them. The image base and size are kept too.
void Reset() {
    LoaderState& s = S();
    s.symbols.clear();
    s.hookPoints.clear();
    s.installs.clear();
    s.counters = Counters{};
    aml_internal::ResetSettingsMenu();
}

void SetGameImage(uintptr_t base, size_t size) {
    S().imageBase = base;
    S().imageSize = size;
}
void AddSymbol(const std::string& name, uintptr_t address) { S().symbols[name] = address; }
void RemoveSymbol(const std::string& name) { S().symbols.erase(name); }
void AddHookPoint(uintptr_t target, void** current) { S().hookPoints[target] = {current}; }
const std::vector<InstallRecord>& Installs() { return S().installs; }
const Counters& Calls() { return S().counters; }
void MarkCalls(const std::string& mark) { S().counters.sequence.push_back(mark); }
void* GameHandle() { return &g_gameHandleToken; }

}  // namespace aml_host
