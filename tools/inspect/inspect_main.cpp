// korvex_inspect FILE.glb [--rope ROPE.glb] [--out DIR] [--no-validator] [--no-pictures]
#include <cstdio>

#include "inspect/inspect.h"

// Parses the arguments into Options, then hands Inspect's result back as the exit code.
int main(int argc, char** argv) {
    inspect::Options options;
    if (!inspect::ParseArguments(argc, argv, &options)) {
        fprintf(stderr, "usage: korvex inspect FILE.glb [--rope ROPE.glb] [--out DIR] [--no-validator] [--no-pictures]\n");
        // Shares its value with Inspect's unreadable-file result; 1 stays for load failures.
        return 2;
    }
    return inspect::Inspect(options, stdout);
}
