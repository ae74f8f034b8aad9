/*
 * Gives typed access to text settings held by the loader's store. A value can be read directly
 * through Config, which writes the default when the key is absent, or bound once to a ConfigEntry
 * that keeps the text and its numeric readings side by side. Entry setters pass changes to the
 * store and mark the owning Config dirty; Save() then writes them out.
 */
#pragma once
// Settings in the loader's store: Config wraps one store, ConfigEntry binds one key.
#include <cstdint>

#include "shell/aml.h"

typedef uint32_t rgba_t;  // red in the lowest byte, alpha in the highest

class Config;

class ConfigEntry {
public:
    void SetString(const char* text);
    void SetInt(int value);
    // A later GetInt() sees this value truncated towards zero: 2.9 gives 2 and -2.9 gives -2.
    void SetFloat(float value);
    void SetBool(bool value);
    void SetColor(rgba_t colour, bool asFraction = false);
    rgba_t ParseColor();
    void GetString(char* buffer, uint32_t size) const;

    const char* GetText() const { return text; }
    int GetInt() const { return intValue; }
    float GetFloat() const { return floatValue; }
    bool GetBool() const { return intValue != 0; }

    Config* owner;
    bool hasValue;
    // Set by Bind alone; the setters do not update it.
    bool differsFromDefault;
    char section[64];
    char key[64];
    float floatValue;
    int32_t intValue;
    char text[384];
    char defaultText[384];
};

class Config {
public:
    explicit Config(const char* name);
    void Init();
    void Save();

    ConfigEntry* Bind(const char* key, const char* def, const char* section);
    ConfigEntry* Bind(const char* key, int def, const char* section);
    ConfigEntry* Bind(const char* key, float def, const char* section);
    // The default's type picks the overload, so it must match exactly: a double such as 1.0 is
    // ambiguous and needs the f suffix.
    ConfigEntry* Bind(const char* key, bool def, const char* section);
    ConfigEntry* Bind(const char* key, rgba_t def, const char* section);

    const char* GetString(const char* key, const char* def, const char* section);
    int GetInt(const char* key, int def, const char* section);
    float GetFloat(const char* key, float def, const char* section);
    bool GetBool(const char* key, bool def, const char* section);
    rgba_t GetColor(const char* key, rgba_t def, const char* section);

    // The entry from the latest successful Bind, null before the first.
    static ConfigEntry* pLastEntry;

    bool ready;
    bool dirty;
    const char* name;
    void* handle;
    ConfigService* service;
};

extern Config* cfg;
