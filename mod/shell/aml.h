#pragma once
// The mod loader's interfaces, in slot order, as the loader lays out their tables.
#include <cstdint>

struct LoaderInterface {  // "AMLInterface"
    virtual uintptr_t FindLibraryBase(const char* library) = 0;
    virtual uintptr_t FindSymbol(void* handle, const char* symbol) = 0;
    virtual bool InstallHook(uintptr_t target, void* replacement, void** original) = 0;
    virtual bool InstallPointerHook(uintptr_t slot, void* replacement, void** original) = 0;
    virtual void* FindLibraryHandle(const char* library) = 0;
    virtual bool InstallKind3Hook(uintptr_t target, void* replacement, void** original) = 0;
    virtual bool InstallKind4Hook(uintptr_t target, void* replacement, void** original) = 0;
};

struct ConfigService {  // "AMLConfig"
    virtual void* CreateStore() = 0;
    virtual void LoadStore(void* store, const char* name) = 0;
    virtual void SaveStore(void* store, const char* name) = 0;
    virtual const char* GetStoreValue(void* store, const char* section, const char* key) = 0;
    virtual void SetStoreValue(void* store, const char* section, const char* key,
                               const char* value) = 0;
};

typedef void (*MenuButtonFn)();
typedef void (*MenuChangeFn)(int oldValue, int newValue);
typedef const char* (*MenuFormatFn)(int value);

struct SettingsMenu {  // "SAUtils"
    virtual void AddButtonItem(uintptr_t tab, const char* label, MenuButtonFn onClick) = 0;
    virtual uintptr_t AddSettingsTab(const char* title, const char* parentMenu) = 0;
    virtual void AddChoiceItem(uintptr_t tab, const char* label, int initial, int min, int max,
                               const char** valueNames, MenuChangeFn onChange,
                               void* reserved) = 0;
    virtual void AddSliderItem(uintptr_t tab, const char* label, int initial, int min, int max,
                               MenuChangeFn onChange, MenuFormatFn format, void* reserved) = 0;
};

// An interface of the loader library by name, or null.
void* GetLoaderInterface(const char* name);

extern LoaderInterface* aml;       // fetched first at library load
extern SettingsMenu* g_pSAUtils;   // null when the settings-menu mod is absent

// Order in which the library's static state comes into being (GCC init priorities).
#define KORVEX_INIT_AML 1001            // the loader interface
#define KORVEX_INIT_EVENTS 1002         // event objects and the first bindings
// (the events' callback lists are template statics: empty before anything runs, no step)
#define KORVEX_INIT_MODINFO 1004
#define KORVEX_INIT_CONFIG 1005         // creates and loads the store
#define KORVEX_INIT_LATE_BINDINGS 1006  // the remaining bindings
#define KORVEX_INIT_ASSETS 1007         // mesh lists, texture cache
#define KORVEX_INIT_LOGGER 1008         // last: nothing logs before OnModLoad
#define KORVEX_INIT(order) __attribute__((init_priority(order)))
