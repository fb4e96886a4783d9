#pragma once

#include "MeasureOptions.h"

#include <QByteArray>
#include <QString>
#include <functional>

// orvalo-measure's work once its command line is read: the set-up put into the fields through
// the window's checks, the data file and the library checked before the instrument is
// addressed, the run or the bias test, then the data file written as Save Data writes it, the
// run kept as Keep in Library keeps it, and the result for standard output.

struct MeasureOutcome {
    int intExit = 0; // 0 done, 1 not finished or not written or not kept, 2 bad input,
                     // 128 + the signal's number
    QByteArray out;  // for standard output: the result (text or JSON)
};

// tell: one line for standard error (progress, warnings, the error that ended it).
MeasureOutcome RunMeasureCommand(MeasureOptions options, const QString& strProgramVersion,
                                 const std::function<void(const QString&)>& tell);
