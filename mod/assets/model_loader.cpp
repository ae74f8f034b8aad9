// The device model: found on storage, parsed, turned into g_BumperMeshes and posed stowed.
//
//   RetryKorvexModel (each frame, each vehicle drawn) -> at most once a second of game time
//   LoadKorvexModel (game start, reset) -> LoadModelSlot (find, read, extract, keep)
//                   -> MountDevice, FoldArmAtOnce (pose 0) -> LoadRopeModel
//   ForgetModelOutcomes (reset) -> the next search at once, its failure logged again
//   UnloadKorvexModel -> UnloadRopeModel -> rope texture -> UnloadModelSlot
#include <tiny_gltf.h>

#include "assets/model_assets.h"
#include "assets/rope_texture.h"
#include "game/bindings.h"
#include "game/korvex_system.h"
#include "shell/aml.h"
#include "shell/logger.h"

bool KorvexSystem::m_bModelLoaded = false;
KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_BumperMeshes;
tinygltf::Model* g_pBumperGltf = nullptr;
ModelSearch g_BumperSearch;

namespace {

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

const ModelSlot kDeviceSlot{kDeviceModelPaths, kBumperMessages, g_BumperSearch, g_BumperMeshes,
                            g_pBumperGltf};

}  // namespace

// Game start and reset: a search now (the per-frame callers go through RetryKorvexModel).
void KorvexSystem::LoadKorvexModel() {
    if (m_bModelLoaded) return;
    g_bModelSearched = true;
    g_nModelSearchMs = CTimer::ValueProxy_m_snTimeInMilliseconds::Get();
    if (!LoadModelSlot(kDeviceSlot, nullptr)) return;

    // An empty list leaves the model not loaded: the file is read again once it changes.
    m_bModelLoaded = !g_BumperMeshes.empty();
    MountDevice(m_bAlwaysMounted);
    FoldArmAtOnce();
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
    UnloadModelSlot(kDeviceSlot);
    m_bModelLoaded = false;
}
