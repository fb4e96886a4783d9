#pragma once

#include "AppState.h"
#include "Ui.h"

// Selection event of cboMeasType (also raised when start-up sets the index):
// intMeasType = the list's index, then SelectMeas.
void cboMeasType_Click(AppState& st, Ui& ui);

// Applies the type in intMeasType: captions, defaults, limits, axis settings and plotted
// columns; rewrites the set-up and axis fields and redraws the plot.
void SelectMeas(AppState& st, Ui& ui);

// Writes the set-up values into their text fields.
void UpdateMeasFields(const SetupState& setup, Ui& ui);
