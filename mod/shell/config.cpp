// Settings in the loader's store.
//
//   Bind(key, default, section) -> new entry -> store value? SetString (read back, not a
//   change) : default setter (written, dirty) -> save when dirty
//   Set*(value) -> entry + SetStoreValue, dirty (saved by Save())
#include "shell/config.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

constexpr size_t kTextMax = 382;  // the last byte of the text is always 0

// Zeroes the whole destination before copying, so the result ends in 0 as long as maxChars is
// below dstBytes, and a null source leaves an empty string. The source must not overlap dst,
// because it would be wiped before it is read.
void CopyCut(char* dst, size_t dstBytes, const char* src, size_t maxChars) {
    memset(dst, 0, dstBytes);
    if (!src) return;
    size_t n = strnlen(src, maxChars);
    memcpy(dst, src, n);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text, blanks around it aside, is the word (any case).
bool IsWord(const char* text, const char* word) {
    while (IsBlank(*text)) ++text;
    const size_t n = strlen(word);
    // This matches only a prefix; the test after the trailing blanks turns it into a whole-word
    // match. " TRUE " passes, "trueish" stops at the i and fails.
    if (strncasecmp(text, word, n) != 0) return false;
    for (text += n; IsBlank(*text); ++text) {}
    return *text == 0;
}

// The leading decimal integer, clamped to 32 bits. The words true and false read as 1 and
// 0, so a switch written by hand in the ini means what it says.
int LeadingInt(const char* text) {
    if (IsWord(text, "true")) return 1;
    // A text without leading digits gives 0, which is how "false" gets its value without a test of
    // its own. "12abc" reads 12, and 3000000000 is clamped to 2147483647.
    long long v = strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int(v);
}

// The leading decimal number: a sign, digits with an optional fraction, an optional
// exponent ("52px" reads 52). Anything else reads as 0: words, "nan", "inf", hex ("0x40"
// is the 0 before the x), and a number no float can hold. A NaN break length would keep
// every rope snared, so no text may give one.
float DecimalFloat(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    size_t digits = 0;
    for (; IsDigit(*p); ++p) ++digits;
    if (*p == '.')
        for (++p; IsDigit(*p); ++p) ++digits;
    if (digits == 0) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        // The exponent is taken only when a digit follows it. In "5em" p stays on the e and the
        // result is 5, while "5e2" reads 500.
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    char number[kTextMax + 2];
    const size_t n = size_t(p - start);
    if (n >= sizeof number) return 0.0f;
    // strtof gets a copy of just the characters accepted above. Given the original text it would
    // go on past them and read "0x40" as hex 64.
    memcpy(number, start, n);
    number[n] = 0;
    const float v = strtof(number, nullptr);
    // An exponent can still push the number out of range: "1e99" becomes infinity in strtof and is
    // returned as 0.
    return std::isfinite(v) ? v : 0.0f;
}

// Truncation towards zero that stays defined for every float.
int TruncToInt(float v) {
    if (std::isnan(v)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, so the test must include equality: that
    // value no longer fits an int, and casting it would be undefined.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int(v);
}

// Callers pass channels already limited to 0..255, since a larger one would spill into its
// neighbour. The casts come before the shifts so that an alpha above 127 does not overflow a
// signed int. (255, 128, 0, 255) packs to 0xFF0080FF.
rgba_t Pack(int r, int g, int b, int a) {
    return rgba_t(r) | rgba_t(g) << 8 | rgba_t(b) << 16 | rgba_t(a) << 24;
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool In(float v, float lo, float hi) { return v >= lo && v <= hi; }

// A colour text as four (or three) bytes or fractions; false when it is neither.
bool ParseColorText(const char* text, rgba_t* out) {
    int c[4] = {0, 0, 0, 0};
    // Whole numbers are tried first, so "1 1 1 1" means four bytes of 1, not full white. "0.5 0.5
    // 0.5" stops %d at the first point with n = 1 and falls through to the fractions, giving 127
    // 127 127 with alpha 255.
    int n = sscanf(text, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
    if ((n == 4 && In(c[3], 0, 255)) || n == 3) {
        if (In(c[0], 0, 255) && In(c[1], 0, 255) && In(c[2], 0, 255)) {
            *out = Pack(c[0], c[1], c[2], n == 4 ? c[3] : 255);
            return true;
        }
    }
    float f[4] = {0, 0, 0, 0};
    n = sscanf(text, "%f %f %f %f", &f[0], &f[1], &f[2], &f[3]);
    if ((n == 4 && In(f[3], 0.0f, 1.0f)) || n == 3) {
        if (In(f[0], 0.0f, 1.0f) && In(f[1], 0.0f, 1.0f) && In(f[2], 0.0f, 1.0f)) {
            *out = Pack(int(f[0] * 255), int(f[1] * 255), int(f[2] * 255),
                        n == 4 ? int(f[3] * 255) : 255);
            return true;
        }
    }
    // *out is left untouched here, so callers must supply their own fallback.
    return false;
}

void ColorText(char* buf, size_t size, rgba_t c, bool asFraction) {
    int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = (c >> 24) & 0xFF;
    if (asFraction)
        snprintf(buf, size, "%.3f %.3f %.3f %.3f", r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    else
        snprintf(buf, size, "%d %d %d %d", r, g, b, a);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ConfigEntry
// ---------------------------------------------------------------------------------------
namespace {

// Shared last step of the setters. The text must be final before this runs, because the text is
// what reaches the store; the file itself is written only by a later Save().
void WriteToStore(ConfigEntry* e) {
    Config* c = e->owner;
    c->service->SetStoreValue(c->handle, e->section, e->key, e->text);
    e->hasValue = true;
    c->dirty = true;
}

}  // namespace

void ConfigEntry::SetString(const char* value) {
    if (!value) value = "";
    // hasValue is false on a fresh entry, so the first set goes through even when the text equals
    // the zeroed field. Later calls with the same text neither touch the store nor mark it dirty.
    if (hasValue && strcmp(text, value) == 0) return;
    char copy[sizeof text];
    CopyCut(copy, sizeof copy, value, kTextMax);  // value may alias the store's buffer
    memcpy(text, copy, sizeof text);
    // Both numbers are derived from the cut text, so "52px" leaves intValue 52 and floatValue 52.
    intValue = LeadingInt(text);
    floatValue = DecimalFloat(text);
    WriteToStore(this);
}

void ConfigEntry::SetInt(int value) {
    if (hasValue && intValue == value) return;
    intValue = value;
    floatValue = float(value);
    snprintf(text, sizeof text, "%d", value);
    WriteToStore(this);
}

void ConfigEntry::SetFloat(float value) {
    if (hasValue && floatValue == value) return;
    floatValue = value;
    intValue = TruncToInt(value);
    // The text carries six decimals, while floatValue keeps the value exactly as passed until the
    // text is next read back.
    snprintf(text, sizeof text, "%f", value);
    WriteToStore(this);
}

void ConfigEntry::SetBool(bool value) {
    // Compares with exactly 0 or 1. An entry holding 5 already reads as true, yet SetBool(true)
    // still rewrites it as "1".
    if (hasValue && intValue == int(value)) return;
    intValue = value ? 1 : 0;
    floatValue = value ? 1.0f : 0.0f;
    snprintf(text, sizeof text, "%s", value ? "1" : "0");
    WriteToStore(this);
}

// Unlike the other setters this has no equality check, so each call marks the store dirty. It
// changes only the text; intValue takes the packed colour once ParseColor() runs.
void ConfigEntry::SetColor(rgba_t colour, bool asFraction) {
    ColorText(text, sizeof text, colour, asFraction);
    WriteToStore(this);
}

rgba_t ConfigEntry::ParseColor() {
    rgba_t colour;
    // On success the packed colour replaces intValue, so GetInt() and GetBool() see it from then
    // on. Otherwise intValue stands: a text of "-1" set through SetString yields 0xFFFFFFFF.
    if (ParseColorText(text, &colour)) intValue = int32_t(colour);
    return rgba_t(intValue);
}

void ConfigEntry::GetString(char* buffer, uint32_t size) const {
    // A size of 0 has to be refused, since size - 1 would wrap round to a huge unsigned count.
    if (!buffer || size == 0) return;
    strncpy(buffer, text, size - 1);
    buffer[size - 1] = 0;
}

// ---------------------------------------------------------------------------------------
// Config
// ---------------------------------------------------------------------------------------
ConfigEntry* Config::pLastEntry = nullptr;

// The store is created and loaded right here, before any Bind or Get can ask for a value. Only the
// name pointer is kept, so the string must outlive the Config; Save() uses it again.
Config::Config(const char* storeName)
    : ready(true), dirty(false), name(storeName), handle(nullptr), service(nullptr) {
    service = static_cast<ConfigService*>(GetLoaderInterface("AMLConfig"));
    handle = service->CreateStore();
    service->LoadStore(handle, name);
}

void Config::Init() {
    // The constructor already sets ready, so this loads again only if ready has been cleared in
    // the meantime.
    if (ready) return;
    ready = true;
    service->LoadStore(handle, name);
}

void Config::Save() {
    // A clean store costs nothing here, which lets each Bind end with a Save() without writing the
    // file each time.
    if (!ready || !dirty) return;
    dirty = false;
    service->SaveStore(handle, name);
}

namespace {

enum class BindType { Text, Int, Float, Bool, Colour };

// Carries one default of whichever type was bound. Only the field that matches type is read; the
// Bind overloads fill the others with zeros.
struct BindDefault {
    BindType type;
    const char* text;
    int i;
    float f;
    bool b;
    rgba_t c;
};

// Every Bind hands out a new entry. Its storage is reused for the next Bind of the same
// key of the same Config, so rebinding on every settings change never grows memory.
ConfigEntry* FreshEntry(Config* cfg, const char* section, const char* key) {
    using Slot = std::tuple<Config*, std::string, std::string>;
    static std::map<Slot, std::unique_ptr<ConfigEntry>> entries;
    // The map key is cut to 63 characters like the entry's own section and key fields, so names
    // that differ only after that share one entry.
    std::unique_ptr<ConfigEntry>& e =
        entries[Slot(cfg, std::string(section ? section : "").substr(0, 63),
                     std::string(key ? key : "").substr(0, 63))];
    if (!e) e.reset(new ConfigEntry());
    // A rebind wipes the entry in place: pointers from an earlier Bind of the key stay valid and
    // show the new binding. It also clears hasValue, so the next setter cannot return early.
    memset(e.get(), 0, sizeof *e);
    return e.get();
}

// Fills an entry from the store or, failing that, from the default, then saves if needed. Returns
// null, leaving pLastEntry as it was, when the Config is not ready.
ConfigEntry* DoBind(Config* cfg, const char* key, const char* section, const BindDefault& def) {
    if (!cfg->ready) return nullptr;
    ConfigEntry* e = FreshEntry(cfg, section, key);
    e->owner = cfg;
    CopyCut(e->section, sizeof e->section, section, 63);
    CopyCut(e->key, sizeof e->key, key, 63);

    switch (def.type) {
        case BindType::Text: CopyCut(e->defaultText, sizeof e->defaultText, def.text, 383); break;
        case BindType::Int: snprintf(e->defaultText, sizeof e->defaultText, "%d", def.i); break;
        case BindType::Float: snprintf(e->defaultText, sizeof e->defaultText, "%f", def.f); break;
        case BindType::Bool: snprintf(e->defaultText, sizeof e->defaultText, "%s", def.b ? "1" : "0"); break;
        case BindType::Colour: ColorText(e->defaultText, sizeof e->defaultText, def.c, false); break;
    }

    const char* found = cfg->service->GetStoreValue(cfg->handle, section, key);
    // An empty stored value counts as absent, so the default replaces it.
    if (found && found[0]) {
        // SetString marks the Config dirty even for a value just read. The earlier state is
        // remembered so that only this mark is undone and a change still waiting to be saved is
        // not lost.
        const bool wasDirty = cfg->dirty;
        e->SetString(found);
        switch (def.type) {
            case BindType::Text:
            // Compared as text, not as colour: "255 0 0" differs from a default of "255 0 0 255"
            // although both parse to the same value.
            case BindType::Colour: e->differsFromDefault = strcmp(e->text, e->defaultText) != 0; break;
            case BindType::Int: e->differsFromDefault = e->intValue != def.i; break;
            case BindType::Float: e->differsFromDefault = e->floatValue != def.f; break;
            // Compared as truth values, so a stored 5 does not differ from a default of true.
            case BindType::Bool: e->differsFromDefault = (e->intValue != 0) != def.b; break;
        }
        if (!wasDirty) cfg->dirty = false;  // a value read back is not a change
    } else {
        e->differsFromDefault = false;
        switch (def.type) {
            case BindType::Text:
            case BindType::Colour: e->SetString(e->defaultText); break;
            case BindType::Int: e->SetInt(def.i); break;
            case BindType::Float: e->SetFloat(def.f); break;
            case BindType::Bool: e->SetBool(def.b); break;
        }
    }
    // Writes the file when a default was just filled in or an earlier change is pending; a plain
    // read back ends without a write.
    cfg->Save();
    Config::pLastEntry = e;
    return e;
}

}  // namespace

ConfigEntry* Config::Bind(const char* key, const char* def, const char* section) {
    return DoBind(this, key, section, {BindType::Text, def, 0, 0, false, 0});
}
ConfigEntry* Config::Bind(const char* key, int def, const char* section) {
    return DoBind(this, key, section, {BindType::Int, nullptr, def, 0, false, 0});
}
ConfigEntry* Config::Bind(const char* key, float def, const char* section) {
    return DoBind(this, key, section, {BindType::Float, nullptr, 0, def, false, 0});
}
ConfigEntry* Config::Bind(const char* key, bool def, const char* section) {
    return DoBind(this, key, section, {BindType::Bool, nullptr, 0, 0, def, 0});
}
ConfigEntry* Config::Bind(const char* key, rgba_t def, const char* section) {
    return DoBind(this, key, section, {BindType::Colour, nullptr, 0, 0, false, def});
}

namespace {

// An absent key: write the default's text, save at once, and say so.
void WriteDefault(Config* cfg, const char* key, const char* section, const char* text) {
    // Save() returns at once on a clean Config, so the mark has to come first. Other pending
    // changes go out with the same write.
    cfg->dirty = true;
    cfg->service->SetStoreValue(cfg->handle, section, key, text);
    cfg->Save();
}

}  // namespace

const char* Config::GetString(const char* key, const char* def, const char* section) {
    if (!ready) return nullptr;
    const char* found = service->GetStoreValue(handle, section, key);
    // This is the service's own pointer, not a copy. In the absent case the caller's def comes
    // back as passed, null included, though the store receives an empty text for null.
    if (found && found[0]) return found;
    WriteDefault(this, key, section, def ? def : "");
    return def;
}

int Config::GetInt(const char* key, int def, const char* section) {
    if (!ready) return 0;
    const char* found = service->GetStoreValue(handle, section, key);
    if (found && found[0]) return LeadingInt(found);
    // The longest value, -2147483648, takes 11 characters and the closing 0, so 16 bytes are
    // enough.
    char text[16];
    snprintf(text, sizeof text, "%d", def);
    WriteDefault(this, key, section, text);
    return def;
}

float Config::GetFloat(const char* key, float def, const char* section) {
    if (!ready) return 0.0f;
    const char* found = service->GetStoreValue(handle, section, key);
    if (found && found[0]) return DecimalFloat(found);
    char text[24];
    snprintf(text, sizeof text, "%f", def);
    WriteDefault(this, key, section, text);
    return def;
}

bool Config::GetBool(const char* key, bool def, const char* section) {
    if (!ready) return false;
    const char* found = service->GetStoreValue(handle, section, key);
    // Any non-zero leading number is true, as is the word true. Other words, such as "yes", have
    // no digits and read as false.
    if (found && found[0]) return LeadingInt(found) != 0;
    WriteDefault(this, key, section, def ? "1" : "0");
    return def;
}

rgba_t Config::GetColor(const char* key, rgba_t def, const char* section) {
    if (!ready) return 0;
    char text[64];
    const char* found = service->GetStoreValue(handle, section, key);
    if (found && found[0]) {
        rgba_t colour;
        // A text that is no colour is taken as one packed number, so "-1" gives 0xFFFFFFFF.
        return ParseColorText(found, &colour) ? colour : rgba_t(LeadingInt(found));
    }
    ColorText(text, sizeof text, def, false);
    WriteDefault(this, key, section, text);
    rgba_t parsed;
    // The text holds four whole numbers within 0..255, so parsing it gives def back unchanged.
    return ParseColorText(text, &parsed) ? parsed : def;
}

// The constructor runs while the library is being loaded, so the store is already read when
// OnModLoad binds its keys.
KORVEX_INIT(KORVEX_INIT_CONFIG) static Config g_config("Velmarot.Korvex");
Config* cfg = &g_config;
