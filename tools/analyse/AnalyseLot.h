#pragma once

#include "AnalyseOptions.h"
#include "AnalyseReport.h"
#include "Grouping.h"
#include "LotReading.h"
#include "LotVerdict.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

// The lot reports of orvalo-analyse: --group (the files sorted into pairs or quads, printed
// by GroupJson and GroupText) and --reference (each file in % of a reference, with a verdict).
// Both read every file at the one --point; with --cathode on Ia + Is.

// Each file against the reference, read at the reference's resolved Va and Vg; at a current
// (AtCurrent) each at the grid voltage that gives the current, and that grid voltage against
// the reference's.
struct ReferenceVerdict {
    QString strFile;
    double dblI = 0;              // mA
    double dblGm = 0;             // mA/V
    double dblVg = 0;             // V
    double dblVgDifference = NAN; // mV, the file's minus the reference's; NaN at a grid voltage
    double dblIPercent = 0;
    double dblGmPercent = 0;
    QString strVerdict; // "good", "weak" or "replace"
};
struct ReferenceReport {
    FileAnalysis reference; // parameters at the point
    bool blnCathode = false;
    bool blnAtCurrent = false;
    double dblGoodFrom = 90, dblWeakFrom = 70;
    std::vector<ReferenceVerdict> files;
};

// False with one line naming the file (the reference's own, or a file outside the point).
bool JudgeAgainstReference(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
                           ReferenceReport& report, QString& strError);
QJsonObject ReferenceJson(const ReferenceReport& report);
QString ReferenceText(const ReferenceReport& report);

// The CSV of the files at the point, a row a tube: file, type (the family), label, Ia, gm,
// % of reference, group, its grid voltage at the point, then ra and mu there (a value, "> N" or
// "–") and why where not a value; empty cells where not known. Decimal points, comma separated, CR
// LF.
QByteArray LotCsv(const std::vector<FileAnalysis>& results, bool blnCathode,
                  const LotGrouping* grouping, const ReferenceReport* reference);

// False with the reason when an output (--lot-csv, --pdf, --certificates, --labels, --spice) is
// one of the data files to be read or the reference, or one of the files of the tube library at
// strLibrary (LibraryTargetRefusal): writing it would destroy measurements.
bool OutputsAreFree(const AnalyseOptions& options, const QString& strLibrary, QString& strError);

// What a lot report found, for the PDF.
struct LotResults {
    bool blnGrouped = false;
    LotGrouping grouping;
    bool blnJudged = false;
    ReferenceReport reference;
};

// What --group, --reference and --lot-csv ask for: the report on standard output as bytes, the
// CSV written whole or not at all. False with one line. found, when given, receives the
// grouping or the verdicts.
bool LotReport(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
               QByteArray& bytesOut, QString& strError, LotResults* found = nullptr);

// True when the options ask for a lot report instead of the report per file (--pdf alone
// keeps the report per file).
bool WantsLotReport(const AnalyseOptions& options);
