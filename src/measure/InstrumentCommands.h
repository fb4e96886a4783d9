#pragma once

#include "AppState.h"
#include "LinkIo.h"
#include "MainView.h"

// The fixed-form commands. Each composes its command string, sends it with the echo check and
// shows its own warning after a failed exchange. A port that cannot be opened is reported once,
// by the link's open warning, and then nothing is done. They read the planned table, so they live
// beside the sweep rather than in the link.

// Composes the table, then "40" with the filament code of row 0's Vf; notes that Vf and the
// clock in the run status.
void TurnOnFilament(AppState& st, MainView& view, LinkIo& io);
// One step of the heater's soft start: "40" with the filament code intCode, shown in the
// set-point block. blnFault as SndString's; no warning of its own.
void SendFilamentStep(MainView& view, LinkIo& io, long long intCode, bool& blnFault);
// The idle a run leaves the tube in: "20" with Va = Vs = 0 V, Vg = 0 V in the code of the
// run's grid range and the filament as it was switched on, shown in the set-point block.
// False when it did not go through (its warning said so).
bool SendIdle(const RunStatus& run, MainView& view, LinkIo& io);
// Its command string.
QString IdleCommand(const RunStatus& run);
// "400000000000000000". False when it could not be sent whole (its warning said so): the
// filament may still be on.
bool TurnOffFilament(MainView& view, LinkIo& io);
// Decides blnRangeRelais from the planned grid voltages and sends "30".."37".
void SetRelais(const MeasOptions& meas, const TableState& tables, RunStatus& run, MainView& view,
               LinkIo& io);
// The relay command of the two range boxes as they are now (meas) and the grid range decided
// for the run, with SetRelais's warning when it fails.
void SendRelais(const MeasOptions& meas, const RunStatus& run, MainView& view, LinkIo& io,
                bool& blnFault);
