#pragma once
// What the reader's unit tests share: a document written with the fixture builder, parsed
// from memory and its buffers loaded, as the model loader does.
#include <gtest/gtest.h>

#include <string>

#include <tiny_gltf.h>

#include "assets/gltf_reader.h"
#include "support/gltf_builder.h"

namespace reader_test {

// A sparse block of one value, its indices and values over buffer view 0.
inline void AddOneSparseValue(nlohmann::json& accessor) {
    accessor["sparse"] = {{"count", 1},
                          {"indices", {{"bufferView", 0}, {"componentType", fixture::kUnsignedByte}}},
                          {"values", {{"bufferView", 0}}}};
}

// `json` with `bin` as a GLB, parsed and its buffers loaded, each step expected to work;
// null when parsing failed. Released with GltfFree.
inline tinygltf::Model* LoadedGlb(const nlohmann::json& json, const std::string& bin) {
    tinygltf::Model* doc = nullptr;
    const std::string glb = fixture::PackGlb(json, bin);
    EXPECT_EQ(GltfParseMemory(reinterpret_cast<const uint8_t*>(glb.data()), glb.size(), &doc),
              kGltfSuccess);
    if (doc) {
        EXPECT_EQ(GltfLoadBuffers(doc, "/storage/emulated/0/x/korvex.glb"), kGltfSuccess);
    }
    return doc;
}

}  // namespace reader_test
