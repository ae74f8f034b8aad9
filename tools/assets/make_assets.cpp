// korvex_assets OUTDIR: writes the default korvex.glb, rope.glb and korvex_button.png into
// OUTDIR (which must exist). Exit 0 when all three are written.
#include <cstdio>
#include <fstream>
#include <string>

#include "assets/default_assets.h"

namespace {

bool Write(const std::string& dir, const char* name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) {
        fprintf(stderr, "korvex_assets: cannot write %s\n", path.c_str());
        return false;
    }
    printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: korvex_assets OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = Write(dir, assets::kDeviceFile, assets::DeviceGlb()) &&
                    Write(dir, assets::kRopeFile, assets::RopeGlb()) &&
                    Write(dir, assets::kButtonFile, assets::ButtonPng());
    return ok ? 0 : 1;
}
