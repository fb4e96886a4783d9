#pragma once

#include "AppState.h"
#include "Ui.h"

#include <QStringList>

// The measurement types: what is swept, what is stepped, what is held, with their defaults,
// limits and axis settings.
//
// Adding a measurement type:
// 1. A row at the end of Types in MeasTypes.cpp: the list entry, the captions of Var1, Var2,
//    Const1 and Const2, their defaults and limits, whether Const2 is used, the delay's, the X
//    axis's title, range, limits and ticks, the table column on X and the one that labels the
//    curves. The list, the selection, the field limits and the commit table's refusals follow.
// 2. In PutSetPoints (SweepMatrix.cpp), the electrode of the swept value, of the stepping value
//    and of each constant.
// 3. Its rows in tests/measure/tst_meastypes.cpp and tst_sweep.cpp, and its line in the
//    README's table of types.

// The entries of cboMeasType, one per type in the order of their indexes.
QStringList MeasTypeEntries();

// Selection event of cboMeasType (also raised when start-up sets the index):
// intMeasType = the list's index, then SelectMeas.
void cboMeasType_Click(AppState& st, Ui& ui);

// Applies the type in intMeasType: captions, defaults, limits, axis settings and plotted
// columns; rewrites the set-up and axis fields and redraws the plot.
void SelectMeas(AppState& st, Ui& ui);

// Writes the set-up values into their text fields.
void UpdateMeasFields(const SetupState& setup, Ui& ui);
