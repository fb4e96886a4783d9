#pragma once

#include "CurveFamily.h"
#include "FamilyGrid.h"
#include "SetPointReadback.h"

#include <cstddef>
#include <vector>

// What the readings of a family can vouch for: which ones were clipped at the top of their
// range, and the smallest change of current they resolve.

// For a family without the run's flags (a file): a curve's run of two or more equal readings
// above zero at its high-current end (the end of the sweep with the larger reading), reading
// the family's largest value of that current, was clipped at the converter's limit; marks
// them and returns how many readings it marked (Ia and Is counted apart).
int MarkClippedReadings(CurveFamily& family);

// A run's overload flag of one point: the point's place in the family counted from 0, curve
// after curve in sweep order (as the data file lists them), and which currents sat at the
// converter's limit.
struct LimitFlag {
    size_t intPoint = 0;
    bool blnIaAtLimit = false;
    bool blnIsAtLimit = false;
};

// Marks the readings a run flagged at the converter's limit as clipped. A flag on a reading of
// 0 is cut-off, not the top of the range, and marks nothing; a flag beyond the family's points
// is ignored; what is marked already stays marked. Returns how many readings it newly marked.
int MarkFlaggedReadings(CurveFamily& family, const std::vector<LimitFlag>& flags);

// The resolution of one current of the family, mA: the converter step where the family knows
// it (dblIaStep, dblIsStep), else the smallest nonzero difference between two of its readings;
// 0 when the readings give none.
double CurrentResolution(const CurveFamily& family, Current current);

// Whether the point's reading of the current was clipped (Ik: either was).
bool ReadingClipped(const CurvePoint& point, Current current);

// The number of points with a clipped Ia or Is.
int ClippedPointCount(const CurveFamily& family);

// For a family without its ranges (a file, or a table as its file holds it): the converter
// step of each current where every reading lies on that step's codes, as cut to 0.01 mA by
// the file (the larger step first; a step too fine to tell from the cut is not taken). Sets
// dblIaStep and dblIsStep where a step fits; leaves them where none does.
void InferConverterSteps(CurveFamily& family, const SetPointReadback& readback);

// A family read as the instrument measured it: the set voltages as applied for their codes
// (ApplySetPoints), the converter steps as the readings show them; a foreign family keeps its
// voltages and has no converter steps. Then each curve in the order of its swept voltage
// (OrderSweeps). The one path of a file and of a table.
void AsMeasured(CurveFamily& family, const SetPointReadback& readback);
