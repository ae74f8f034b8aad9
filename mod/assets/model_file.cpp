// A model file found on storage and read: the search paths probed in order, a file known
// to fail passed over, then parsed and its buffers loaded, each failure logged once.
//
//   OpenModelFile(paths, messages, search) -> StorageProbe each path -> known to fail?
//     -> GltfParseFile -> GltfLoadBuffers -> the document, or Failed -> LogFailure (if new)
//   NoteModelMeshes(search, empty) -> a file without meshes is remembered as failing
#include "assets/model_assets.h"
#include "assets/storage.h"
#include "shell/logger.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
namespace {

// The failure line of an outcome (none for a file without meshes: its line is the load's
// own, logged when the file is read).
void LogFailure(const ModelOutcome& outcome, const ModelFileMessages& messages) {
    switch (outcome.kind) {
        case ModelOutcomeKind::NotFound: logger->Error("%s", messages.notFound); break;
        case ModelOutcomeKind::ParseFailed:
            logger->Error(messages.parseFailed, int(outcome.code));
            if (outcome.compression) logger->Error(messages.compressed, outcome.compression);
            break;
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

tinygltf::Model* OpenModelFile(const StoragePaths& paths,
                               const ModelFileMessages& messages, ModelSearch& search) {
    ModelOutcome found;
    for (int i = 0; i < kStorageSearchPaths && found.path < 0; ++i)
        if (StorageProbe(paths.path[i], &found.stamp)) found.path = i;
    if (found.path < 0) {
        ModelOutcome missing;
        missing.kind = ModelOutcomeKind::NotFound;
        return Failed(search, missing, messages);
    }
    // The same file that failed before fails again: it is not read.
    if (search.failed.kind != ModelOutcomeKind::None && search.failed.path == found.path &&
        search.failed.stamp == found.stamp)
        return Failed(search, search.failed, messages);

    const char* path = paths.path[found.path];
    logger->Info(messages.loading, path);
    tinygltf::Model* doc = nullptr;
    GltfResult result = GltfParseFile(path, &doc, &found.compression);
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
