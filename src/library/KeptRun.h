#pragma once

#include "AppState.h"
#include "KeptMeasurement.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A run as the library keeps it, for the window's Keep in Library and orvalo-measure --keep.

// True when the table holds a finished run: measured rows from the first on and none still
// pending (a run stopped early leaves pending rows).
bool RunIsFinished(const MeasMatrix& m);

// The run with bytes, its data file as Save Data writes it: the set-up it ran with (its
// snapshot: the log box and the ranges it read in), and a flag for every point whose current
// sat at the converter's limit.
KeptMeasurement KeptRun(const AppState& st, const QByteArray& bytes, const QDateTime& measured,
                        const QString& strProgramVersion);
