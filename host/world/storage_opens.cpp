// Counting the files the mod opens on storage, without its help: this program defines the
// C library's opening calls (fopen, open, openat and their 64-bit and checked forms), so
// the mod's calls, and the C++ library's on its behalf, land here first. Each open for
// reading of a path under the storage root is noted, then the C library's own call runs.
// The host itself never reads under the storage root, so what is noted is the mod's.
//
//   mod -> fopen/open/... (ours, exported by the program) -> Note(path) -> RTLD_NEXT's call
// Plain declarations: the headers' redirections and checked inline forms would rename ours.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "world/host.h"

namespace host {

namespace {

std::string g_root;                // the storage root counted; empty: none
std::vector<std::string> g_opens;  // Android paths, in order

void Note(const char* path, bool forReading) {
    if (!forReading || !path || g_root.empty()) return;
    if (strncmp(path, g_root.c_str(), g_root.size()) != 0 || path[g_root.size()] != '/') return;
    g_opens.push_back(std::string(kAndroidStorage) + (path + g_root.size()));
}

bool ModeReads(const char* mode) { return mode && mode[0] == 'r' && !strchr(mode, '+'); }
bool FlagsRead(int flags) { return (flags & O_ACCMODE) == O_RDONLY && !(flags & O_DIRECTORY); }
bool TakesMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

template <typename F>
F Next(F& cache, const char* name) {
    if (!cache) cache = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    return cache;
}

using FopenFn = FILE* (*)(const char*, const char*);
using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);

FopenFn g_fopen, g_fopen64;
OpenFn g_open, g_open64;
OpenAtFn g_openat, g_openat64;
Open2Fn g_open2, g_open64_2;
OpenAt2Fn g_openat2, g_openat64_2;

}  // namespace

void CountStorageOpensUnder(const std::string& root) {
    g_root = root;
    g_opens.clear();
}
const std::vector<std::string>& StorageOpens() { return g_opens; }
void ClearStorageOpens() { g_opens.clear(); }

}  // namespace host

using namespace host;

#define KORVEX_OPEN_WITH_MODE(next, ...)                   \
    mode_t mode = 0;                                       \
    if (TakesMode(flags)) {                                \
        va_list ap;                                        \
        va_start(ap, flags);                               \
        mode = mode_t(va_arg(ap, unsigned));               \
        va_end(ap);                                        \
    }                                                      \
    Note(path, FlagsRead(flags));                          \
    return next(__VA_ARGS__, mode)

extern "C" {

FILE* fopen(const char* path, const char* mode) {
    Note(path, ModeReads(mode));
    return Next(g_fopen, "fopen")(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    Note(path, ModeReads(mode));
    return Next(g_fopen64, "fopen64")(path, mode);
}
int open(const char* path, int flags, ...) {
    KORVEX_OPEN_WITH_MODE(Next(g_open, "open"), path, flags);
}
int open64(const char* path, int flags, ...) {
    KORVEX_OPEN_WITH_MODE(Next(g_open64, "open64"), path, flags);
}
int openat(int dir, const char* path, int flags, ...) {
    KORVEX_OPEN_WITH_MODE(Next(g_openat, "openat"), dir, path, flags);
}
int openat64(int dir, const char* path, int flags, ...) {
    KORVEX_OPEN_WITH_MODE(Next(g_openat64, "openat64"), dir, path, flags);
}
int __open_2(const char* path, int flags) {
    Note(path, FlagsRead(flags));
    return Next(g_open2, "__open_2")(path, flags);
}
int __open64_2(const char* path, int flags) {
    Note(path, FlagsRead(flags));
    return Next(g_open64_2, "__open64_2")(path, flags);
}
int __openat_2(int dir, const char* path, int flags) {
    Note(path, FlagsRead(flags));
    return Next(g_openat2, "__openat_2")(dir, path, flags);
}
int __openat64_2(int dir, const char* path, int flags) {
    Note(path, FlagsRead(flags));
    return Next(g_openat64_2, "__openat64_2")(dir, path, flags);
}

}  // extern "C"
