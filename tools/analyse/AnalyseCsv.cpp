/*
 * Gives a curve family as CSV bytes, built from its points.
 */
#include "AnalyseCsv.h"

QByteArray FamilyCsv(const CurveFamily& family)
{
    return CsvBytes(CsvPointsOfFamily(family));
}
