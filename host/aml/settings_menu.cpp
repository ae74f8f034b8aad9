// Our libAML.so, settings-menu stand-in ("SAUtils"): records every tab and item it is
// given, and lets the host work the items as a player would.
#include <cstring>

#include "aml/aml_host.h"
#include "aml/internal.h"

namespace {

bool g_present = true;
std::vector<aml_host::MenuTab> g_tabs;
std::vector<aml_host::MenuItem> g_items;

class Menu final : public host::SettingsMenu {
public:
    void AddButtonItem(uintptr_t tab, const char* label, host::MenuButtonFn onClick) override {
        aml_host::MenuItem item;
        item.kind = aml_host::ItemKind::Button;
        item.tab = tab;
        item.label = label ? label : "";
        item.onClick = onClick;
        g_items.push_back(item);
    }
    uintptr_t AddSettingsTab(const char* title, const char* parentMenu) override {
        uintptr_t id = 0x1000 + g_tabs.size();
        g_tabs.push_back({id, title ? title : "", parentMenu ? parentMenu : ""});
        return id;
    }
    void AddChoiceItem(uintptr_t tab, const char* label, int initial, int min, int max,
                       const char** valueNames, host::MenuChangeFn onChange, void*) override {
        aml_host::MenuItem item;
        item.kind = aml_host::ItemKind::Choice;
        item.tab = tab;
        item.label = label ? label : "";
        item.initial = item.value = initial;
        item.min = min;
        item.max = max;
        for (int v = min; valueNames && v <= max; v++)
            item.valueNames.push_back(valueNames[v - min] ? valueNames[v - min] : "");
        item.onChange = onChange;
        g_items.push_back(item);
    }
    void AddSliderItem(uintptr_t tab, const char* label, int initial, int min, int max,
                       host::MenuChangeFn onChange, host::MenuFormatFn format, void*) override {
        aml_host::MenuItem item;
        item.kind = aml_host::ItemKind::Slider;
        item.tab = tab;
        item.label = label ? label : "";
        item.initial = item.value = initial;
        item.min = min;
        item.max = max;
        item.onChange = onChange;
        item.format = format;
        g_items.push_back(item);
    }
};

Menu g_menu;

}  // namespace

namespace aml_internal {
host::SettingsMenu* SettingsMenuInstance() { return g_present ? &g_menu : nullptr; }
void ResetSettingsMenu() {
    g_tabs.clear();
    g_items.clear();
}
}  // namespace aml_internal

namespace aml_host {

void SetSettingsMenuPresent(bool present) { g_present = present; }
const std::vector<MenuTab>& Tabs() { return g_tabs; }
std::vector<MenuItem>& Items() { return g_items; }

MenuItem* FindItem(const std::string& label) {
    for (MenuItem& item : g_items)
        if (item.label == label) return &item;
    return nullptr;
}

void ChangeItem(MenuItem& item, int newValue) {
    if (newValue < item.min) newValue = item.min;
    if (newValue > item.max) newValue = item.max;
    int old = item.value;
    item.value = newValue;
    if (item.onChange) item.onChange(old, newValue);
}

void ClickItem(MenuItem& item) {
    if (item.onClick) item.onClick();
}

std::string ShownText(const MenuItem& item) {
    if (item.kind == ItemKind::Slider && item.format) {
        const char* text = item.format(item.value);
        return text ? text : "";
    }
    int i = item.value - item.min;
    if (i >= 0 && i < static_cast<int>(item.valueNames.size())) return item.valueNames[i];
    return std::to_string(item.value);
}

}  // namespace aml_host
