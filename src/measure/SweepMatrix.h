#pragma once

#include "AppState.h"

// Composes the set-up into dblMatrix: column 0 of every row cleared, then one pending row
// per point, curve after curve, at most 200 rows; Var1 stepped logarithmically when meas says so.
void ComposeMatrix(const SetupState& setup, const MeasOptions& meas, TableState& tables);

// Takes the pending rows that follow row i on its curve out of the table: the later rows move
// up in their order, the rows freed at the end become end rows (all 0). Returns how many were
// taken out. The measured rows, the later curves and their numbers stay as they are, so the
// table reads as if those points had never been planned.
int LeaveOutRestOfCurve(TableState& tables, int i);
