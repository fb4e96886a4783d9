#pragma once

#include "Grouping.h"
#include "KeptMeasurement.h"
#include "Library.h"
#include "LotReading.h"
#include "SmallSignal.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Kept tubes read at an operating point, as orvalo-analyse reads files: sorted into pairs or
// quads (the ids in place of the files), or put in a printable report. orvalo-library's group
// and report and the Tube Library window's sorting and Print Report… all go through here, so
// that they cannot read or group differently.

// Which kept tubes, and how they are read and grouped.
struct KeptChoice {
    std::vector<qint64> intIds; // these in their order; empty: those of strType, oldest first
    QString strType;            // empty: every kept tube
    bool blnType = false;       // a type was named (the messages and the title say so)
    std::optional<OperatingPoint> point;
    std::optional<GroupSize> group;
    double dblTolerance = 5;                    // %
    double dblVgTolerance = DefaultVgTolerance; // V, of a point given by its current
    bool blnCathode = false;                    // on Ia + Is
    GroupMetric metric = GroupMetric::Point;
    std::optional<CurveRange> range; // the window of the curve metric; none: the whole curves
};

// The tubes chosen, each read at the choice's point, and their grouping by its group: what
// group prints and the Tube Library window shows.
struct KeptLot {
    std::vector<KeptMeasurement> tubes;
    std::vector<TubeReading> results; // a tube each, in the same order
    LotGrouping grouping;             // members are indices into tubes
};

// How messages and reports name a kept tube: "12 (EL34-07)", or "12".
QString KeptTubeName(const KeptMeasurement& tube);

// The tubes chosen, each read at the point when given; false with one line naming the tube.
bool AnalyseKept(Library& library, const KeptChoice& choice, std::vector<KeptMeasurement>& tubes,
                 std::vector<TubeReading>& results, QString& strError);
// The tubes chosen, read at the point and grouped by choice.group (both needed). False with
// one line naming the tube that cannot be read or matched.
bool SortKept(Library& library, const KeptChoice& choice, KeptLot& lot, QString& strError);
// As SortKept, each tube kept without its bytes and its families (the curve metric reads them
// for the grouping, then lets them go): what a printout's lists need. Its pages fetch their
// tubes' families again (FetchKeptFamily) as they are drawn.
bool SortKeptLean(Library& library, const KeptChoice& choice, KeptLot& lot, QString& strError);
// As AnalyseKept, kept so lean.
bool AnalyseKeptLean(Library& library, const KeptChoice& choice,
                     std::vector<KeptMeasurement>& tubes, std::vector<TubeReading>& results,
                     QString& strError);
// The family a kept tube's data holds, fetched again by its id; false with the line naming it.
bool FetchKeptFamily(Library& library, const KeptMeasurement& tube, CurveFamily& family,
                     QString& strError);

// The grouping as orvalo-library group prints it: JSON with "ids", or the table naming the
// tubes. False with one line in strError.
bool GroupKept(Library& library, const KeptChoice& choice, bool blnJson, QByteArray& out,
               QString& strError);
// Writes the PDF report of the tubes chosen to strPdf whole or not at all: a page per tube
// and, with a group, the grouping's page. out gets the line that says so. Needs a
// QGuiApplication.
bool ReportKept(Library& library, const KeptChoice& choice, const QString& strPdf, QByteArray& out,
                QString& strError);
