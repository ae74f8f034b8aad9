#pragma once
// The chase scene of ./korvex demo, played on a started host. Returns 0 when the snare
// and the snap both happened.
#include <string>

#include "world/host.h"

struct ChaseOptions {
    std::string deviceModel;  // the device model's bytes; empty: the project's default
    std::string framesDir;    // chosen frames as PNG files and a contact sheet; empty: none
    bool playersSettings = false;  // the store is a player's file: the settings tab is left alone
};

int RunChase(host::Host& host, const ChaseOptions& options = {});
