// Which vehicles may carry the device, and the device's and wheels' world points.
#include "snare/korvex_system.h"

bool KorvexSystem::IsPoliceVehicle(CVehicle*) { return false; }
CVector KorvexSystem::GetBumperWorldPos(CVehicle*) { return {0, 0, 0}; }
CVector KorvexSystem::GetSuspectWheelWorldPos(CVehicle*, int) { return {0, 0, 0}; }
