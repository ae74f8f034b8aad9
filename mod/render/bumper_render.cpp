// The device model on the carrier's bumper, and its deploy pose.
#include "render/render.h"
#include "snare/korvex_system.h"

void KorvexSystem::RenderModel(CVehicle*) {}
void ApplyDeployPose(float) {}
