#pragma once

#include "CurveFamily.h"
#include "MainView.h"
#include "MeasMatrix.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The measured points as CSV for spreadsheets: the header line
//   point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V
// and one row a point, numbered as in the data file (curves from 1 in order, points from 1
// within each curve), numbers with a '.' in every locale and no more digits than the value
// needs, fields quoted as RFC 4180 asks, CR LF line ends. A current that is not a number (a
// reading that could not be decoded) is an empty field.
struct CsvPoint {
    int intPoint = 0;
    int intCurve = 0;
    double dblIa = 0; // mA
    double dblIs = 0; // mA
    double dblVg = 0; // V
    double dblVs = 0; // V
    double dblVa = 0; // V
    double dblVf = 0; // V
};

// The leading measured rows of the table, as the data file numbers them.
std::vector<CsvPoint> CsvPointsOfTable(const MeasMatrix& m);

// Every point of a family, numbered as the data file numbers them (curves from 1 in order,
// points from 1 within each curve); another tool's family may hold more than a table.
std::vector<CsvPoint> CsvPointsOfFamily(const CurveFamily& family);

// One field: as it is, or in double quotes (inner quotes doubled) when it holds a comma, a
// quote or a line break.
QString CsvField(const QString& strText);

// The header line and one row for each point.
QByteArray CsvBytes(const std::vector<CsvPoint>& points);

// The CSV file's dialog filter, in the "text|pattern" form of MainView::AskSaveFileName.
QString CsvDialogFilter();

// Export CSV…: refuses an empty table with a warning naming strWhat ("the current
// measurement", "the stored measurement"), else the dialog, then the file written whole or
// not at all; a failure shows one warning.
void ExportCsv(const MeasMatrix& m, const QString& strWhat, MainView& view);
void ExportCsv(const std::vector<CsvPoint>& points, const QString& strWhat, MainView& view);
