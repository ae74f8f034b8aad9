#pragma once
// Control side of our liblog.so: every line the library writes, read back in order.
#include <string>
#include <vector>

namespace log_host {

struct Line {
    int prio;
    std::string tag;
    std::string text;
};

const std::vector<Line>& Lines();
void Clear();
// Also print each line as the demo shows it: "I/PoliceKorvex: ...", "E/PoliceKorvex: ...".
void SetEcho(bool echo);
std::string Format(const Line& line);

}  // namespace log_host
