#pragma once

#include "AppState.h"

class QWidget;

// What the user answered when the window was closed with the filament on.
enum class CloseAnswer { SwitchOff, LeaveOn, Cancel };

// The filament is on as far as the program knows: switched on and neither switched off nor
// reset by esc since, or the last command to switch it off failed.
bool FilamentIsOn(const RunStatus& run);

// Asks "The filament is on. Switch it off before closing?" with "Switch Off and Close" (the
// default), "Leave On and Close" and "Cancel" (also Escape and the box's close button); with
// blnUnsure it says that the filament may be on as switching it off failed.
CloseAnswer AskCloseWithFilamentOn(QWidget* parent, bool blnUnsure = false);
