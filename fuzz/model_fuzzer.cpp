// Any bytes as a model file: the reader, its buffer step and the mesh extraction, with
// its textures, must neither misbehave nor keep anything once the meshes are released.
#include <cstdlib>
#include <string>

#include "assets/model_assets.h"
#include "fake_host.h"

namespace {
// Relative buffer files are looked for beside this path (see fuzz/run for the folder).
const std::string kModelPath = "/storage/emulated/0/fuzz/korvex.glb";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = (FakeHostInstall(), true);
    (void)installed;
    tinygltf::Model* doc = nullptr;
    if (GltfParseMemory(data, size, &doc) != kGltfSuccess) return 0;
    if (GltfLoadBuffers(doc, kModelPath) == kGltfSuccess) {
        std::vector<GlbMesh> meshes;
        ExtractGlbMeshes(*doc, meshes);
        for (const GlbMesh& m : meshes) {
            if (m.vertices.size() != m.restVertices.size()) abort();
            // What the drawing hands to the game must stay inside the vertex array.
            for (uint16_t i : m.indices)
                if (i >= m.vertices.size()) abort();
        }
        DestroyMeshTextures(meshes);
        FreeMeshList(meshes);
        if (FakeHostLiveObjects() != 0) abort();
    }
    GltfFree(doc);
    return 0;
}
