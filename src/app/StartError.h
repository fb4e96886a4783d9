#pragma once

#include <QString>

// Whether standard error goes to a terminal; a start from a desktop entry has none.
bool StandardErrorIsTerminal();

// The box that shows why the program could not start: "Orvalo", the critical icon, the reason
// and one OK button. Returns when it is dismissed.
void ShowStartErrorBox(const QString& strReason);

// A start that fails once the window system is up (the simulated instrument did not start):
// one line "<program>: <reason>" on standard error and, when that is no terminal, the box too,
// so that a start from the desktop entry does not end without a word.
void ReportStartError(const QString& strProgram, const QString& strReason);
