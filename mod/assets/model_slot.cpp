// A model slot's load and unload, the same steps for the device and the rope model.
//
//   LoadModelSlot(slot, finish) -> OpenModelFile (probe, known to fail?, parse, buffers)
//     -> ExtractGlbMeshes -> NoteModelMeshes -> finish(each mesh)
//     -> the old document released, the new one kept
//   UnloadModelSlot(slot) -> DestroyMeshTextures -> FreeMeshList -> GltfFree
#include "assets/model_assets.h"

bool LoadModelSlot(const ModelSlot& slot, void (*finish)(GlbMesh& mesh)) {
    tinygltf::Model* doc = OpenModelFile(slot.paths, slot.messages, slot.search);
    if (!doc) return false;

    ExtractGlbMeshes(*doc, slot.meshes);
    NoteModelMeshes(slot.search, slot.meshes.empty());
    if (finish)
        for (GlbMesh& mesh : slot.meshes) finish(mesh);
    // The meshes point into the document, so it is kept; an earlier one goes now.
    if (slot.document) GltfFree(slot.document);
    slot.document = doc;
    return true;
}

void UnloadModelSlot(const ModelSlot& slot) {
    DestroyMeshTextures(slot.meshes);
    FreeMeshList(slot.meshes);
    if (slot.document) {
        GltfFree(slot.document);
        slot.document = nullptr;
    }
}
