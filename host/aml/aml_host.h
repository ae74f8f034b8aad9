#pragma once
// Control side of our libAML.so: what the host process sets up and reads back.
// The mod only sees GetInterface and the three interfaces.
#include <cstdint>
#include <string>
#include <vector>

#include "abi/game_abi.h"

namespace aml_host {

// ---- the game library as the loader reports it --------------------------------------
void Reset();  // forget symbols, hook points, install records, counters, menu contents
void SetGameImage(uintptr_t base, size_t size);
void AddSymbol(const std::string& name, uintptr_t address);
void RemoveSymbol(const std::string& name);
// A hookable function: InstallHook(target) stores *current into *original, then the
// replacement into *current. The game calls the function through *current.
void AddHookPoint(uintptr_t target, void** current);

enum class InstallKind { Hook, PointerHook, Kind3, Kind4 };
struct InstallRecord {
    InstallKind kind;
    uintptr_t target;
    void* replacement;
    bool accepted;
};
const std::vector<InstallRecord>& Installs();

struct Counters {
    int findLibraryHandle = 0;
    int findLibraryBase = 0;
    std::vector<std::string> symbolLookups;  // every FindSymbol name, in order
    // The library lookups in order: "FindLibraryHandle", "FindLibraryBase", "FindSymbol
    // <name>", with the harness's marks ("OnModLoad") between them.
    std::vector<std::string> sequence;
};
const Counters& Calls();
void MarkCalls(const std::string& mark);  // a mark in Calls().sequence
void* GameHandle();  // what FindLibraryHandle("libGTASA.so") answers

// ---- the config service ---------------------------------------------------------------
void SetConfigDir(const std::string& dir);
std::string StoreFilePath(const std::string& name);  // <dir>/<name>.ini

// ---- the settings menu ("SAUtils") ----------------------------------------------------
void SetSettingsMenuPresent(bool present);

enum class ItemKind { Button, Choice, Slider };
struct MenuTab {
    uintptr_t id;
    std::string title;
    std::string parent;
};
struct MenuItem {
    ItemKind kind;
    uintptr_t tab;
    std::string label;
    int initial = 0, min = 0, max = 0;
    int value = 0;  // current value, as the menu shows it
    std::vector<std::string> valueNames;
    host::MenuButtonFn onClick = nullptr;
    host::MenuChangeFn onChange = nullptr;
    host::MenuFormatFn format = nullptr;
};
const std::vector<MenuTab>& Tabs();
std::vector<MenuItem>& Items();
MenuItem* FindItem(const std::string& label);
void ChangeItem(MenuItem& item, int newValue);  // as a player would: calls onChange(old, new)
void ClickItem(MenuItem& item);
std::string ShownText(const MenuItem& item);  // formatter or value name of the current value

}  // namespace aml_host
