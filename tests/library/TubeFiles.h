#pragma once

#include "DataFile.h"
#include "MeasMatrix.h"

#include <QByteArray>
#include <QLocale>

// A data file as a run of a triode's anode curves writes it: intCurves curves of intPoints
// points, Va swept, Vg stepped, currents that differ with intSeed (by hundredths of a mA, the
// file's resolution) so that no two files are alike.
inline QByteArray TubeFile(int intSeed, int intCurves = 3, int intPoints = 6,
                           const QLocale& locale = QLocale::c())
{
    MeasMatrix m;
    int k = 0;
    for (int c = 0; c < intCurves; ++c)
        for (int i = 0; i < intPoints; ++i, ++k) {
            m(k, ColCurve) = c + 1;
            m(k, ColVa) = 20 + i * 40;
            m(k, ColVg) = -1 - c;
            m(k, ColVs) = 0;
            m(k, ColVf) = 6.3;
            m(k, ColIa) = 0.5 + 0.25 * i + 0.01 * (intSeed % 997) + 0.1 * c;
            m(k, ColIs) = 0;
        }
    return DataFileBytes(m, locale);
}
