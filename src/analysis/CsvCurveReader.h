#pragma once

#include "CurveFamily.h"

#include <string>
#include <string_view>

// Reads curves as CSV with this program's header, point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V
// (the columns in any order, names in any case, other columns passed over), so that what any
// tool writes in that form can be read: one row a point, fields between commas and
// optionally in double quotes, numbers with a decimal point (exponents too), an empty current
// a reading that was not a number, CR LF or LF line ends.
//
// One curve per curve number, in the order they first appear, points in the order of the
// rows. The swept and stepped voltages as the values show them (InferElectrodes); where a
// measured voltage wanders a little within a curve (less than 5 % of the swept voltage's
// range), the one that changes most is swept and the one whose curves differ most is
// stepped, each curve's stepped value their mean (LevelSteppedVoltages).
//
// A malformed file gives false and one message naming the line; family is then left as it was.
bool ReadCsvCurves(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                   std::string& strError);

// Whether the line is this header (the names above, in any order, among others).
bool IsCsvCurveHeader(std::string_view line);
