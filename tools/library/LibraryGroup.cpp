/*
 * Takes tubes kept in the library through the steps used for measurement files: fetch them,
 * rebuild each curve family, read the parameters at the operating point, sort the lot into groups,
 * and write text, JSON or a PDF. FetchTubes, AnalyseTubes and Grouping run in that order. The
 * vectors they fill stay parallel, so one index names the same tube in the tubes, the results and
 * the members of a group. The first failure ends the chain with a message in strError, so a lot is
 * grouped only when all its tubes could be analysed.
 */
#include "LibraryGroup.h"

#include "AnalyseLot.h"
#include "CommandString.h"
#include "FamilyBuild.h"
#include "FileIo.h"
#include "KeptFamily.h"
#include "MeasTypeTable.h"
#include "Readings.h"
#include "Report.h"

#include <QJsonDocument>
#include <algorithm>

namespace
{

// How messages and reports name a kept tube: "12 (EL34-07)", or "12".
QString TubeName(const KeptMeasurement& t)
{
    return t.strLabel.isEmpty() ? QString::number(t.intId)
                                : QStringLiteral("%1 (%2)").arg(t.intId).arg(t.strLabel);
}

// The tubes chosen: --ids in their order, else those of --type (all without it), oldest first.
bool FetchTubes(Library& library, const LibraryOptions& o, std::vector<KeptMeasurement>& tubes,
                QString& strError)
{
    // Ids given explicitly win: the type is used for choosing only when this list is empty.
    std::vector<qint64> intIds = o.intIds;
    if (intIds.empty()) {
        std::vector<KeptSummary> listed;
        ListFilter filter;
        filter.strType = o.strType;
        if (!library.List(filter, listed, strError))
            return false;
        for (const KeptSummary& s : listed)
            intIds.push_back(s.intId);
    }
    if (intIds.empty()) {
        strError = o.blnType ? QStringLiteral("no tube of type %1 is kept").arg(o.strType)
                             : QStringLiteral("no tube is kept");
        return false;
    }
    // The listing yields summaries, while the analysis needs the full measurement, so each tube is
    // fetched by its id. One that cannot be fetched fails the whole choice.
    for (qint64 intId : intIds) {
        KeptMeasurement t;
        if (!library.Fetch(intId, t, strError))
            return false;
        tubes.push_back(std::move(t));
    }
    return true;
}

// The kept tubes as orvalo-analyse reads files: each family, and its parameters at the point.
bool AnalyseTubes(const std::vector<KeptMeasurement>& tubes, const LibraryOptions& o,
                  std::vector<FileAnalysis>& results, QString& strError)
{
    for (const KeptMeasurement& t : tubes) {
        FileAnalysis a;
        // The tube's name takes the place of a file name, so later messages and reports refer to
        // the kept tube.
        a.strFile = TubeName(t);
        std::string strWhy;
        if (!ReadKeptFamily(t, a.strFile.toStdString(), a.family, strWhy)) {
            strError = QStringLiteral("%1: %2").arg(a.strFile, QString::fromStdString(strWhy));
            return false;
        }
        // As orvalo-analyse reads a file: the voltages applied for the set-points in the run's
        // grid range, the converter steps the readings show.
        a.measured = a.family;
        // Read from the inside out: the lowest grid voltage tells whether the run needed the wide
        // grid range, that selects the readback, and AsMeasured applies it to the copy. The family
        // itself stays as it was read and is what ReportKept puts on the pages, while the
        // parameters come from the copy.
        AsMeasured(a.measured, AppliedReadback(NeedsWideGridRange(LowestGridVoltage(a.measured))));
        // Without a point the tube is kept in the results with blnPoint false, and the report
        // leaves its parameter lines out. With one, a single tube that has no parameters there
        // ends the analysis of them all.
        if (o.point) {
            a.blnPoint = true;
            a.parameters = ParametersAt(a.measured, *o.point);
            if (!a.parameters.strError.empty()) {
                strError = QStringLiteral("%1: %2").arg(
                    a.strFile, QString::fromStdString(a.parameters.strError));
                return false;
            }
        }
        results.push_back(std::move(a));
    }
    return true;
}

// The group size must be set, since it is dereferenced here. ReportKept tests for it first;
// SortKept leaves that to its caller.
bool Grouping(const std::vector<FileAnalysis>& results, const LibraryOptions& o,
              LotGrouping& grouping, QString& strError)
{
    std::vector<LotTube> lot;
    if (!LotOfFiles(results, o.blnCathode, o.metric, lot, strError))
        return false;
    grouping = GroupLot(lot, *o.group, o.dblTolerance, o.metric);
    return true;
}

// The set-up the library kept with a run measured in the window.
QStringList KeptSetupLines(const KeptMeasurement& t)
{
    // A tube kept without a set-up gives no lines, and its page shows only what the family and the
    // other fields supply.
    if (!t.setup)
        return {};
    const KeptSetup& s = *t.setup;
    QStringList lines;
    // The kept number is an index into the table, so one outside it drops this line instead of
    // reading past the end. The lines below still appear.
    if (s.intMeasType >= 0 && s.intMeasType < static_cast<int>(MeasTypeRows.size()))
        lines << QStringLiteral("Measurement: %1")
                     .arg(QString::fromLatin1(
                              MeasTypeRows[static_cast<size_t>(s.intMeasType)].strEntry)
                              .simplified());
    // For example, 0 to 300 in 30 intervals, not logarithmic, with a delay of 0.5 gives "Swept
    // from 0 to 300 in 30 linear intervals, delay 0.5 s".
    lines << QStringLiteral("Swept from %1 to %2 in %3 %4 intervals, delay %5 s")
                 .arg(s.dblVar1Start)
                 .arg(s.dblVar1Stop)
                 .arg(s.intNintervals)
                 .arg(s.blnLog ? QStringLiteral("logarithmic") : QStringLiteral("linear"))
                 .arg(s.dblDelay);
    // The last two placeholders vanish when their flags are off: 250 and 0 with only the first
    // flag set give "Const1 250, Const2 0, Ia > 20 mA".
    lines << QStringLiteral("Const1 %1, Const2 %2%3%4")
                 .arg(s.dblConst1)
                 .arg(s.dblConst2)
                 .arg(s.blnIa20mA ? QStringLiteral(", Ia > 20 mA") : QString())
                 .arg(s.blnIs5mA ? QStringLiteral(", Is > 5 mA") : QString());
    return lines;
}

} // namespace

// Both vectors are emptied first because the two steps append to them. After a failure they may
// hold the tubes that came before the failing one.
bool AnalyseKept(Library& library, const LibraryOptions& o, std::vector<KeptMeasurement>& tubes,
                 std::vector<FileAnalysis>& results, QString& strError)
{
    tubes.clear();
    results.clear();
    return FetchTubes(library, o, tubes, strError) && AnalyseTubes(tubes, o, results, strError);
}

// The grouping refers to tubes by their index in this same lot, so the three parts must stay
// together and in order.
bool SortKept(Library& library, const LibraryOptions& o, KeptLot& lot, QString& strError)
{
    lot = {};
    return AnalyseKept(library, o, lot.tubes, lot.results, strError) &&
           Grouping(lot.results, o, lot.grouping, strError);
}

// Both the group size and the point are dereferenced, so the options must hold them before this is
// called.
bool GroupKept(Library& library, const LibraryOptions& o, QByteArray& out, QString& strError)
{
    KeptLot lot;
    if (!SortKept(library, o, lot, strError))
        return false;
    const std::vector<KeptMeasurement>& tubes = lot.tubes;
    const std::vector<FileAnalysis>& results = lot.results;
    const LotGrouping& grouping = lot.grouping;
    QJsonArray ids;
    QStringList names;
    // Ids and names are listed in the order of the tubes, because the grouping knows its members
    // by index alone.
    for (size_t k = 0; k < tubes.size(); ++k) {
        ids.append(tubes[k].intId);
        names << results[k].strFile;
    }
    if (o.blnJson)
        out = QJsonDocument(GroupJson(*o.group, o.dblTolerance, *o.point, o.blnCathode, o.metric,
                                      grouping, ids, QStringLiteral("ids")))
                  .toJson(QJsonDocument::Indented);
    else
        out = GroupText(*o.group, o.dblTolerance, *o.point, o.blnCathode, o.metric, grouping, names)
                  .toUtf8();
    return true;
}

// Grouping is optional here: without a group size each tube still gets its page, only without a
// result. The PDF is written last, so a tube that cannot be read or analysed leaves the target
// file untouched.
bool ReportKept(Library& library, const LibraryOptions& o, QByteArray& out, QString& strError)
{
    std::vector<KeptMeasurement> tubes;
    std::vector<FileAnalysis> results;
    if (!FetchTubes(library, o, tubes, strError) || !AnalyseTubes(tubes, o, results, strError))
        return false;
    std::optional<ReportLot> lot;
    // One entry per tube, empty until a grouping fills it.
    std::vector<QString> strResults(tubes.size());
    if (o.group) {
        LotGrouping grouping;
        if (!Grouping(results, o, grouping, strError))
            return false;
        QStringList names;
        for (const FileAnalysis& a : results)
            names << a.strFile;
        lot = GroupingLot(grouping, *o.group, o.dblTolerance, *o.point, o.blnCathode, names);
        // Turns the list of groups into one text per tube. Groups count from 0 but are printed
        // from 1: with pairs, members 0 and 3 in groups[1] make entries 0 and 3 read "Pair 2".
        for (size_t g = 0; g < grouping.groups.size(); ++g)
            for (int m : grouping.groups[g].intMembers)
                strResults[static_cast<size_t>(m)] =
                    QStringLiteral("%1 %2")
                        .arg(*o.group == GroupSize::Pairs ? QStringLiteral("Pair")
                                                          : QStringLiteral("Quad"))
                        .arg(g + 1);
        for (int m : grouping.intUnmatched)
            strResults[static_cast<size_t>(m)] = QStringLiteral("Unmatched");
    }
    std::vector<ReportTube> pages;
    for (size_t k = 0; k < tubes.size(); ++k) {
        ReportTube p;
        p.strName = QStringLiteral("Tube %1").arg(tubes[k].intId);
        p.strType = tubes[k].strType;
        p.strLabel = tubes[k].strLabel;
        p.family = results[k].family;
        p.strSetup = KeptSetupLines(tubes[k]) + FamilySetupLines(results[k].family);
        // The time is printed without conversion, so it must already be kept in UTC. A tube with
        // no valid time gets no such line.
        if (tubes[k].measured.isValid())
            p.strSetup << QStringLiteral("Measured %1 UTC")
                              .arg(tubes[k].measured.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        if (!tubes[k].strNote.isEmpty())
            p.strSetup << QStringLiteral("Note: %1").arg(tubes[k].strNote);
        if (results[k].blnPoint)
            p.strParameters = ParameterLines(results[k].parameters);
        p.strResult = strResults[k];
        pages.push_back(std::move(p));
    }
    const QString strTitle =
        o.blnType ? QStringLiteral("Tube report: %1, %2 tubes").arg(o.strType).arg(tubes.size())
                  : QStringLiteral("Tube report: %1 tubes").arg(tubes.size());
    // An empty result means that the PDF could not be made, with the reason in strError; a failed
    // write leaves its reason in strWhy. The message picks the one that applies, and is complete
    // before it replaces strError.
    const QByteArray pdf = ReportPdf(strTitle, lot, pages, strError);
    QString strWhy;
    if (pdf.isEmpty() || !WriteFileAtomically(o.strPdf, pdf, strWhy)) {
        strError = QStringLiteral("%1 could not be written: %2")
                       .arg(o.strPdf, pdf.isEmpty() ? strError : strWhy);
        return false;
    }
    out = QStringLiteral("%1 tubes in %2\n").arg(tubes.size()).arg(o.strPdf).toUtf8();
    return true;
}
