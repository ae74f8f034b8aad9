#pragma once
#include "shell/aml.h"

// Adds the "Police Korvex" tab and its items to the settings menu.
void BuildSettingsTab(SettingsMenu* menu);
