#pragma once
// Drawing the rope: its generated texture.
#include <cstdint>

#include "game/host_types.h"

// The generated rope texture; created on first use, retried while creation fails.
RwTexture* GetRopeTexture();
extern RwTexture* g_pRopeTexture;
// Destroys the rope texture (the model unload); the next rope frame makes it anew.
void ReleaseRopeTexture();
// The braided pattern into 128 x 128 RGBA pixels (65536 bytes).
void FillRopePattern(uint8_t* pixels);
