#pragma once

#include "CurveFamily.h"

// A curve as the analysis reads it: its points in the order of the swept voltage, one point a
// voltage. A file may list a curve's points out of order or measure a voltage twice (another
// tool's sweep up and down, a point measured again); read as listed, such a curve differs even
// from itself.

// Each curve whose swept voltages do not rise or fall throughout is sorted by them (rising),
// and the points at the same swept voltage become one: their voltages and currents averaged
// (a current that is not a number is left out where another is), clipped when any of them was.
// A curve that rises or falls throughout stays as it is, and so does one whose swept voltage
// never changes (the electrodes are not those the values show). Returns how many curves it
// changed.
int OrderSweeps(CurveFamily& family);

// Another tool measures the stepped voltage at every point, and it wanders a little along a
// curve; the analysis reads one stepped value a curve. Each curve's stepped voltage becomes the
// mean of what its points saw (of the points not clipped, where there are any: a supply held
// by its limit was not at its voltage), on every point and as the curve's step. A curve whose
// points agree keeps that value exactly.
void LevelSteppedVoltages(CurveFamily& family);
