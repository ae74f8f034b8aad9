#include "assets/storage.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

std::string StorageOpenPath(const std::string& androidPath) {
    const char* root = getenv("KORVEX_STORAGE_ROOT");
    const size_t prefixLen = strlen(kStoragePrefix);
    if (!root || androidPath.compare(0, prefixLen, kStoragePrefix) != 0) return androidPath;
    return std::string(root) + androidPath.substr(prefixLen);
}

FILE* StorageOpen(const std::string& androidPath, const char* mode) {
    return fopen(StorageOpenPath(androidPath).c_str(), mode);
}

bool StorageProbe(const std::string& androidPath, StorageStamp* stamp) {
    FILE* f = StorageOpen(androidPath, "rb");
    if (!f) return false;
    if (stamp) {
        struct stat st;
        if (fstat(fileno(f), &st) == 0) {
            stamp->size = int64_t(st.st_size);
            stamp->mtimeSec = int64_t(st.st_mtim.tv_sec);
            stamp->mtimeNsec = int64_t(st.st_mtim.tv_nsec);
        } else {
            *stamp = StorageStamp{};
        }
    }
    fclose(f);
    return true;
}
