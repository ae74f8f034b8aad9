// The generated braided rope texture.
#include "render/render.h"

RwTexture* g_pRopeTexture = nullptr;

RwTexture* GetRopeTexture() { return g_pRopeTexture; }
