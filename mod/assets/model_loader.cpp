// The device model: found on storage, parsed, turned into g_BumperMeshes and posed stowed.
//
//   RetryKorvexModel (each frame, each vehicle drawn) -> at most once a second of game time
//   LoadKorvexModel (game start, reset) -> OpenModelFile (probe, known to fail?, parse, buffers)
//                   -> ExtractGlbMeshes -> keep the document -> ApplyDeployPose(0)
//                   -> LoadRopeModel
//   ForgetModelOutcomes (reset) -> the next search at once, its failure logged again
//   UnloadKorvexModel -> UnloadRopeModel -> rope texture, mesh textures, meshes, document
#include <tiny_gltf.h>

#include "assets/model_assets.h"
#include "assets/rope_texture.h"
#include "game/bindings.h"
#include "game/korvex_system.h"
#include "shell/aml.h"
#include "shell/logger.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_BumperMeshes;
tinygltf::Model* g_pBumperGltf = nullptr;
ModelSearch g_BumperSearch;

namespace {

// "Android_unprotected" first: the folder most users can still write to.
const char* const kBumperPaths[kModelSearchPaths] = {
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex/korvex.glb",
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/korvex.glb",
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex.glb",
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex.glb",
};

// A missing or broken model is searched for at most this often (game time), so a file
// copied in while the game runs is drawn within a second.
constexpr uint32_t kModelSearchIntervalMs = 1000;

bool g_bModelSearched = false;  // a search ran since start or reset
uint32_t g_nModelSearchMs = 0;  // game time of the last search

const ModelFileMessages kBumperMessages = {
    "Korvex: korvex.glb not found in storage!",
    "Korvex: Loading 3D model from '%s'...",
    "Korvex: Failed to parse GLB file! Result=%d",
    "Korvex: Failed to load GLB buffers! Result=%d",
    "Korvex: korvex.glb needs %s (compressed geometry), which the mod cannot decode: export it without compression",
};

}  // namespace

// Game start and reset: a search now (the per-frame callers go through RetryKorvexModel).
void KorvexSystem::LoadKorvexModel() {
    if (m_bModelLoaded) return;
    g_bModelSearched = true;
    g_nModelSearchMs = CTimer::ValueProxy_m_snTimeInMilliseconds::Get();
    tinygltf::Model* doc = OpenModelFile(kBumperPaths, kBumperMessages, g_BumperSearch);
    if (!doc) return;

    ExtractGlbMeshes(*doc, g_BumperMeshes);
    NoteModelMeshes(g_BumperSearch, g_BumperMeshes.empty());
    // The meshes point into the document, so it is kept; an earlier one goes now.
    if (g_pBumperGltf) GltfFree(g_pBumperGltf);
    g_pBumperGltf = doc;

    // An empty list leaves the model not loaded: the file is read again once it changes.
    m_bModelLoaded = !g_BumperMeshes.empty();
    m_fDeployProgress = 0.0f;
    m_bBumperAttached = m_bAlwaysMounted;
    ApplyDeployPose(0.0f);
    logger->Info("Korvex: GLB loaded successfully! Meshes=%zu", g_BumperMeshes.size());
    LoadRopeModel();
}

// Per frame, per vehicle drawn: allocates nothing and touches no storage between searches.
void KorvexSystem::RetryKorvexModel() {
    if (m_bModelLoaded) return;
    // Game time runs modulo 2^32; a clock set back (a new game) reads as a long wait.
    const uint32_t now = CTimer::ValueProxy_m_snTimeInMilliseconds::Get();
    if (g_bModelSearched && uint32_t(now - g_nModelSearchMs) < kModelSearchIntervalMs) return;
    LoadKorvexModel();
}

void KorvexSystem::ForgetModelOutcomes() {
    g_bModelSearched = false;
    g_BumperSearch.last = {};
    g_RopeSearch.last = {};
}

void KorvexSystem::UnloadKorvexModel() {
    UnloadRopeModel();
    ReleaseRopeTexture();  // and the pattern kept while the host refused it
    DestroyMeshTextures(g_BumperMeshes);
    FreeMeshList(g_BumperMeshes);
    if (g_pBumperGltf) {
        GltfFree(g_pBumperGltf);
        g_pBumperGltf = nullptr;
    }
    m_bModelLoaded = false;
}
