// The on-screen button: touches, clicks, layout editing.
#include "snare/korvex_system.h"

void OnGameProcess() {}
void KorvexSystem::OnButtonTouched() {}
void KorvexSystem::HandleSingleClick() {}
void KorvexSystem::HandleDoubleClick() {}
