#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <vector>

// A measured row of the table with the numbers the data file gives it: curves counted from 1
// at every change of curve number, points from 1 within each curve.
struct NumberedRow {
    int intRow = 0;
    int intPoint = 0;
    int intCurve = 0;
};

// The leading run of measured rows (curve number above 0), in order.
std::vector<NumberedRow> MeasuredRows(const MeasMatrix& m);

// One data line (without CR LF) for point i of curve j, from row k of the table. It prints
// nothing: the documented name of the line's composer, kept on purpose.
QByteArray PrintLineInFile(const MeasMatrix& m, int i, int j, int k,
                           const QLocale& locale = QLocale());

// The whole file: the header line and one line per leading measured row, CR LF line ends.
QByteArray DataFileBytes(const MeasMatrix& m, const QLocale& locale = QLocale());

// The data file's dialog filter, in the "text|pattern" form of MainView::AskSaveFileName.
QString DataFileDialogFilter();

// Save Data: dialog, then the file written atomically; a failure shows one warning.
void cmdSave_Click(const TableState& tables, MainView& view);
