#pragma once

#include "AppState.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "Ui.h"

// What a handler is about to put on the wire.
enum class InstrumentUse {
    Command, // a command of 18 characters: filament, relays, a run
    Escape,  // the escape character, which switches everything off at once
};

// The one place that decides whether a handler may start something that talks to the
// instrument now. Nothing may while an exchange is in progress (the handler was reached from
// its warning box). A command may not while a run is on the stack (reached from the run's
// waits, its warning boxes or an event loop nested in them), where it would fall between the
// commands of a point; the escape character may, as it is there to stop the instrument at once.
bool InstrumentFree(const RunStatus& run, const LinkIo& io, InstrumentUse use);

// The only writer of intRunState: sets it, applies the button rules for it and wakes any wait
// of a run. Start button: the state's caption, hidden while measuring. While the point loop is
// still on the stack after Abort or esc, the start button and Abort stay disabled, as a new
// start or a second Abort would address the instrument between the commands of the point in
// progress; the loop applies the rules again when it returns.
void SetRunState(RunStatus& run, Ui& ui, EventPump& pump, RunState state);

void cmdMeasStart_Click(AppState& st, Ui& ui, EventPump& pump, LinkIo& io);
void cmdMeasStop_Click(AppState& st, Ui& ui, EventPump& pump, LinkIo& io);
void cmdEsc_Click(AppState& st, Ui& ui, EventPump& pump, LinkIo& io);

// A whole measurement: compose, relays, settle, then point by point until the end of the
// table, a communication fault, or Abort/esc. Marks blnInRun while it runs.
void DoMeasurement(AppState& st, Ui& ui, EventPump& pump, LinkIo& io);
