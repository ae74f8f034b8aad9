#include "assets/storage.h"

#include <cstdlib>
#include <cstring>

std::string StorageOpenPath(const std::string& androidPath) {
    const char* root = getenv("KORVEX_STORAGE_ROOT");
    const size_t prefixLen = strlen(kStoragePrefix);
    if (!root || androidPath.compare(0, prefixLen, kStoragePrefix) != 0) return androidPath;
    return std::string(root) + androidPath.substr(prefixLen);
}

FILE* StorageOpen(const std::string& androidPath, const char* mode) {
    return fopen(StorageOpenPath(androidPath).c_str(), mode);
}
