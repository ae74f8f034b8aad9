#pragma once
// The rope's generated texture, drawn by the rope (render/tether_render.cpp) and released
// by the model unload.
#include <cstdint>

#include "game/host_types.h"

// The generated rope texture; created on first use, retried while creation fails.
RwTexture* GetRopeTexture();
extern RwTexture* g_pRopeTexture;
// Its 128 x 128 pattern while the host refuses the texture; null once it is made.
extern uint8_t* g_pRopePixels;
// Destroys the rope texture and any kept pattern (the model unload); the next rope frame
// makes it anew.
void ReleaseRopeTexture();
// The braided pattern into 128 x 128 RGBA pixels (65536 bytes).
void FillRopePattern(uint8_t* pixels);
