// The per-frame update and the rope.
#include "snare/korvex_system.h"

void KorvexSystem::Update() {}
void KorvexSystem::ReleaseTether() {}
