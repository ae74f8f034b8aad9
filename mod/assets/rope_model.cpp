// The rope model "rope.glb", read like the device model into its own list and turned into
// drawable game-axis vertices once. It is loaded at the end of a device model load and
// reported; the rope between the cars is drawn procedurally, not from this list.
//
//   LoadKorvexModel -> LoadRopeModel -> LoadModelSlot (find, read, extract, keep)
//                                       -> MakeDrawable each mesh: game axes, opaque white
//   UnloadKorvexModel -> UnloadRopeModel -> UnloadModelSlot
#include "assets/model_assets.h"
#include "game/korvex_system.h"
#include "shell/aml.h"
#include "shell/logger.h"

KORVEX_INIT(KORVEX_INIT_ASSETS) std::vector<GlbMesh> g_RopeMeshes;
tinygltf::Model* g_pRopeGltf = nullptr;
bool g_bRopeLoaded = false;
ModelSearch g_RopeSearch;

namespace {

const ModelFileMessages kRopeMessages = {
    "Korvex: rope.glb not found in storage!",
    "Korvex: Loading rope 3D model from '%s'...",
    "Korvex: Failed to parse rope.glb! Result=%d",
    "Korvex: Failed to load rope.glb buffers! Result=%d",
    "Korvex: rope.glb needs %s (compressed geometry), which the mod cannot decode: export it without compression",
};

// The rope has no pose: GLB (x, y, z) becomes game (x, -z, y) once, in opaque white (the
// file's colours and factors do not tint it); texture coordinates stay as read.
void MakeDrawable(GlbMesh& mesh) {
    PoseRestMesh(mesh);
    const size_t n = PosableVertices(mesh);
    for (size_t i = 0; i < n; ++i) {
        RxObjSpace3DVertex& v = mesh.vertices[i];
        v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
    }
}

const ModelSlot kRopeSlot{kRopeModelPaths, kRopeMessages, g_RopeSearch, g_RopeMeshes, g_pRopeGltf};

}  // namespace

void KorvexSystem::LoadRopeModel() {
    if (g_bRopeLoaded && !g_RopeMeshes.empty()) return;
    if (!LoadModelSlot(kRopeSlot, MakeDrawable)) return;
    g_bRopeLoaded = !g_RopeMeshes.empty();
    logger->Info("Korvex: rope.glb loaded successfully! Meshes=%zu, hasTexture=%d",
                 g_RopeMeshes.size(), !g_RopeMeshes.empty() && g_RopeMeshes[0].texture ? 1 : 0);
}

void KorvexSystem::UnloadRopeModel() {
    UnloadModelSlot(kRopeSlot);
    g_bRopeLoaded = false;
}
