// ./korvex demo [FILE.glb] [--frames DIR]: the real library in our host, as a device would
// run it; with FILE.glb, the chase drives that device model; with --frames, chosen frames
// of the chase are written as PNG files with a contact sheet.
//
//   start-up with an empty store -> a second start that reads the saved store back
//   -> the chase (chase.cpp): tap, snare, tow, stop, snap
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "chase.h"
#include "world/host.h"

namespace {

void Banner(const char* text) { printf("\n=== %s\n", text); }

}  // namespace

int main(int argc, char** argv) {
    ChaseOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            options.framesDir = argv[++i];
        } else if (!a.empty() && a[0] != '-' && options.deviceModel.empty()) {
            std::ifstream in(a, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (!in || bytes.str().empty()) {
                fprintf(stderr, "demo: cannot read %s\n", a.c_str());
                return 2;
            }
            options.deviceModel = bytes.str();
            printf("=== the device model: %s\n", a.c_str());
        } else {
            fprintf(stderr, "usage: korvex demo [FILE.glb] [--frames DIR]\n");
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
