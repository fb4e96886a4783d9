#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QStringList>

// The run's snapshot (RunSnapshot in AppState.h): what a run measures with, taken as it
// starts, and the one notice when the window changes any of it during the run.

// Copies the set-up, the boxes and the protection as they are now; the notice is not yet shown.
void TakeRunSnapshot(AppState& st);

// What the window shows differently from the run's snapshot, as the notice names it: "the
// set-up" (type, fields, log box), "Ia > 20 mA", "Is > 5 mA", "the protection". The delay and
// the debug box act during the run and are not named. Empty when nothing differs.
QStringList ChangedSinceRunStart(const AppState& st);

// Called by the window after a set-up field, the type, a range or log box or the protection
// changed: while a run is on the stack, the first change it does not follow is told once, by a
// notice that does not wait for an answer.
void NoteChangeDuringRun(AppState& st, MainView& view);
