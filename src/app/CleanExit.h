#pragma once

#include "AppState.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "MainView.h"

// What a clean end leaves at the instrument: the filament switched off when it is on, or may be
// as its last switch-off failed (a tube left heated by a program that is gone helps no one), and
// the port closed, which releases its lock. Called once no run is on the stack, by every way of
// ending that switches off.
void SwitchOffAndClose(AppState& st, MainView& view, EventPump& pump, LinkIo& io);
