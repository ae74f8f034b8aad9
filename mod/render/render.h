#pragma once
// Drawing the device and the rope.
#include "game/host_types.h"

// Poses g_BumperMeshes for a deploy progress (0 stowed, 1 deployed).
void ApplyDeployPose(float progress);

// The generated rope texture; created on first use, retried while creation fails.
RwTexture* GetRopeTexture();
extern RwTexture* g_pRopeTexture;
