// Live and peak heap bytes of the process, for the bench's peak runs: preloaded
// (LD_PRELOAD) in front of the C library's allocator, never linked into the bench, so the
// counted and timed runs keep the plain allocator.
//
//   malloc / calloc / realloc / memalign family -> __libc_* -> Note(+usable size)
//   free -> Note(-usable size) -> __libc_free
//   korvex_heap_reset()  peak := live        korvex_heap_peak()  highest live since
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void* Note(void* p) {
    if (p) {
        const int64_t live = g_live += int64_t(malloc_usable_size(p));
        int64_t peak = g_peak.load(std::memory_order_relaxed);
        while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}

void Forget(void* p) {
    if (p) g_live -= int64_t(malloc_usable_size(p));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void korvex_heap_reset() { g_peak = g_live.load(); }
__attribute__((visibility("default"))) int64_t korvex_heap_live() { return g_live; }
__attribute__((visibility("default"))) int64_t korvex_heap_peak() { return g_peak; }

void* malloc(size_t size) { return Note(__libc_malloc(size)); }
void* calloc(size_t n, size_t size) { return Note(__libc_calloc(n, size)); }
void free(void* p) {
    Forget(p);
    __libc_free(p);
}
void* realloc(void* p, size_t size) {
    if (!p) return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    const int64_t before = int64_t(malloc_usable_size(p));
    void* q = __libc_realloc(p, size);
    if (!q) return nullptr;  // the old block stays
    g_live -= before;
    return Note(q);
}
void* memalign(size_t align, size_t size) { return Note(__libc_memalign(align, size)); }
void* aligned_alloc(size_t align, size_t size) { return memalign(align, size); }
int posix_memalign(void** out, size_t align, size_t size) {
    void* p = memalign(align, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t size) { return memalign(4096, size); }

}  // extern "C"
