#pragma once
// Pieces of libAML.so shared between its files.
#include "abi/game_abi.h"

namespace aml_internal {
host::ConfigService* ConfigServiceInstance();
host::SettingsMenu* SettingsMenuInstance();  // null while the menu mod is absent
void ResetSettingsMenu();
}  // namespace aml_internal
