#pragma once

#include "AppState.h"
#include "LinkIo.h"
#include "Ui.h"

// The fixed-form commands. Each composes its command string, sends it with the echo check and
// shows its own warning after a failed exchange. A port that cannot be opened is reported once,
// by the link's open warning, and then nothing is done. They read the planned table, so they live
// beside the sweep rather than in the link.

// Composes the table, then "40" with the filament code of row 0's Vf.
void TurnOnFilament(AppState& st, Ui& ui, LinkIo& io);
// "400000000000000000".
void TurnOffFilament(Ui& ui, LinkIo& io);
// Decides blnRangeRelais from the planned grid voltages and sends "30".."37".
void SetRelais(const TableState& tables, RunStatus& run, Ui& ui, LinkIo& io);
