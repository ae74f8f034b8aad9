// A model read that runs out of memory: the load fails with cgltf's out-of-memory code and
// every file it opened is closed again, however often the game retries.
//
// This program's operator new is ours (the library, loaded later, finds it first): while
// armed it refuses every allocation from a given size up, as a phone short of memory would
// refuse the buffer a model file is read into.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "asset_helpers.h"

namespace {

size_t g_refuseFrom = 0;  // 0: allocations are never refused

void* Allocate(size_t size) {
    if (g_refuseFrom && size >= g_refuseFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// Allocations of `bytes` or more fail while it lives.
struct RefuseLargeAllocations {
    explicit RefuseLargeAllocations(size_t bytes) { g_refuseFrom = bytes; }
    ~RefuseLargeAllocations() { g_refuseFrom = 0; }
};

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace assets_test;

TEST(OutOfMemory, AModelReadThatRunsOutClosesItsFilesOnEveryTry) {
    // A model file, or a buffer file beside a JSON model, larger than what may be allocated.
    constexpr size_t kRefused = 64 << 10;
    fixture::GltfBuilder b;
    fixture::Primitive p = Triangle();
    p.positions.resize(3 * 8000, 0.5f);  // 96 kB of positions
    b.AddNode("body", b.AddMesh("cube", {p}));
    struct Case {
        const char* what;
        std::string model;
        const char* line;
    } cases[] = {
        {"the model file", b.Glb(), "Korvex: Failed to parse GLB file! Result=8"},
        {"a buffer file", b.GltfWithBufferFile("korvex.bin"), "Korvex: Failed to load GLB buffers! Result=8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Host h;
        h.PutStorageFile(KORVEX_FILES "/korvex.bin", b.Bin());
        h.PutStorageFile(kModelPaths[3], c.model);
        h.Start();
        const int open = OpenDescriptors();
        {
            RefuseLargeAllocations refuse(kRefused);
            for (int i = 0; i < 20; ++i) {
                // A copy of the file each time (a new modification time), so each search reads it.
                h.SetStorageFileTime(kModelPaths[3], 1000000 + i);
                h.game.SetTimeMs(10000 + 2000 * uint32_t(i));
                if (i == 0) h.game.InitGame();
                else h.game.Frame();
            }
        }
        EXPECT_EQ(OpenDescriptors(), open);
        EXPECT_TRUE(h.Logged(c.line));
        EXPECT_EQ(h.CountLogged("Korvex: Loading 3D model from '" KORVEX_FILES "/korvex.glb'..."), 20);
        EXPECT_FALSE(h.Korvex<bool>("m_bModelLoaded"));

        // With memory back, the same file loads.
        h.SetStorageFileTime(kModelPaths[3], 2000000);
        h.game.SetTimeMs(100000);
        h.game.Frame();
        EXPECT_TRUE(h.Korvex<bool>("m_bModelLoaded"));
        EXPECT_EQ(OpenDescriptors(), open);
    }
}
