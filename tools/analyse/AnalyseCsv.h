#pragma once

#include "CsvFile.h"
#include "CurveFamily.h"

#include <QByteArray>
#include <vector>

// --csv: the points of a family read from a data file, numbered as in the file (curves from
// 1 in order, points from 1 within each curve).
std::vector<CsvPoint> CsvPointsOfFamily(const CurveFamily& family);

// The whole CSV text of a family (CsvBytes of its points).
QByteArray FamilyCsv(const CurveFamily& family);
