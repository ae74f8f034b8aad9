#pragma once
// The little of the game the asset code calls, for the fuzzers: RenderWare rasters and
// textures in plain heap memory (so ASan sees every misuse), and a silent log.
void FakeHostInstall();
int FakeHostLiveObjects();  // rasters and textures not yet destroyed
