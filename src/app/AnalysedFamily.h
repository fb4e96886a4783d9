#pragma once

#include "AppState.h"
#include "CurveFamily.h"
#include "LotReading.h" // UseAppliedVoltages, for a family read from a file

#include <string>

// The family the analysis reads, from a table or a file, by one path: the data file's bytes
// read back (a table as its saved file holds it), the set voltages as the instrument applied
// them, the converter steps as the readings show them (AsMeasured). So the current
// measurement and its saved file give the same answers; a run's flags add only the readings
// it saw clipped.

// The measured rows of the table as its file holds them, the electrodes of measurement type
// intMeasType. With the run's sense flags (sense non-null): its clipped readings. As measured,
// as above.
CurveFamily FamilyAsSaved(const MeasMatrix& m, const std::array<RowSense, MeasMatrix::Rows>* sense,
                          int intMeasType, const std::string& strSource);
