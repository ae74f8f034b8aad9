// The device model: found on storage, parsed, turned into g_BumperMeshes and posed stowed.
//
//   LoadKorvexModel -> OpenModelFile (probe, parse, buffers) -> ExtractGlbMeshes
//                   -> keep the document -> ApplyDeployPose(0) -> LoadRopeModel
//   UnloadKorvexModel -> UnloadRopeModel -> rope texture, mesh textures, meshes, document
#include <tiny_gltf.h>

#include "assets/model_assets.h"
#include "assets/storage.h"
#include "game/host_calls.h"
#include "game/korvex_system.h"
#include "render/render.h"
#include "shell/aml.h"
#include "shell/logger.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_BumperMeshes;
tinygltf::Model* g_pBumperGltf = nullptr;

namespace {

// "Android_unprotected" first: the folder most users can still write to.
const char* const kBumperPaths[kModelSearchPaths] = {
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex/korvex.glb",
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/korvex.glb",
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex.glb",
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex.glb",
};

const ModelFileMessages kBumperMessages = {
    "Korvex: korvex.glb not found in storage!",
    "Korvex: Loading 3D model from '%s'...",
    "Korvex: Failed to parse GLB file! Result=%d",
    "Korvex: Failed to load GLB buffers! Result=%d",
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
tinygltf::Model* OpenModelFile(const char* const (&paths)[kModelSearchPaths],
                               const ModelFileMessages& messages, std::string* pathOut) {
    const char* path = nullptr;
    for (const char* candidate : paths) {
        if (FILE* f = StorageOpen(candidate, "rb")) {
            fclose(f);
            path = candidate;
            break;
        }
    }
    if (!path) {
        logger->Error("%s", messages.notFound);
        return nullptr;
    }
    if (pathOut) *pathOut = path;
    logger->Info(messages.loading, path);

    tinygltf::Model* doc = nullptr;
    GltfResult result = GltfParseFile(path, &doc);
    if (result != kGltfSuccess) {
        logger->Error(messages.parseFailed, int(result));
        return nullptr;
    }
    result = GltfLoadBuffers(doc, path);
    if (result != kGltfSuccess) {
        logger->Error(messages.buffersFailed, int(result));
        GltfFree(doc);
        return nullptr;
    }
    return doc;
}
#pragma GCC diagnostic pop

void KorvexSystem::LoadKorvexModel() {
    if (m_bModelLoaded) return;
    tinygltf::Model* doc = OpenModelFile(kBumperPaths, kBumperMessages);
    if (!doc) return;

    ExtractGlbMeshes(*doc, g_BumperMeshes);
    // The meshes point into the document, so it is kept; an earlier one goes now.
    if (g_pBumperGltf) GltfFree(g_pBumperGltf);
    g_pBumperGltf = doc;

    // An empty list leaves the model not loaded: the next caller loads the file again.
    m_bModelLoaded = !g_BumperMeshes.empty();
    m_fDeployProgress = 0.0f;
    m_bBumperAttached = m_bAlwaysMounted;
    ApplyDeployPose(0.0f);
    logger->Info("Korvex: GLB loaded successfully! Meshes=%zu", g_BumperMeshes.size());
    LoadRopeModel();
}

void KorvexSystem::UnloadKorvexModel() {
    UnloadRopeModel();
    if (g_pRopeTexture) {
        if (g_pfnRwTextureDestroy) g_pfnRwTextureDestroy(g_pRopeTexture);
        g_pRopeTexture = nullptr;
    }
    DestroyMeshTextures(g_BumperMeshes);
    FreeMeshList(g_BumperMeshes);
    if (g_pBumperGltf) {
        GltfFree(g_pBumperGltf);
        g_pBumperGltf = nullptr;
    }
    m_bModelLoaded = false;
}
