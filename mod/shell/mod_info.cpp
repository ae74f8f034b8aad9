// The identity record: texts cut to their fields, the id lower-cased, the version
// text read into four numbers.
#include "shell/mod_info.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

// Cuts the text to size - 1 characters and zeroes the rest; a null text gives an empty field.
void CopyField(char* field, size_t size, const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; i++) field[i] = text[i];
    for (; i < size; i++) field[i] = 0;
}

}  // namespace

ModInfo::ModInfo(const char* modId, const char* modName, const char* modVersion,
                 const char* modAuthor)
    : major(0), minor(0), revision(0), build(0) {
    CopyField(id, sizeof id, modId);
    CopyField(name, sizeof name, modName);
    CopyField(version, sizeof version, modVersion);
    CopyField(author, sizeof author, modAuthor);
    for (char& c : id)
        if (c >= 'A' && c <= 'Z') c |= 0x20;
    // Tries four numbers, then three, then two. A failed try may already have stored some fields,
    // so the later branches zero those the text lacks. "1.0" matches two: major 1, minor 0,
    // revision and build 0.
    if (sscanf(version, "%hu.%hu.%hu.%hu", &major, &minor, &revision, &build) >= 4) return;
    if (sscanf(version, "%hu.%hu.%hu", &major, &minor, &revision) >= 3) {
        build = 0;
        return;
    }
    if (sscanf(version, "%hu.%hu", &major, &minor) >= 2) {
        revision = build = 0;
        return;
    }
    // A lone number such as "7" becomes the major version; text without digits gives 0.
    major = uint16_t(strtol(version, nullptr, 10));
    revision = build = 0;
}

