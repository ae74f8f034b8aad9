#pragma once
// Files on external storage. Android paths start with "/storage/emulated/0"; with
// KORVEX_STORAGE_ROOT set, that prefix is opened under the given directory instead.
// Only the opening is redirected: messages keep the Android path.
#include <cstdio>
#include <string>

constexpr const char* kStoragePrefix = "/storage/emulated/0";

// The path to open for an Android path.
std::string StorageOpenPath(const std::string& androidPath);
FILE* StorageOpen(const std::string& androidPath, const char* mode);
