#pragma once
// The game's functions our host gives the mod (world/host_functions.cpp), for the world
// to install.
namespace host {

// Their symbols, added to the loader's symbol table.
void RegisterHostFunctions();
// The virtual table every vehicle gets: the tyre burst in its slot, every other entry a
// recorded fault. Refilled by ResetVehicleVtable.
void ResetVehicleVtable();
void** VehicleVtable();

}  // namespace host
