// Our liblog.so: keeps every line the library writes, so the host can read them back.
#include <cstdio>

#include "log/log_host.h"

namespace {
std::vector<log_host::Line>& Store() {
    static std::vector<log_host::Line> lines;
    return lines;
}
bool g_echo = false;
}  // namespace

extern "C" __attribute__((visibility("default"))) int __android_log_write(int prio,
                                                                          const char* tag,
                                                                          const char* text) {
    log_host::Line line{prio, tag ? tag : "", text ? text : ""};
    Store().push_back(line);
    if (g_echo) {
        std::string shown = log_host::Format(line);
        fprintf(stdout, "%s\n", shown.c_str());
        fflush(stdout);
    }
    return 1;
}

namespace log_host {

const std::vector<Line>& Lines() { return Store(); }
void Clear() { Store().clear(); }
void SetEcho(bool echo) { g_echo = echo; }

std::string Format(const Line& line) {
    const char* letter = "?";
    switch (line.prio) {
        case 2: letter = "V"; break;
        case 3: letter = "D"; break;
        case 4: letter = "I"; break;
        case 5: letter = "W"; break;
        case 6: letter = "E"; break;
        case 7: letter = "F"; break;
    }
    return std::string(letter) + "/" + line.tag + ": " + line.text;
}

}  // namespace log_host
