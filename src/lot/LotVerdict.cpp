/*
 * Grades a tube by the weaker of its two percentages.
 */
#include "LotVerdict.h"

#include <algorithm>
#include <cmath>

QString VerdictOf(double dblIPercent, double dblGmPercent, double dblGoodFrom, double dblWeakFrom)
{
    // Has to come first: std::min(95, NaN) gives 95, which would pass as good.
    if (!std::isfinite(dblIPercent) || !std::isfinite(dblGmPercent))
        return QStringLiteral("replace");
    const double dblLower = std::min(dblIPercent, dblGmPercent);
    if (dblLower >= dblGoodFrom)
        return QStringLiteral("good");
    if (dblLower >= dblWeakFrom)
        return QStringLiteral("weak");
    return QStringLiteral("replace");
}
