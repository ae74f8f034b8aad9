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
#include "assets/storage.h"
#include "game/bindings.h"
#include "game/korvex_system.h"
#include "render/render.h"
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
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
namespace {

// The failure line of an outcome (none for a file without meshes: its line is the load's
// own, logged when the file is read).
void LogFailure(const ModelOutcome& outcome, const ModelFileMessages& messages) {
    switch (outcome.kind) {
        case ModelOutcomeKind::NotFound: logger->Error("%s", messages.notFound); break;
        case ModelOutcomeKind::ParseFailed: logger->Error(messages.parseFailed, int(outcome.code)); break;
        case ModelOutcomeKind::BuffersFailed: logger->Error(messages.buffersFailed, int(outcome.code)); break;
        default: break;
    }
}

// Ends a search that gave no document; its line only when the outcome is new.
tinygltf::Model* Failed(ModelSearch& search, const ModelOutcome& outcome,
                        const ModelFileMessages& messages) {
    if (outcome != search.last) LogFailure(outcome, messages);
    search.last = outcome;
    return nullptr;
}

}  // namespace

tinygltf::Model* OpenModelFile(const char* const (&paths)[kModelSearchPaths],
                               const ModelFileMessages& messages, ModelSearch& search) {
    ModelOutcome found;
    for (int i = 0; i < kModelSearchPaths && found.path < 0; ++i)
        if (StorageProbe(paths[i], &found.stamp)) found.path = i;
    if (found.path < 0) {
        ModelOutcome missing;
        missing.kind = ModelOutcomeKind::NotFound;
        return Failed(search, missing, messages);
    }
    // The same file that failed before fails again: it is not read.
    if (search.failed.kind != ModelOutcomeKind::None && search.failed.path == found.path &&
        search.failed.stamp == found.stamp)
        return Failed(search, search.failed, messages);

    const char* path = paths[found.path];
    logger->Info(messages.loading, path);
    tinygltf::Model* doc = nullptr;
    GltfResult result = GltfParseFile(path, &doc);
    if (result == kGltfSuccess) {
        result = GltfLoadBuffers(doc, path);
        if (result != kGltfSuccess) {
            GltfFree(doc);
            found.kind = ModelOutcomeKind::BuffersFailed;
        }
    } else {
        found.kind = ModelOutcomeKind::ParseFailed;
    }
    if (result != kGltfSuccess) {
        found.code = int32_t(result);
        search.failed = found;
        return Failed(search, found, messages);
    }
    found.kind = ModelOutcomeKind::Read;
    search.last = found;
    return doc;
}
#pragma GCC diagnostic pop

void NoteModelMeshes(ModelSearch& search, bool empty) {
    if (!empty) return;
    search.last.kind = ModelOutcomeKind::NoMeshes;
    search.failed = search.last;
}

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
