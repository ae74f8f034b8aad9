// ./korvex demo [FILE.glb] [--frames [DIR]] [--ini FILE]: the real library in our host, as a
// device would run it; with FILE.glb, the chase drives that device model; with --frames,
// chosen frames of the chase are written as PNG files with a contact sheet; with --ini, a
// player's settings file is the store (a copy: the player's file is never written).
//
//   start-up with an empty store -> a second start that reads the saved store back
//   (--ini: one start from a copy of the player's file -> the values in effect, the keys
//   ignored) -> the chase (chase.cpp): tap, snare, tow, stop, snap
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chase.h"
#include "world/host.h"

namespace {

void Banner(const char* text) { printf("\n=== %s\n", text); }

bool ReadFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *bytes = ss.str();
    return !in.bad();
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// (section, key) -> value of each "key = value" line, as the loader reads an ini file.
using Ini = std::map<std::pair<std::string, std::string>, std::string>;
Ini ParseIni(const std::string& text) {
    Ini ini;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            section = Trim(t.substr(1, t.find(']') - 1));
            continue;
        }
        const size_t eq = t.find('=');
        if (eq != std::string::npos && eq > 0) ini[{section, Trim(t.substr(0, eq))}] = Trim(t.substr(eq + 1));
    }
    return ini;
}

// Where each key's value lives in the library once read: a KorvexSystem member, or a
// file-level variable (g_).
struct Field {
    const char* key;
    const char* symbol;
    bool isBool;
};
const Field kFields[] = {
    {"ButtonX", "g_fButtonX", false},          {"ButtonY", "g_fButtonY", false},
    {"ButtonSize", "g_fButtonSize", false},    {"RestLength", "m_fRestLength", false},
    {"MaxBreakLength", "m_fMaxBreakLength", false}, {"SpringStrength", "m_fSpringStrength", false},
    {"DampingStrength", "m_fDampingStrength", false}, {"SnareRadius", "m_fSnareRadius", false},
    {"PoliceVehiclesOnly", "m_bPoliceOnly", true}, {"BurstTyreOnSnare", "m_bBurstTyre", true},
    {"LockRearWheel", "m_bLockRearWheel", true}, {"AlwaysMounted", "m_bAlwaysMounted", true},
    {"BumperOffsetX", "m_fBumperOffsetX", false}, {"BumperOffsetY", "m_fBumperOffsetY", false},
    {"BumperOffsetZ", "m_fBumperOffsetZ", false}, {"BumperRotX", "m_fBumperRotX", false},
    {"BumperRotY", "m_fBumperRotY", false},    {"BumperRotZ", "m_fBumperRotZ", false},
    {"DeploySpeed", "m_fDeploySpeed", false},
};

// Whether a file's text plainly reads as the value shown (4 as 4.000000, true as on).
bool ReadsAs(const std::string& text, const std::string& shown) {
    std::string lower;
    for (char c : text) lower += char(tolower(static_cast<unsigned char>(c)));
    if (shown == "on" || shown == "off") return (lower == "1" || lower == "true") == (shown == "on") &&
                                                (lower == "1" || lower == "true" || lower == "0" || lower == "false");
    char* end = nullptr;
    const float value = strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && value == strtof(shown.c_str(), nullptr);
}

std::string InEffect(const host::Host& host, const std::string& key) {
    for (const Field& f : kFields) {
        if (key != f.key) continue;
        const bool member = f.symbol[0] == 'm';
        if (f.isBool) return (member ? host.Korvex<bool>(f.symbol) : host.Var<bool>(f.symbol)) ? "on" : "off";
        char text[32];
        snprintf(text, sizeof text, "%.9g", member ? host.Korvex<float>(f.symbol) : host.Var<float>(f.symbol));
        return text;
    }
    return "?";
}

// One start from a copy of the player's settings file: every key with the value the library
// took, what the file said where it differs, and the keys it ignored.
void StartWithPlayersFile(host::Host& host, const std::string& path, const std::string& text) {
    // The keys the library knows: those it writes into an empty store.
    host.Start();
    const Ini known = ParseIni(host.StoreText());
    std::ofstream(aml_host::StoreFilePath("Velmarot.Korvex"), std::ios::binary) << text;
    Banner(("Start with your settings file " + path + " (a copy; yours is not written)").c_str());
    host.Restart();
    const Ini yours = ParseIni(text);
    printf("--- values in effect\n");
    for (const auto& entry : known) {
        const auto& [section, key] = entry.first;
        const auto it = yours.find(entry.first);
        std::string note;
        if (it == yours.end()) note = "not in your file: the default";
        else if (it->second.empty()) note = "empty in your file: the default";
        else if (!ReadsAs(it->second, InEffect(host, key))) note = "your file says \"" + it->second + "\"";
        char line[160];
        snprintf(line, sizeof line, "    %-30s %-10s%s", ("[" + section + "] " + key).c_str(), InEffect(host, key).c_str(),
                 note.empty() ? "" : ("  (" + note + ")").c_str());
        printf("%s\n", Trim(line).insert(0, 4, ' ').c_str());
    }
    int ignored = 0;
    for (const auto& entry : yours)
        if (!known.count(entry.first)) {
            if (!ignored++) printf("--- keys the mod ignored (case and section count)\n");
            printf("    [%s] %s = %s\n", entry.first.first.c_str(), entry.first.second.c_str(), entry.second.c_str());
        }
    if (!ignored) printf("--- no key of your file was ignored\n");
}

}  // namespace

int main(int argc, char** argv) {
    ChaseOptions options;
    std::string iniPath, iniText;
    bool model = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames") {
            // The folder is optional: by default under the build, never in the checkout.
            options.framesDir = i + 1 < argc && argv[i + 1][0] != '-' ? argv[++i] : KORVEX_DEMO_FRAMES;
        } else if (a == "--ini" && i + 1 < argc) {
            iniPath = argv[++i];
            if (!ReadFile(iniPath, &iniText)) {
                fprintf(stderr, "demo: cannot read %s\n", iniPath.c_str());
                return 2;
            }
        } else if (!a.empty() && a[0] != '-' && !model) {
            if (!ReadFile(a, &options.deviceModel)) {
                fprintf(stderr, "demo: cannot read %s\n", a.c_str());
                return 2;
            }
            if (options.deviceModel.empty()) {
                fprintf(stderr, "demo: %s is empty\n", a.c_str());
                return 2;
            }
            model = true;
            printf("=== the device model: %s\n", a.c_str());
        } else {
            fprintf(stderr, "usage: korvex demo [FILE.glb] [--frames [DIR]] [--ini FILE]\n");
            return 2;
        }
    }
    if (!options.framesDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.framesDir, error);
        if (!std::filesystem::is_directory(options.framesDir, error)) {
            fprintf(stderr, "demo: cannot make %s\n", options.framesDir.c_str());
            return 2;
        }
    }
    host::Host host;
    if (!iniPath.empty()) {
        StartWithPlayersFile(host, iniPath, iniText);
        log_host::SetEcho(true);
        options.playersSettings = true;
        Banner("The chase");
        return RunChase(host, options);
    }
    log_host::SetEcho(true);

    Banner("First start: empty store");
    host.Start();
    printf("--- store written by the first start (%s):\n%s",
           aml_host::StoreFilePath("Velmarot.Korvex").c_str(), host.StoreText().c_str());

    // A player edits the ini between two games: the button moves, and a break length
    // under 35 m falls back to 45 m while the file keeps what the player wrote.
    {
        std::string text = host.StoreText();
        auto set = [&text](const std::string& key, const std::string& value) {
            size_t at = text.find(key + " = ");
            size_t end = text.find('\n', at);
            text.replace(at, end - at, key + " = " + value);
        };
        set("ButtonX", "600");
        set("MaxBreakLength", "30");
        std::ofstream(aml_host::StoreFilePath("Velmarot.Korvex")) << text;
    }

    Banner("Second start: the saved store is read back (ButtonX = 600, MaxBreakLength = 30)");
    host.Restart();
    printf("--- read back: button centre x %.1f, break length %.1f m, store still says \"%s\"\n",
           host.Var<float>("g_fButtonX"), host.Korvex<float>("m_fMaxBreakLength"),
           host.StoreText().find("MaxBreakLength = 30\n") != std::string::npos
               ? "MaxBreakLength = 30"
               : "?");

    Banner("The chase");
    return RunChase(host, options);
}
