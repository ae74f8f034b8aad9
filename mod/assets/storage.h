#pragma once
// Files on external storage. Android paths start with "/storage/emulated/0"; with
// KORVEX_STORAGE_ROOT set, that prefix is opened under the given directory instead.
// Only the opening is redirected: messages keep the Android path.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

constexpr const char* kStoragePrefix = "/storage/emulated/0";

// ---------------------------------------------------------------------------------------
// Where the mod's files are searched
// ---------------------------------------------------------------------------------------
// The four folders, in the game's external files folder: its korvex folder and the files
// folder itself, each under Android/ and under Android_unprotected/ (which most users can
// still write to).
enum StorageFolder : int { kKorvexFolder, kKorvexFolderUnprotected, kFilesFolder, kFilesFolderUnprotected };
constexpr const char* kStorageFolders[] = {
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex",
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files/korvex",
    "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files",
    "/storage/emulated/0/Android_unprotected/data/com.rockstargames.gtasa/files",
};
constexpr int kStorageSearchPaths = 4;  // a file is searched in each folder once

// A file's path in each folder of its search order, in that order (made at compile time,
// so the library's strings hold every path it opens).
constexpr size_t kStoragePathCapacity = 128;
struct StoragePaths {
    char path[kStorageSearchPaths][kStoragePathCapacity];
};
constexpr StoragePaths SearchPaths(const StorageFolder (&order)[kStorageSearchPaths], const char* name) {
    StoragePaths paths{};
    for (int i = 0; i < kStorageSearchPaths; ++i) {
        size_t n = 0;
        for (const char* c = kStorageFolders[order[i]]; *c; ++c) paths.path[i][n++] = *c;
        paths.path[i][n++] = '/';
        for (const char* c = name; *c; ++c) paths.path[i][n++] = *c;
    }
    return paths;
}

// The models: the unprotected folders first, the korvex folder before the files folder.
constexpr StorageFolder kModelSearchOrder[kStorageSearchPaths] = {
    kKorvexFolderUnprotected, kKorvexFolder, kFilesFolderUnprotected, kFilesFolder};
// The button image: the other way round, each Android/ folder before its unprotected one.
constexpr StorageFolder kButtonSearchOrder[kStorageSearchPaths] = {
    kKorvexFolder, kKorvexFolderUnprotected, kFilesFolder, kFilesFolderUnprotected};

inline constexpr StoragePaths kDeviceModelPaths = SearchPaths(kModelSearchOrder, "korvex.glb");
inline constexpr StoragePaths kRopeModelPaths = SearchPaths(kModelSearchOrder, "rope.glb");
inline constexpr StoragePaths kButtonImagePaths = SearchPaths(kButtonSearchOrder, "korvex_button.png");

// The path to open for an Android path.
std::string StorageOpenPath(const std::string& androidPath);
// Opens a file for reading ("rb"); null when it does not open or is not a regular file
// (a FIFO, a device, a directory), which is refused without waiting on it.
FILE* StorageOpen(const std::string& androidPath, const char* mode);

// An open file that is closed when it goes, on every path out (an allocation that throws
// in the middle of a read included).
struct StorageFileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using StorageFile = std::unique_ptr<FILE, StorageFileCloser>;

// Size and modification time of a file: a file that keeps them is taken as unchanged.
struct StorageStamp {
    int64_t size = -1;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    bool operator==(const StorageStamp& o) const {
        return size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
    }
    bool operator!=(const StorageStamp& o) const { return !(*this == o); }
};

// Whether the file opens for reading ("rb"); closed again at once. With `stamp`, the open
// file's size and modification time go there.
bool StorageProbe(const std::string& androidPath, StorageStamp* stamp);
