#pragma once
// Runs ./korvex inspect's entry point in this process and keeps what it printed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inspect/inspect.h"

struct InspectRun {
    int code = -1;
    std::string report;
};

inline InspectRun RunInspect(const inspect::Options& options) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    InspectRun run;
    run.code = inspect::Inspect(options, out);
    fclose(out);
    run.report.assign(text, size);
    free(text);
    return run;
}
