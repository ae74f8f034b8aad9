#pragma once
// Result codes of the model reader: cgltf's cgltf_result numbers, which the load failure
// lines carry ("Failed to parse GLB file! Result=%d"). One row a code: its number, cgltf's
// name and what it means for a model file. A refusal of our own that cgltf would not make
// (a limit, a buffer path leaving the model's folder) is reported as invalid glTF.
#include <cstdint>

#define KORVEX_GLTF_RESULTS(X)                                                                \
    X(kGltfSuccess, 0, "cgltf_result_success", "read")                                       \
    X(kGltfDataTooShort, 1, "cgltf_result_data_too_short",                                   \
      "data too short: the file, a chunk or the binary data ends early")                      \
    X(kGltfUnknownFormat, 2, "cgltf_result_unknown_format",                                  \
      "unknown format: a chunk of another kind, a data URI that is not base64, a web address")  \
    X(kGltfInvalidJson, 3, "cgltf_result_invalid_json", "invalid JSON")                       \
    X(kGltfInvalidGltf, 4, "cgltf_result_invalid_gltf",                                      \
      "invalid glTF: not a glTF 2.0 document the mod reads, a reference out of range, a limit") \
    X(kGltfInvalidOptions, 5, "cgltf_result_invalid_options", "invalid options")              \
    X(kGltfFileNotFound, 6, "cgltf_result_file_not_found", "file not found (a buffer file)")  \
    X(kGltfIoError, 7, "cgltf_result_io_error",                                              \
      "I/O error: a file that cannot be read whole, bad base64 data")                        \
    X(kGltfOutOfMemory, 8, "cgltf_result_out_of_memory", "out of memory")                     \
    X(kGltfLegacyGltf, 9, "cgltf_result_legacy_gltf", "legacy glTF: a glTF 1.0 file")

#define KORVEX_GLTF_RESULT_ENUM(name, code, cgltfName, meaning) name = code,
enum GltfResult : int32_t { KORVEX_GLTF_RESULTS(KORVEX_GLTF_RESULT_ENUM) };
#undef KORVEX_GLTF_RESULT_ENUM

// cgltf's name of a code, or null for a number that is no code.
inline const char* GltfResultName(int code) {
#define KORVEX_GLTF_RESULT_NAME(name, value, cgltfName, meaning) \
    if (code == value) return cgltfName;
    KORVEX_GLTF_RESULTS(KORVEX_GLTF_RESULT_NAME)
#undef KORVEX_GLTF_RESULT_NAME
    return nullptr;
}

// What a code means for a model file, or null for a number that is no code.
inline const char* GltfResultMeaning(int code) {
#define KORVEX_GLTF_RESULT_MEANING(name, value, cgltfName, meaning) \
    if (code == value) return meaning;
    KORVEX_GLTF_RESULTS(KORVEX_GLTF_RESULT_MEANING)
#undef KORVEX_GLTF_RESULT_MEANING
    return nullptr;
}
