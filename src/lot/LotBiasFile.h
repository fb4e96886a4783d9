#pragma once

#include "KeptMeasurement.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A bias test kept as a data file, so that the library, the sort, the report and the labels
// read it as they read a run: one curve of Ia against Vg at the test's anode voltage, made of
// the readings taken once the current had settled, the settled point (the mean of its last
// 10 s of readings, as the test reports it) and the small steps of Vg either side. The
// readings before it settled and the steps of Va (another anode voltage) are left out.

// One reading of the test: the set-points of its point command and what the result gave.
struct LotBiasReading {
    double dblVa = 0, dblVs = 0, dblVg = 0, dblVf = 0; // V, set
    double dblIa = 0, dblIs = 0;                       // mA
    bool blnIaClipped = false, blnIsClipped = false;
    double dblTime = 0; // s
};

// The data file of a finished test's readings with a flag for each point whose current sat at
// the converter's limit; false with why when the readings hold no settled point.
bool BiasTestFile(const std::vector<LotBiasReading>& readings, QByteArray& bytes,
                  std::vector<PointFlag>& flags, QString& strError);
