#pragma once

#include "InstrumentScale.h"

#include <QString>

// The instrument's 18-character commands as the link sends them: a two-character code and four
// set-point fields of four hexadecimal digits (the codes' scaling: InstrumentScale.h). A codec:
// it returns frames and touches no window and no table.

// Command codes.
inline const QString CmdMeasure = QStringLiteral("10");
inline const QString CmdSetVoltages = QStringLiteral("20");
inline const QString CmdFilament = QStringLiteral("40");

// Four upper-case hexadecimal digits of the code as a 16-bit value ("0012", "FFF1").
QString HexText(long long intCode);

// One command as it goes on the wire: its characters and the set-points they stand for.
struct CommandFrame {
    QString strText;                                      // the code and four fields
    double dblVa = 0, dblVs = 0, dblVg = 0, dblVf = 0;    // V, as asked for
    long long intVa = 0, intVs = 0, intVg = 0, intVf = 0; // their codes
};

// The command strCode ("10", "20") for the four set-points, the grid's code in the grid range
// given.
CommandFrame ComposeCommand(const QString& strCode, double dblVa, double dblVs, double dblVg,
                            double dblVf, bool blnRangeRelais);

// The relay command of the two current ranges and the grid range ("30".."37" and four empty
// fields).
QString RelaisCommand(bool blnIaHigh, bool blnIsHigh, bool blnRangeRelais);
