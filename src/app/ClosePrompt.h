#pragma once

#include "AppState.h"

class QWidget;

// What the user answered when the window was closed with the filament on.
enum class CloseAnswer { SwitchOff, LeaveOn, Cancel };

// The filament is on as far as the program knows: switched on and neither switched off nor
// reset by esc since.
bool FilamentIsOn(const RunStatus& run);

// Asks "The filament is on. Switch it off before closing?" with "Switch Off and Close" (the
// default), "Leave On and Close" and "Cancel" (also Escape and the box's close button).
CloseAnswer AskCloseWithFilamentOn(QWidget* parent);
