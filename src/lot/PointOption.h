#pragma once

#include "SmallSignal.h"

#include <QString>
#include <optional>

// The operating point of a lot as both programs take it on their command line (--point).

// "Va=250,Vg=-2" (also Ia in mA and Vf; numbers with a decimal point): the point, or an error
// line naming --point and the value as typed. Two of Va, Vg and Ia at most; each within what
// the instrument sets or reads.
std::optional<OperatingPoint> ParsePoint(const QString& strValue, QString& strError);
