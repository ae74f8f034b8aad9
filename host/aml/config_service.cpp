// Our libAML.so, config side: each store is an ini file ("[section]", "key = value")
// in a directory the host chooses. Saving writes a new file and renames it over the old
// one, so a crash mid-save never leaves a torn file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aml/aml_host.h"
#include "aml/internal.h"

namespace {

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // in insertion order
};

struct Store {
    // Vectors instead of maps keep sections and keys in the order they first appeared, and a save
    // writes them in that order.
    std::vector<Section> sections;

    // The pointer leads into a vector, so it is good only until Set adds another section or entry.
    std::string* Find(const std::string& section, const std::string& key) {
        for (Section& s : sections)
            if (s.name == section)
                for (auto& e : s.entries)
                    if (e.first == key) return &e.second;
        return nullptr;
    }
    // An existing key is changed in place. When a file repeats a key within a section, the last
    // value therefore wins but stays at the first one's position.
    void Set(const std::string& section, const std::string& key, const std::string& value) {
        if (std::string* v = Find(section, key)) {
            *v = value;
            return;
        }
        for (Section& s : sections)
            if (s.name == section) {
                s.entries.emplace_back(key, value);
                return;
            }
        sections.push_back({section, {{key, value}}});
    }
};

// Read each time a path is built, so a change affects later loads and saves but not the stores
// already in memory.
std::string g_dir = ".";

bool HasAny(const char* text, const char* chars) { return text && strpbrk(text, chars); }

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Sections and keys are trimmed when read back, so they may not start or end in blanks.
bool Trimmed(const char* text) {
    // The length test comes first because an empty text has no first or last character to look at.
    size_t n = strlen(text);
    return n > 0 && !IsSpace(text[0]) && !IsSpace(text[n - 1]);
}

// What one ini line can hold.
bool Storable(const char* section, const char* key, const char* value) {
    if (!section || !key || !value) return false;
    if (HasAny(section, "\r\n[]") || !Trimmed(section)) return false;
    // Parse would read such keys back differently: "a=b" would split at its first '=' into key
    // "a", and a leading ';' or '#' would turn the line into a comment.
    if (HasAny(key, "\r\n=[]") || !Trimmed(key) || key[0] == ';' || key[0] == '#') return false;
    // A value may hold '=' and outer blanks, since Parse splits at the first '=' and removes a
    // single blank. The value " x" is written as "key =  x" and comes back as " x".
    return !HasAny(value, "\r\n");
}

// Store names become file names: no directories, no hidden or climbing names.
bool SafeName(const char* name) {
    return name && name[0] && name[0] != '.' && !HasAny(name, "/\\");
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) b++;
    while (e > b && IsSpace(s[e - 1])) e--;
    return s.substr(b, e - b);
}

// Merges the file into the store: keys in the file replace those already there, and other keys
// stay. Comments and lines that are not understood are dropped, so a later save does not write
// them back.
void Parse(Store& store, FILE* f) {
    std::string section;
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // A header without ']' is skipped, and the keys after it still go to the previous
            // section.
            if (close != std::string::npos) section = Trim(t.substr(1, close - 1));
            continue;
        }
        // Splits the untrimmed line, not t, so that blanks at the end of a value survive.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);  // the one blank we write
        if (!key.empty()) store.Set(section, key, value);
    }
}

class IniConfigService final : public host::ConfigService {
public:
    // The service owns the store and keeps it for its own lifetime; there is no call to free one.
    void* CreateStore() override {
        stores_.push_back(std::make_unique<Store>());
        return stores_.back().get();
    }
    void LoadStore(void* store, const char* name) override {
        if (!store || !SafeName(name)) return;
        FILE* f = fopen(aml_host::StoreFilePath(name).c_str(), "r");
        // A missing file is the normal first start: the store simply stays as it was.
        if (!f) return;
        Parse(*static_cast<Store*>(store), f);
        fclose(f);
    }
    void SaveStore(void* store, const char* name) override {
        if (!store || !SafeName(name)) return;
        const std::string path = aml_host::StoreFilePath(name);
        // The temporary file lies in the same directory, which keeps the rename within one file
        // system, where it replaces the old file in one step.
        const std::string temp = path + ".new";
        FILE* f = fopen(temp.c_str(), "w");
        if (!f) return;
        // Gathers every result with &=, which does not short-circuit, so the file is still closed
        // after a failed write.
        bool ok = true;
        for (const Section& s : static_cast<Store*>(store)->sections) {
            ok &= fprintf(f, "[%s]\n", s.name.c_str()) > 0;
            for (const auto& e : s.entries)
                ok &= fprintf(f, "%s = %s\n", e.first.c_str(), e.second.c_str()) > 0;
        }
        ok &= fflush(f) == 0;
        // The data must reach the disk before the rename; otherwise a power loss could leave the
        // final name on an incomplete file.
        ok &= fsync(fileno(f)) == 0;
        ok &= fclose(f) == 0;
        // After any failure only the temporary file is removed, and the previous store remains.
        if (!ok || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
    }
    // A missing key and a stored empty value both give an empty string. The result is shared by
    // all stores and lasts until the next call.
    const char* GetStoreValue(void* store, const char* section, const char* key) override {
        result_.clear();
        if (store && section && key)
            if (std::string* v = static_cast<Store*>(store)->Find(section, key)) result_ = *v;
        return result_.c_str();
    }
    void SetStoreValue(void* store, const char* section, const char* key,
                       const char* value) override {
        if (!store || !Storable(section, key, value)) return;
        static_cast<Store*>(store)->Set(section, key, value);
    }

private:
    // Held through unique_ptr so that the handles already given out stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<Store>> stores_;
    std::string result_;
};

IniConfigService g_service;

}  // namespace

namespace aml_internal {
host::ConfigService* ConfigServiceInstance() { return &g_service; }
}  // namespace aml_internal

namespace aml_host {
void SetConfigDir(const std::string& dir) { g_dir = dir; }
std::string StoreFilePath(const std::string& name) { return g_dir + "/" + name + ".ini"; }
}  // namespace aml_host
