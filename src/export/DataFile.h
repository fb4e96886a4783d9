#pragma once

#include "AppState.h"
#include "Ui.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

// One data line (without CR LF) for point i of curve j, from row k of the table.
QByteArray PrintLineInFile(const MeasMatrix& m, int i, int j, int k,
                           const QLocale& locale = QLocale());

// The whole file: the header line and one line per leading measured row, CR LF line ends.
QByteArray DataFileBytes(const MeasMatrix& m, const QLocale& locale = QLocale());

// The data file's dialog filter, in the "text|pattern" form of Ui::AskSaveFileName.
QString DataFileDialogFilter();

// Save Data: dialog, then the file written atomically; a failure shows one warning.
void cmdSave_Click(const TableState& tables, Ui& ui);
