#pragma once

#include "AppState.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "MainView.h"

// What a handler is about to put on the wire.
enum class InstrumentUse {
    Command,    // a command of 18 characters: filament, relays, a run
    Escape,     // the escape character, which switches everything off at once
    OwnCommand, // the next command of the run or soft start on the stack
};

// The one place that decides whether a handler may start something that talks to the
// instrument now. Nothing may while an exchange is in progress (the handler was reached from
// its warning box). A command may not while a run is on the stack (reached from the run's
// waits, its warning boxes or an event loop nested in them), where it would fall between the
// commands of a point; the escape character may, as it is there to stop the instrument at once.
// The run or soft start on the stack may send its next command unless the escape character
// went out since it began: then the instrument is off and nothing more goes to it.
bool InstrumentFree(const RunStatus& run, const LinkIo& io, InstrumentUse use);

// The only writer of intRunState: sets it, applies the button rules for it and wakes any wait
// of a run. Start button: the state's caption, hidden while measuring. While the point loop is
// still on the stack after Abort or esc, the start button and Abort stay disabled, as a new
// start or a second Abort would address the instrument between the commands of the point in
// progress; the loop applies the rules again when it returns.
void SetRunState(RunStatus& run, MainView& view, EventPump& pump, RunState state);
// The button rules for the run status as it is (the run session's listener applies them).
void ApplyRunButtons(const RunStatus& run, MainView& view);

// Closing the window (or the application quitting) while a run or the soft start is on the
// stack: a run ends as with Abort, the soft start switches the filament off.
void StopForClose(RunStatus& run, MainView& view, EventPump& pump);

// The filament switched on, with the soft start when one is set: "40" commands rising from
// half the filament code, then the filament command itself. Abort or closing during the ramp
// switches the filament off; esc leaves it to the instrument, which is off.
void SwitchOnFilament(AppState& st, MainView& view, EventPump& pump, LinkIo& io);

void cmdMeasStart_Click(AppState& st, MainView& view, EventPump& pump, LinkIo& io);
void cmdMeasStop_Click(AppState& st, MainView& view, EventPump& pump, LinkIo& io);
void cmdEsc_Click(AppState& st, MainView& view, EventPump& pump, LinkIo& io);

// A whole measurement: compose, relays, settle, the warm-up, then point by point until the
// end of the table, a communication fault, or Abort/esc, with the protection decided per point
// (auto-range, Pa max and Ia max); then the idle and one note. Marks blnInRun while it runs.
void DoMeasurement(AppState& st, MainView& view, EventPump& pump, LinkIo& io);
