#pragma once

#include <QString>

// A tube's verdict against its type's reference: "good" from dblGoodFrom % of the reference
// (the lower of the current's and gm's percentages counts), "weak" from dblWeakFrom %,
// "replace" below or where a percentage is not known.
constexpr double GoodFromDefault = 90, WeakFromDefault = 70; // %

QString VerdictOf(double dblIPercent, double dblGmPercent, double dblGoodFrom = GoodFromDefault,
                  double dblWeakFrom = WeakFromDefault);
