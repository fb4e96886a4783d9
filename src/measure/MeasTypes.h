#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QStringList>

// The measurement types, as the window applies them: captions, defaults, limits and axis
// settings from the type's row in MeasTypeRows (src/common/MeasTypeTable.h).
//
// Adding a measurement type:
// 1. A row at the end of MeasTypeRows (src/common/MeasTypeTable.h): the list entry, what each
//    electrode is set to (the swept value, the stepping value, Const1 or Const2), the captions
//    of Var1, Var2, Const1 and Const2 (Const2's empty when no electrode uses it), their
//    defaults and limits, the delay's, the X axis's title, range, limits and ticks. The list,
//    the selection, the field limits and the commit table's refusals, the set-points of each
//    point (PutSetPoints), the X column and the column that labels the curves, whether Const2
//    is shown, and the swept and stepped electrodes of the analysis (ElectrodesOfMeasType)
//    follow from the row; MeasTypeRowsSound checks it at compile time.
// 2. Its rows in tests/measure/tst_meastypes.cpp (captions, defaults, limits, columns),
//    tst_sweep.cpp (columnsByType) and tests/analysis/tst_datafilereader.cpp (RoundTrip), and
//    its line in the README's table of types.
// 3. Where a type is chosen by number elsewhere: OpenData's note on a file of another type
//    names the types by their list entries and needs nothing.

// The entries of cboMeasType, one per type in the order of their indexes.
QStringList MeasTypeEntries();

// Selection event of cboMeasType (also raised when start-up sets the index):
// intMeasType = the list's index, then SelectMeas.
void cboMeasType_Click(AppState& st, MainView& view);

// Applies the type in intMeasType: captions, defaults, limits, axis settings and plotted
// columns; rewrites the set-up and axis fields and redraws the plot.
void SelectMeas(AppState& st, MainView& view);

// Writes the set-up values into their text fields.
void UpdateMeasFields(const SetupState& setup, MainView& view);
