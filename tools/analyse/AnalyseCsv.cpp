/*
 * Flattens a curve family, curve by curve, into CSV points carrying their own numbering, and
 * passes them to CsvBytes for the text.
 */
#include "AnalyseCsv.h"

std::vector<CsvPoint> CsvPointsOfFamily(const CurveFamily& family)
{
    std::vector<CsvPoint> points;
    for (size_t j = 0; j < family.curves.size(); ++j) {
        const std::vector<CurvePoint>& curve = family.curves[j].points;
        for (size_t i = 0; i < curve.size(); ++i) {
            const CurvePoint& c = curve[i];
            // Indices count from 0, the numbers from 1: curves[1].points[0] becomes point 1 of
            // curve 2.
            points.push_back({static_cast<int>(i + 1), static_cast<int>(j + 1), c.dblIa, c.dblIs,
                              c.dblVg, c.dblVs, c.dblVa, c.dblVf});
        }
    }
    return points;
}

QByteArray FamilyCsv(const CurveFamily& family)
{
    return CsvBytes(CsvPointsOfFamily(family));
}
