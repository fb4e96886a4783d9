#pragma once

#include "CurveFamily.h"
#include "FamilyGrid.h"

// What the readings of a family can vouch for: which ones were clipped at the top of their
// range, and the smallest change of current they resolve.

// For a family without the run's flags (a file): a curve's run of two or more equal readings
// above zero at its high-current end (the end of the sweep with the larger reading), reading
// the family's largest value of that current, was clipped at the converter's limit; marks
// them and returns how many readings it marked (Ia and Is counted apart).
int MarkClippedReadings(CurveFamily& family);

// The resolution of one current of the family, mA: the converter step where the family knows
// it (dblIaStep, dblIsStep), else the smallest nonzero difference between two of its readings;
// 0 when the readings give none.
double CurrentResolution(const CurveFamily& family, Current current);

// Whether the point's reading of the current was clipped (Ik: either was).
bool ReadingClipped(const CurvePoint& point, Current current);

// The number of points with a clipped Ia or Is.
int ClippedPointCount(const CurveFamily& family);
