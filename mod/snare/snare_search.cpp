// Snare acquisition: the closest rear wheel ahead within the snare radius.
#include "snare/korvex_system.h"

bool KorvexSystem::TrySnareSuspect(CVehicle*) { return false; }
