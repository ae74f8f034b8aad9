// The button drawn over the HUD.
#include "snare/korvex_system.h"

void OnDrawHud() {}
