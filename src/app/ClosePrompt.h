#pragma once

#include "AppState.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "Ui.h"

class QWidget;

// What the user answered when the window was closed with the filament on.
enum class CloseAnswer { SwitchOff, LeaveOn, Cancel };

// The filament is on as far as the program knows: switched on and neither switched off nor
// reset by esc since.
bool FilamentIsOn(const RunStatus& run);

// Asks "The filament is on. Switch it off before closing?" with "Switch Off and Close" (the
// default), "Leave On and Close" and "Cancel" (also Escape and the box's close button).
CloseAnswer AskCloseWithFilamentOn(QWidget* parent);

// The last words to the instrument when the program ends: the filament off when it is on,
// then the port closed. Nothing is sent while a run or an exchange is on the stack, since the
// command would fall between the characters or the commands of a point: then it returns false
// and the caller ends the run (the run state to RunFilamentOn) and calls again once the
// handler has returned.
bool SwitchOffAndClosePort(RunStatus& run, Ui& ui, EventPump& pump, LinkIo& io);
