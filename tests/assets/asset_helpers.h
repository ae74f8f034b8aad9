#pragma once
// Shared set-up of the asset tests: the model's search paths, a loaded mod, and the
// device's mesh list read through the mod's own declarations.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "assets/glb_mesh.h"
#include "support/gltf_builder.h"
#include "support/image_writer.h"
#include "world/host.h"

namespace assets_test {

#define KORVEX_FILES "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files"
#define KORVEX_FILES_U "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files"

// The device model's search paths, in the order they are tried.
inline const char* const kModelPaths[4] = {
    KORVEX_FILES_U "/korvex/korvex.glb",
    KORVEX_FILES "/korvex/korvex.glb",
    KORVEX_FILES_U "/korvex.glb",
    KORVEX_FILES "/korvex.glb",
};

inline const std::vector<GlbMesh>& Meshes(const host::Host& h) {
    return h.Var<std::vector<GlbMesh>>("g_BumperMeshes");
}

// One triangle (three vertices, no indices unless asked).
inline fixture::Primitive Triangle() {
    fixture::Primitive p;
    p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    return p;
}

// A model with one node holding one mesh.
inline std::string SingleMeshModel(const fixture::Primitive& p, const std::string& node = "body",
                                   const std::string& mesh = "cube") {
    fixture::GltfBuilder b;
    b.AddNode(node, b.AddMesh(mesh, {p}));
    return b.Glb();
}

// Puts the model at a search path, starts the mod and lets the game initialise.
inline void StartWithModel(host::Host& h, const std::string& bytes, int pathIndex = 3) {
    h.PutStorageFile(kModelPaths[pathIndex], bytes);
    h.Start();
    h.game.InitGame();
}

template <typename Fn>
Fn ModFunction(const host::Host& h, const char* symbol) {
    return reinterpret_cast<Fn>(h.Symbol(symbol));
}

inline void UnloadModel(const host::Host& h) {
    ModFunction<void (*)()>(h, "_ZN12KorvexSystem17UnloadKorvexModelEv")();
}
inline void LoadModel(const host::Host& h) {
    ModFunction<void (*)()>(h, "_ZN12KorvexSystem15LoadKorvexModelEv")();
}

// TextureManager::LoadTexture, the image-file loader.
inline RwTexture* LoadTexture(const host::Host& h, const std::string& path, const std::string& name) {
    using LoadTextureFn = RwTexture* (*)(std::string, std::string);
    auto fn = ModFunction<LoadTextureFn>(
        h, "_ZN14TextureManager11LoadTextureENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES5_");
    return fn(path, name);
}

inline std::string LoadedLine(size_t meshes) {
    return "Korvex: GLB loaded successfully! Meshes=" + std::to_string(meshes);
}

}  // namespace assets_test
