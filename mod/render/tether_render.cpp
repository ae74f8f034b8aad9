// The rope between the two vehicles.
#include "render/render.h"
#include "snare/korvex_system.h"

void KorvexSystem::RenderTether() {}
