// ./korvex demo: the real library in our host, as a device would run it.
//
//   start-up with an empty store -> a second start that reads the saved store back
#include <cstdio>

#include "world/host.h"

namespace {

void Banner(const char* text) { printf("\n=== %s\n", text); }

}  // namespace

int main() {
    host::Host host;
    log_host::SetEcho(true);

    Banner("First start: empty store");
    host.Start();
    printf("--- store written by the first start (%s):\n%s",
           aml_host::StoreFilePath("Velmarot.Korvex").c_str(), host.StoreText().c_str());

    Banner("Second start: the saved store is read back");
    host.Restart();
    return 0;
}
