#pragma once
// The mod's identity record, as the loader reads it.
#include <cstdint>

struct ModInfo {
    ModInfo(const char* id, const char* name, const char* version, const char* author);

    char id[48];       // lower-cased
    char name[48];
    char version[24];
    char author[48];
    uint16_t major;
    uint16_t minor;
    uint16_t revision;
    uint16_t build;
};

extern ModInfo* modinfo;
