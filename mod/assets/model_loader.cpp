// The device and rope models.
#include "assets/glb_mesh.h"
#include "shell/aml.h"
#include "snare/korvex_system.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_BumperMeshes;
tinygltf::Model* g_pBumperGltf = nullptr;
KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_RopeMeshes;
tinygltf::Model* g_pRopeGltf = nullptr;
bool g_bRopeLoaded = false;

void KorvexSystem::LoadKorvexModel() {}
void KorvexSystem::UnloadKorvexModel() {}
void KorvexSystem::LoadRopeModel() {}
void KorvexSystem::UnloadRopeModel() {}
