#pragma once
// Files on external storage. Android paths start with "/storage/emulated/0"; with
// KORVEX_STORAGE_ROOT set, that prefix is opened under the given directory instead.
// Only the opening is redirected: messages keep the Android path.
#include <cstdio>
#include <string>

constexpr const char* kStoragePrefix = "/storage/emulated/0";

// The path to open for an Android path.
std::string StorageOpenPath(const std::string& androidPath);
// Opens a file for reading ("rb"); null when it does not open or is not a regular file
// (a FIFO, a device, a directory), which is refused without waiting on it.
FILE* StorageOpen(const std::string& androidPath, const char* mode);
