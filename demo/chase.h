#pragma once
// The chase scene of ./korvex demo, played on a started host. Returns 0 when the snare
// and the snap both happened.
#include "world/host.h"

int RunChase(host::Host& host);
