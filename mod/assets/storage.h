#pragma once
// Files on external storage. Android paths start with "/storage/emulated/0"; with
// KORVEX_STORAGE_ROOT set, that prefix is opened under the given directory instead.
// Only the opening is redirected: messages keep the Android path.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

constexpr const char* kStoragePrefix = "/storage/emulated/0";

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
