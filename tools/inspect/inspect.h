#pragma once
// ./korvex inspect: the report and pictures of one device model, through the real library.
#include <cstdio>
#include <string>

namespace inspect {

struct Options {
    std::string model;                  // the device model to inspect
    std::string rope;                   // a rope model; empty: the project's default
    std::string out;                    // where the pictures go; empty: the build's inspect/
    bool validator = true;              // also run the Khronos validator (Node.js)
    bool pictures = true;               // draw and write the pictures
};

// From korvex_inspect's arguments: FILE.glb [--rope ROPE.glb] [--out DIR] [--no-validator]
// [--no-pictures].
bool ParseArguments(int argc, const char* const* argv, Options* options);

// Writes the report to `out` and the pictures to options.out. Returns 0 when the library
// loaded the model, 1 when it did not, 2 when a file given cannot be read.
int Inspect(const Options& options, FILE* out);

}  // namespace inspect
