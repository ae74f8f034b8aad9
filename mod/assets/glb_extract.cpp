// A parsed model turned into drawable meshes: one GlbMesh per triangle-list primitive,
// in node order, each with its own vertices, rest vertices, 16-bit indices and texture.
//
//   ExtractGlbMeshes -> textureByIndex (DecodeEmbeddedTexture per glTF texture)
//                    -> FreeMeshList -> roots (default scene, else parentless nodes)
//                    -> BuildWithin -> AppendPrimitive (each primitive of each node)
//                    -> GltfReleaseBuffers -> SettleStowed (rest vertices, stowed pose)
//                    -> unused textures destroyed
#include <cstring>
#include <map>
#include <set>

#include <tiny_gltf.h>

#include "assets/model_assets.h"
#include "assets/part_rules.h"
#include "game/host_calls.h"
#include "shell/logger.h"

namespace {

using TextureMap = std::map<int, RwTexture*>;

// What this model may still cost (the limits are in assets/limits.h).
struct Budget {
    size_t vertices = kMaxModelVertices;
    size_t indices = kMaxModelIndices;
    size_t primitives = kMaxModelPrimitives;
    size_t nodes = kMaxModelNodeVisits;
};

int32_t PartKind(const tinygltf::Node& node, const tinygltf::Mesh& mesh) {
    const GlbPartRule* rule = GlbPartRuleFor(node.name, mesh.name);
    return rule ? rule->kind : Static;
}

int Attribute(const tinygltf::Primitive& prim, const char* name) {
    auto it = prim.attributes.find(name);
    return it == prim.attributes.end() ? -1 : it->second;
}

// (factor x colour) x 255, truncated; values outside 0-1 in a file are held to the byte.
uint8_t ColourByte(float factor, float colour) {
    const float v = (factor * colour) * 255.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(unsigned(v));
}

size_t AccessorCount(const tinygltf::Model& doc, int accessor) {
    return accessor >= 0 ? doc.accessors[size_t(accessor)].count : 0;
}

// Everything a vertex reads from the file goes into `vertices` (positions and normals in
// the drawable slots, moved to restVertices by SettleStowed once the buffers are given
// back): a model's buffers and its meshes are never all held at once. Each field is
// written once, from the file or with its default.
void ReadVertices(const tinygltf::Model& doc, int position, int normal, int texcoord, int colour,
                  const float factor[4], GlbMesh& out) {
    const size_t n = out.vertices.size();
    RxObjSpace3DVertex* v = out.vertices.data();
    const size_t stride = sizeof(RxObjSpace3DVertex);

    // The usual layout, float positions, normals and texture coordinates that all read,
    // without colours: each vertex whole in one pass.
    GltfFloatRows p, q, t;
    if (colour < 0 && GltfPlainFloats(doc, position, 3, &p) && p.readable >= n &&
        GltfPlainFloats(doc, normal, 3, &q) && q.readable >= n &&
        GltfPlainFloats(doc, texcoord, 2, &t) && t.readable >= n) {
        uint8_t bytes[4];
        for (int c = 0; c < 4; ++c) bytes[c] = ColourByte(factor[c], 1.0f);
        auto copy = [&](size_t ps, size_t qs, size_t ts) {
            const uint8_t *pp = p.first, *qq = q.first, *tt = t.first;
            for (size_t i = 0; i < n; ++i, pp += ps, qq += qs, tt += ts) {
                memcpy(&v[i].pos, pp, 12);
                memcpy(&v[i].normal, qq, 12);
                memcpy(v[i].color, bytes, 4);
                memcpy(&v[i].u, tt, 8);
            }
        };
        if (p.stride == 12 && q.stride == 12 && t.stride == 8) copy(12, 12, 8);  // packed views
        else copy(p.stride, q.stride, t.stride);
        return;
    }

    static const float kZeros[3] = {0.0f, 0.0f, 0.0f};
    static const float kUp[3] = {0.0f, 1.0f, 0.0f};  // a normal its element does not give
    static const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GltfReadFloatRows(doc, position, 0, n, &v->pos, stride, 3, kZeros);
    if (normal >= 0) {
        GltfReadFloatRows(doc, normal, 0, n, &v->normal, stride, 3, kUp);
    } else {
        const CVector noNormal = {0.0f, 0.0f, 1.0f};
        for (size_t i = 0; i < n; ++i) v[i].normal = noNormal;
    }
    if (texcoord >= 0) {
        GltfReadFloatRows(doc, texcoord, 0, n, &v->u, stride, 2, kZeros);
    } else {
        for (size_t i = 0; i < n; ++i) v[i].u = v[i].v = 0.0f;
    }

    if (colour < 0) {
        uint8_t bytes[4];
        for (int c = 0; c < 4; ++c) bytes[c] = ColourByte(factor[c], 1.0f);
        for (size_t i = 0; i < n; ++i) memcpy(v[i].color, bytes, 4);
    } else {
        // In blocks on the stack: the colour floats are only a step on the way to bytes
        // (an RGB colour keeps alpha 1).
        constexpr size_t kBlock = 256;
        float rgba[kBlock][4];
        for (size_t from = 0; from < n; from += kBlock) {
            const size_t count = n - from < kBlock ? n - from : kBlock;
            GltfReadFloatRows(doc, colour, from, count, rgba, sizeof rgba[0], 4, kOnes);
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < 4; ++c) v[from + i].color[c] = ColourByte(factor[c], rgba[i][c]);
        }
    }
}

void AppendPrimitive(const tinygltf::Model& doc, const tinygltf::Node& node,
                     const tinygltf::Mesh& mesh, const tinygltf::Primitive& prim,
                     std::vector<GlbMesh>& list, const TextureMap& textureByIndex,
                     Budget& budget) {
    if (budget.primitives == 0) return;
    --budget.primitives;
    if (prim.mode != TINYGLTF_MODE_TRIANGLES) return;
    const int position = Attribute(prim, "POSITION");
    const int normal = Attribute(prim, "NORMAL");
    const int texcoord = Attribute(prim, "TEXCOORD_0");
    const int colour = Attribute(prim, "COLOR_0");
    if (position < 0) return;

    const size_t n = AccessorCount(doc, position);
    const size_t m = prim.indices >= 0 ? AccessorCount(doc, prim.indices) : n;
    if (n > kMaxPrimitiveElements || m > kMaxPrimitiveElements || n > budget.vertices ||
        m > budget.indices)
        return;
    budget.indices -= m;

    const tinygltf::Material* material =
        prim.material >= 0 ? &doc.materials[size_t(prim.material)] : nullptr;
    float factor[4] = {1, 1, 1, 1};
    if (material && material->pbrMetallicRoughness.baseColorFactor.size() == 4)
        for (int c = 0; c < 4; ++c)
            factor[c] = float(material->pbrMetallicRoughness.baseColorFactor[size_t(c)]);

    GlbMesh out;
    out.node = &node;
    out.kind = PartKind(node, mesh);

    // Indices first: a primitive with an index past its vertices is skipped whole, so
    // nothing drawn from the list can read outside `vertices`.
    // Packed 16-bit indices on a 2-byte boundary are copied as they lie, once.
    const uint8_t* packed = prim.indices >= 0 ? GltfPackedIndices(doc, prim.indices, m) : nullptr;
    if (packed && reinterpret_cast<uintptr_t>(packed) % alignof(uint16_t) == 0) {
        const uint16_t* first = reinterpret_cast<const uint16_t*>(packed);
        out.indices.assign(first, first + m);
    } else {
        out.indices.resize(m);
        if (prim.indices >= 0) GltfReadIndexRange(doc, prim.indices, m, out.indices.data());
        else
            for (size_t j = 0; j < m; ++j) out.indices[j] = uint16_t(j & 0xFFFF);
    }
    const uint16_t* indices = out.indices.data();
    if (prim.indices >= 0 && n <= 0xFFFF) {
        // One look at every index, no early exit: the loop runs a block at a time.
        const uint16_t count = uint16_t(n);
        uint16_t past = 0;
        for (size_t j = 0; j < m; ++j) past |= uint16_t(indices[j] >= count);
        if (past) return;
    }

    out.vertices.resize(n);
    if (n > 0) ReadVertices(doc, position, normal, texcoord, colour, factor, out);

    if (material) {
        int texture = material->pbrMetallicRoughness.baseColorTexture.index;
        if (texture < 0) texture = material->emissiveTexture.index;
        auto it = textureByIndex.find(texture);
        if (it != textureByIndex.end()) out.texture = it->second;
    }

    budget.vertices -= n;
    list.push_back(std::move(out));
}

void BuildWithin(const tinygltf::Node& root, std::vector<GlbMesh>& list,
                 const TextureMap& textureByIndex, const tinygltf::Model& doc, Budget& budget) {
    // Depth first, a node's own primitives before its children's, with a stack of our
    // own rather than the call stack: a model may nest nodes very deep.
    std::vector<const tinygltf::Node*> stack{&root};
    while (!stack.empty() && budget.nodes > 0) {
        const tinygltf::Node& node = *stack.back();
        stack.pop_back();
        --budget.nodes;
        if (node.name == "korvex_net" || node.name == "korvex_net.001")
            logger->Info("Korvex: Found animated node '%s'", node.name.c_str());
        if (node.mesh >= 0) {
            const tinygltf::Mesh& mesh = doc.meshes[size_t(node.mesh)];
            for (const tinygltf::Primitive& prim : mesh.primitives)
                AppendPrimitive(doc, node, mesh, prim, list, textureByIndex, budget);
        }
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            stack.push_back(&doc.nodes[size_t(*it)]);
    }
}

}  // namespace

void ExtractGlbMeshes(tinygltf::Model& doc, std::vector<GlbMesh>& list) {
    TextureMap textureByIndex;
    // Running out of memory on a large model leaves an empty list (and its textures
    // destroyed below); nothing is thrown into the game.
    try {
        // One game texture per glTF texture entry, not per image.
        int64_t pixelBudget = kMaxModelTexturePixels;
        uint64_t byteBudget = kMaxModelTextureBytes;
        for (size_t i = 0; i < doc.textures.size() && i < kMaxModelTextures; ++i) {
            const int source = doc.textures[i].source;
            if (source < 0) continue;
            if (RwTexture* texture =
                    DecodeEmbeddedTexture(doc, doc.images[size_t(source)], &pixelBudget, &byteBudget))
                textureByIndex[int(i)] = texture;
        }

        FreeMeshList(list);

        // A default scene that lists no nodes gives no meshes at all.
        Budget budget;
        if (doc.defaultScene >= 0) {
            for (int root : doc.scenes[size_t(doc.defaultScene)].nodes)
                BuildWithin(doc.nodes[size_t(root)], list, textureByIndex, doc, budget);
        } else {
            std::vector<bool> hasParent(doc.nodes.size(), false);
            for (const tinygltf::Node& node : doc.nodes)
                for (int child : node.children) hasParent[size_t(child)] = true;
            for (size_t i = 0; i < doc.nodes.size(); ++i)
                if (!hasParent[i]) BuildWithin(doc.nodes[i], list, textureByIndex, doc, budget);
        }
        GltfReleaseBuffers(&doc);
        for (GlbMesh& mesh : list) SettleStowed(mesh);
    } catch (...) {
        FreeMeshList(list);
    }

    // Textures no mesh took are destroyed (a search without allocation: it also runs
    // after a failed allocation).
    for (const auto& entry : textureByIndex) {
        bool used = false;
        for (const GlbMesh& mesh : list)
            if (mesh.texture == entry.second) {
                used = true;
                break;
            }
        if (!used && g_pfnRwTextureDestroy) g_pfnRwTextureDestroy(entry.second);
    }
}

void DestroyMeshTextures(std::vector<GlbMesh>& list) {
    std::set<RwTexture*> destroyed;
    for (GlbMesh& mesh : list) {
        if (mesh.texture && destroyed.insert(mesh.texture).second && g_pfnRwTextureDestroy)
            g_pfnRwTextureDestroy(mesh.texture);
        mesh.texture = nullptr;
    }
}

void FreeMeshList(std::vector<GlbMesh>& list) {
    // swap-to-empty gives the memory back; clear() alone would keep the capacity.
    std::vector<GlbMesh>().swap(list);
}
