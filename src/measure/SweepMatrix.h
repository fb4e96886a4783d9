#pragma once

#include "AppState.h"
#include "Ui.h"

// Composes the set-up into dblMatrix: column 0 of every row cleared, then one pending row
// per point, curve after curve, at most 200 rows. Reads chkMeasLog for every point.
void ComposeMatrix(const SetupState& setup, TableState& tables, const Ui& ui);
