// The "Police Korvex" settings tab.
#include "settings/settings_tab.h"

void BuildSettingsTab(SettingsMenu*) {}
