#pragma once
// What one file from shared storage may cost the game: every limit of the model reader,
// the mesh extraction and the image decoder, each with its reason. Real device models and
// button images stay far below all of them. The README's "Model files" lists the same.
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------
// Largest model file read, and most bytes all its buffers together may hold: a bumper
// model is a few hundred kilobytes.
constexpr size_t kGltfMaxFileBytes = 64u << 20;
// Largest image file read.
constexpr size_t kMaxImageFileBytes = 64u << 20;

// ---------------------------------------------------------------------------------------
// A model's JSON, checked as it is read
// ---------------------------------------------------------------------------------------
// The reader recurses once per level.
constexpr int kMaxJsonNesting = 64;
// Values a model's JSON may hold: a real document has a few thousand, and each costs the
// reader time however little it holds.
constexpr size_t kMaxJsonValues = 1u << 20;

// ---------------------------------------------------------------------------------------
// A model's meshes: a primitive beyond them is skipped, a texture left undecoded
// ---------------------------------------------------------------------------------------
constexpr size_t kMaxPrimitiveElements = 1u << 20;  // vertices, and indices, of one primitive
constexpr size_t kMaxModelVertices = 1u << 21;      // all meshes of one model together
constexpr size_t kMaxModelIndices = 1u << 22;       // read, kept or not
constexpr size_t kMaxModelPrimitives = 1u << 16;    // looked at, kept or not
constexpr size_t kMaxModelNodeVisits = 1u << 18;    // a scene may list a subtree many times
constexpr size_t kMaxModelTextures = 1024;          // glTF texture entries decoded
constexpr int64_t kMaxModelTexturePixels = 4 * int64_t(4096 * 4096);  // four of the largest
constexpr uint64_t kMaxModelTextureBytes = 128u << 20;  // image bytes handed to the decoder

// ---------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------
// 4096 x 4096: 64 MiB of RGBA, far above any texture the device needs.
constexpr int64_t kMaxImagePixels = 4096 * 4096;
// Neither side may be longer than this either (the decoder's own check, before pixels).
constexpr int kMaxImageSide = 16384;
// Scan components times pixels a JPEG may cost: 32 component decodes of the largest image
// (a progressive colour file usually takes 14, a baseline one 3). A scan costs some time
// however small the image, so it counts at least 256 x 256 pixels.
constexpr uint64_t kMaxJpegScanWork = 32 * uint64_t(kMaxImagePixels);
constexpr uint64_t kMinJpegScanPixels = 256 * 256;
