// The rope model "rope.glb", read like the device model into its own list.
#include "assets/model_assets.h"
#include "shell/aml.h"
#include "snare/korvex_system.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_RopeMeshes;
tinygltf::Model* g_pRopeGltf = nullptr;
bool g_bRopeLoaded = false;

void KorvexSystem::LoadRopeModel() {}
void KorvexSystem::UnloadRopeModel() {}
