#pragma once

#include "CurveFamily.h"
#include "MeasMatrix.h"
#include "SetPointReadback.h"

#include <string>

// Families from the measurement tables, and a family put back into a table as Store keeps it.

// The swept and the stepped electrode of measurement type intMeasType, from its row in
// MeasTypeRows (src/common/MeasTypeTable.h): types 0 and 1 sweep Vg stepping Va (type 1 with
// Vs tied to Va), types 2 and 3 sweep Va (type 3 tied to Vs) stepping Vg, type 4 sweeps Vf
// stepping Vg. False for a number that is no type.
bool ElectrodesOfMeasType(int intMeasType, Electrode& swept, Electrode& stepped);

// The measured rows of a table (curve column 1 or more; pending rows are passed over, the
// first row of 0 ends the table), one curve per run of rows with the same curve number, each
// curve's stepped value from its first point.
CurveFamily FamilyFromMatrix(const MeasMatrix& m, Electrode swept, Electrode stepped,
                             const std::string& strSource);
// The same for a table measured under type intMeasType; an unknown type gives Va swept, Vg
// stepped.
CurveFamily FamilyFromMatrix(const MeasMatrix& m, int intMeasType, const std::string& strSource);

// The swept and stepped electrodes as the values show them: swept the voltage that changes
// within a curve, stepped the one that changes from curve to curve; Va and Vs changing together
// and equal are VaVs. Where the values do not tell (one point per curve, one curve) the
// electrodes given are kept, or where they clash with what the values show, the usual
// partner (Va with Vg). False with a reason when more than one
// voltage changes within a curve (or between curves); then intCurve and intPoint (from 0) name
// the point where that shows.
bool InferElectrodes(CurveFamily& family, std::string& strError);
bool InferElectrodes(CurveFamily& family, std::string& strError, size_t& intCurve,
                     size_t& intPoint);

// The family as a table: curve numbers 1, 2, ... in the family's order, every row measured,
// the row after the last one 0. At most MeasMatrix::MaxPoints points are taken.
MeasMatrix MatrixFromFamily(const CurveFamily& family);

// The family's set voltages replaced by the voltages the instrument applied for them (each
// curve's stepped value too), through the link's readback of the set-point codes; the
// family keeps the set-point steps of the readback.
void ApplySetPoints(CurveFamily& family, const SetPointReadback& readback);

// The lowest grid voltage of the family's points; 0 when it has none.
double LowestGridVoltage(const CurveFamily& family);
