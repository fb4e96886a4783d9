#pragma once

#include "AppState.h"
#include "MainView.h"
#include "SetPointReadback.h"

#include <QString>

// Command codes.
inline const QString CmdMeasure = QStringLiteral("10");
inline const QString CmdSetVoltages = QStringLiteral("20");
inline const QString CmdFilament = QStringLiteral("40");

// Volts to instrument codes (Int rounds toward minus infinity; no clamping to the instrument's
// span). A code beyond the 16-bit range, which the set-up limits never allow, is held at
// -32768 or 32767; a value that is not a number gives 0.
long long VaCode(double dblVa);
long long VsCode(double dblVs);
long long VgCode(double dblVg, bool blnRangeRelais);
long long VfCode(double dblVf);

// The grid range a run uses: the wide one as soon as one planned grid voltage lies below
// -15 V.
bool NeedsWideGridRange(double dblLowestVg);

// The voltage the instrument applies for a set-point: the value of its code, the code held
// within the 10-bit converter's 0..1023 as the instrument holds it.
double AppliedVa(double dblVa);
double AppliedVs(double dblVs);
double AppliedVg(double dblVg, bool blnRangeRelais);
double AppliedVf(double dblVf);
// The four as the analysis reads them, in the grid range given, and the current ranges' steps.
SetPointReadback AppliedReadback(bool blnRangeRelais);

// Four upper-case hexadecimal digits of the code as a 16-bit value ("0012", "FFF1").
QString HexText(long long intCode);

// Repaints the twelve labels of the set-point block at once.
void RepaintSetPointBlock(MainView& view);

// Builds the 18-character command string for row i of dblMatrix and shows every voltage, its
// code and its hexadecimal text in the set-point block; the labels whose text changed are
// painted with the command's first character. A row outside 0..200 composes the end row (all
// set-points 0).
void ComposeMeasString(const AppState& st, MainView& view, int i, QString& strCommandString,
                       const QString& strCommand);
