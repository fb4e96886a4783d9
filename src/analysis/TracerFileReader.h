#pragma once

#include "CurveFamily.h"

#include <string>
#include <string_view>

// Reads the curve file of the tracer built from two laboratory supplies (.dat): comment lines
// starting with '%' (the sample's name, the date), then one line a point of 11 values between
// blanks: supply 1 (anode to cathode) set voltage, set current, measured voltage, measured
// current, limiter flag; supply 2 (the grid, set negative) the same five; the temperature
// (degrees C, or NA). Numbers with a decimal point, in exponent form or not; CR LF or LF.
//
// One curve per set voltage of supply 2, in the order they first appear, points in the order
// of the file; the measured voltages are what the tube saw (the grid's sign that of its set
// value; along a curve, their mean: LevelSteppedVoltages), the currents in A become mA. A point
// with either limiter flag set was held by a supply's current limit: its Ia is marked clipped. Ia
// against Va, one curve per Vg; no screen current, Vs and Vf 0 (not measured).
//
// A malformed file gives false and one message naming the line; family is then left as it was.
bool ReadTracerFile(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                    std::string& strError);

// Whether the line is one of the file's data lines (11 values, numbers but the temperature,
// which may be NA): how a file of this kind is told without its comments.
bool IsTracerDataLine(std::string_view line);
