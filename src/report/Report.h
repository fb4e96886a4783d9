#pragma once

#include "CurveFamily.h"
#include "Grouping.h"
#include "SmallSignal.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// A printable report of tubes as PDF (QPdfWriter, A4): a first page for the lot (its groups
// and their spreads, or each tube's verdict), then a page per tube with its plot (the picture
// of Save Plot As), its set-up and its parameters at the operating point.

struct ReportTube {
    QString strName; // the file, or the kept tube's id
    QString strType; // empty when not known
    QString strLabel;
    CurveFamily family;
    QStringList strSetup;      // a line each
    QStringList strParameters; // a line each; empty without an operating point
    QString strResult;         // its group or verdict, empty when none
};

struct ReportLot {
    QStringList strFacts;          // lines under the report's title: type, dates, reference
    QString strTitle;              // "Pairs within 5 % of Ia and gm at Va 250 V, Vg -2 V"
    QStringList strColumns;        // the table's heads
    std::vector<QStringList> rows; // a row a group (or a tube)
    QStringList strNotes;          // lines after the table (the unmatched tubes)
    // A second table, a row a tube by its label (empty: none). Tables run on over as many
    // pages as they need, their heads repeated.
    QString strTubesTitle;
    QStringList strTubeColumns;
    std::vector<QStringList> tubeRows;
};

// The set-up a family shows by itself: what is swept and stepped, the stepped values, the
// held voltages, the counts; then a line for each curve that ends short of the sweep's end
// (dblPlannedEnd, the set-up's; else the furthest any curve reaches) and why: a curve the
// run's protection ended at its first point beyond Pa max or Ia max, or the run stopped there.
QStringList FamilySetupLines(const CurveFamily& family,
                             std::optional<double> dblPlannedEnd = std::nullopt,
                             int intPlannedCurves = 0);
// The parameters at the point: the point read, Ia, gm, ra and mu (or the emission slope), and
// the cathode current's where a screen current was measured.
QStringList ParameterLines(const Parameters& p);
// The lot page of a grouping; names are the tubes' as the report shows them. At a current
// (AtCurrent) the groups' grid voltages and their spread in place of the current's.
ReportLot GroupingLot(const LotGrouping& grouping, GroupSize size, double dblTolerance,
                      double dblVgTolerance, const OperatingPoint& point, bool blnCathode,
                      const QStringList& names);

// "Pair 1", "Quad 3": group intGroup (from 0) of a grouping by size, as the report, the
// certificates and the box labels name it.
QString GroupName(GroupSize size, size_t intGroup);
// The group name of each of intTubes tubes of grouping, "Unmatched" for a tube in none.
std::vector<QString> TubeGroupNames(const LotGrouping& grouping, GroupSize size, size_t intTubes);

// The PDF's bytes; empty with strError when it could not be made.
QByteArray ReportPdf(const QString& strTitle, const std::optional<ReportLot>& lot,
                     const std::vector<ReportTube>& tubes, QString& strError);
// The same written with intTubes pages, each tube's made by page as it is drawn, so that no more
// than one tube's family is held at a time. A page that cannot be made (false, its line in
// strError) ends the PDF: empty.
using ReportPage = std::function<bool(size_t intTube, ReportTube& tube, QString& strError)>;
// And onto device as it is made (a long report never held whole): false with strError.
bool ReportPdf(QIODevice& device, const QString& strTitle, const std::optional<ReportLot>& lot,
               size_t intTubes, const ReportPage& page, QString& strError);
