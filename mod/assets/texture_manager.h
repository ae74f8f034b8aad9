#pragma once
// Image files turned into game textures, cached by path.
#include <map>
#include <string>

#include "game/host_types.h"

struct TextureManager {
    static std::map<std::string, RwTexture*> m_LoadedTextures;
    static RwTexture* LoadTexture(std::string path, std::string name);
};
