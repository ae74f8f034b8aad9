#pragma once
// The reader's own document (inside the reader's two units only): tinygltf's model types
// filled by our JSON reading, plus what the buffer step needs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "assets/gltf_reader.h"
#include "assets/unwritten_allocator.h"

using GltfFileBytes = std::vector<uint8_t, UnwrittenAllocator<uint8_t>>;

struct GltfBufferSource {
    bool hasUri = false;
    // A data URI written without escapes stays in the file (it may be megabytes): its
    // payload, after the comma, is decoded from there. Any other URI is held decoded.
    bool uriInFile = false;
    bool base64 = false;                        // uriInFile: the media type ends in ";base64"
    size_t payloadOffset = 0, payloadSize = 0;  // uriInFile: in the file
    std::string uri;
    uint64_t byteLength = 0;
};

struct GltfBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct GltfDocument : tinygltf::Model {
    std::vector<GltfBufferSource> sources;  // one per buffer
    GltfFileBytes file;                     // the model file's bytes
    size_t binOffset = 0, binSize = 0;      // the GLB's binary chunk inside `file`
    bool hasBin = false;
    std::vector<GltfBytes> bufferBytes;     // one per buffer once loaded
    // The model file, open from its reading to its buffers' (null for bytes given in
    // memory): data URIs are read from it again a block at a time once `file` is gone.
    FILE* source = nullptr;

    GltfDocument() = default;
    GltfDocument(const GltfDocument&) = delete;
    GltfDocument& operator=(const GltfDocument&) = delete;
    ~GltfDocument() {
        if (source) fclose(source);
    }
};

// Reads the JSON text at [offset, offset + size) of doc->file into the document in one
// pass (limits in assets/limits.h). References are not checked here. A refused text is
// invalid JSON when it is no JSON, else invalid glTF (past a limit, or a document refused).
GltfResult ReadGltfJson(GltfDocument* doc, size_t offset, size_t size);
