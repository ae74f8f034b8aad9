// Image files turned into game textures, cached by path.
#include "assets/texture_manager.h"

#include "shell/aml.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::map<std::string, RwTexture*> TextureManager::m_LoadedTextures;

RwTexture* TextureManager::LoadTexture(std::string, std::string) { return nullptr; }
