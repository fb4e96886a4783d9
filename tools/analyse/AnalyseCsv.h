#pragma once

#include "CsvFile.h"
#include "CurveFamily.h"

#include <QByteArray>
#include <vector>

// --csv: the whole CSV text of a family read from a file (CsvBytes of CsvPointsOfFamily).
QByteArray FamilyCsv(const CurveFamily& family);
