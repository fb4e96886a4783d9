#include "KeptLot.h"

#include "FileIo.h"
#include "KeptFamily.h"
#include "KeptPointLot.h"
#include "LibraryTarget.h"
#include "LotText.h"
#include "MeasTypeTable.h"
#include "Report.h"

#include <QJsonDocument>

namespace
{

// The tubes chosen: the ids in their order, else those of the type (all without it), oldest
// first.
bool FetchTubes(Library& library, const KeptChoice& c, std::vector<KeptMeasurement>& tubes,
                QString& strError)
{
    std::vector<qint64> intIds = c.intIds;
    if (intIds.empty()) {
        std::vector<KeptSummary> listed;
        ListFilter filter;
        filter.strType = c.strType;
        if (!library.List(filter, listed, strError))
            return false;
        for (const KeptSummary& s : listed)
            intIds.push_back(s.intId);
    }
    if (intIds.empty()) {
        strError = c.blnType ? QStringLiteral("no tube of type %1 is kept").arg(c.strType)
                             : QStringLiteral("no tube is kept");
        return false;
    }
    for (qint64 intId : intIds) {
        KeptMeasurement t;
        if (!library.Fetch(intId, t, strError))
            return false;
        tubes.push_back(std::move(t));
    }
    return true;
}

// The kept tubes as orvalo-analyse reads files: each family, and its parameters at the point.
bool ReadTubes(const std::vector<KeptMeasurement>& tubes, const KeptChoice& c,
               std::vector<TubeReading>& results, QString& strError)
{
    for (const KeptMeasurement& t : tubes) {
        TubeReading a;
        a.strName = KeptTubeName(t);
        a.intIdentity = MeasurementIdentity(t.bytes);
        std::string strWhy;
        if (!ReadKeptFamily(t, a.strName.toStdString(), a.family, strWhy)) {
            strError = QStringLiteral("%1: %2").arg(a.strName, QString::fromStdString(strWhy));
            return false;
        }
        if (!ReadTube(a, c.point, strError))
            return false;
        results.push_back(std::move(a));
    }
    return true;
}

bool Grouping(const std::vector<TubeReading>& results, const KeptChoice& c, LotGrouping& grouping,
              QString& strError)
{
    std::vector<LotTube> lot;
    if (!LotOfReadings(ReadingsOf(results), c.blnCathode, c.metric, lot, strError, c.range))
        return false;
    grouping = GroupLot(lot, *c.group, c.dblTolerance, c.metric, c.dblVgTolerance);
    return true;
}

// The set-up the library kept with a run measured in the window.
QStringList KeptSetupLines(const KeptMeasurement& t)
{
    if (!t.setup)
        return {};
    const KeptSetup& s = *t.setup;
    QStringList lines;
    if (s.intMeasType >= 0 && s.intMeasType < static_cast<int>(MeasTypeRows.size()))
        lines << QStringLiteral("Measurement: %1")
                     .arg(QString::fromLatin1(
                              MeasTypeRows[static_cast<size_t>(s.intMeasType)].strEntry)
                              .simplified());
    lines << QStringLiteral("Swept from %1 to %2 in %3 %4 intervals, delay %5 s")
                 .arg(s.dblVar1Start)
                 .arg(s.dblVar1Stop)
                 .arg(s.intNintervals)
                 .arg(s.blnLog ? QStringLiteral("logarithmic") : QStringLiteral("linear"))
                 .arg(s.dblDelay);
    lines << QStringLiteral("Const1 %1, Const2 %2%3%4")
                 .arg(s.dblConst1)
                 .arg(s.dblConst2)
                 .arg(s.blnIa20mA ? QStringLiteral(", Ia > 20 mA") : QString())
                 .arg(s.blnIs5mA ? QStringLiteral(", Is > 5 mA") : QString());
    return lines;
}

} // namespace

QString KeptTubeName(const KeptMeasurement& t)
{
    return t.strLabel.isEmpty() ? QString::number(t.intId)
                                : QStringLiteral("%1 (%2)").arg(t.intId).arg(t.strLabel);
}

bool AnalyseKept(Library& library, const KeptChoice& c, std::vector<KeptMeasurement>& tubes,
                 std::vector<TubeReading>& results, QString& strError)
{
    tubes.clear();
    results.clear();
    return FetchTubes(library, c, tubes, strError) && ReadTubes(tubes, c, results, strError);
}

bool SortKept(Library& library, const KeptChoice& c, KeptLot& lot, QString& strError)
{
    lot = {};
    return AnalyseKept(library, c, lot.tubes, lot.results, strError) &&
           Grouping(lot.results, c, lot.grouping, strError);
}

bool GroupKept(Library& library, const KeptChoice& c, bool blnJson, QByteArray& out,
               QString& strError)
{
    QJsonArray ids;
    QStringList names;
    KeptLot lot;
    if (c.metric == GroupMetric::Point) {
        // Two numbers a tube, read one tube at a time: a shop's stock in little memory.
        KeptPointLot points;
        if (!ReadKeptPointLot(library, c, points, strError))
            return false;
        lot.grouping = GroupLot(points.lot, *c.group, c.dblTolerance, c.metric, c.dblVgTolerance);
        for (qint64 intId : points.intIds)
            ids.append(intId);
        names = std::move(points.strNames);
    } else {
        if (!SortKept(library, c, lot, strError))
            return false;
        for (size_t k = 0; k < lot.tubes.size(); ++k) {
            ids.append(lot.tubes[k].intId);
            names << lot.results[k].strName;
        }
    }
    if (blnJson)
        out = QJsonDocument(GroupJson(*c.group, c.dblTolerance, c.dblVgTolerance, *c.point,
                                      c.blnCathode, c.metric, lot.grouping, ids,
                                      QStringLiteral("ids")))
                  .toJson(QJsonDocument::Indented);
    else
        out = GroupText(*c.group, c.dblTolerance, c.dblVgTolerance, *c.point, c.blnCathode,
                        c.metric, lot.grouping, names)
                  .toUtf8();
    return true;
}

bool ReportKept(Library& library, const KeptChoice& c, const QString& strPdf, QByteArray& out,
                QString& strError)
{
    strError = LibraryTargetRefusal(strPdf, library.Location());
    if (!strError.isEmpty())
        return false;
    std::vector<KeptMeasurement> tubes;
    std::vector<TubeReading> results;
    if (!AnalyseKept(library, c, tubes, results, strError))
        return false;
    std::optional<ReportLot> lot;
    std::vector<QString> strResults(tubes.size());
    if (c.group) {
        LotGrouping grouping;
        if (!Grouping(results, c, grouping, strError))
            return false;
        QStringList names;
        for (const TubeReading& a : results)
            names << a.strName;
        lot = GroupingLot(grouping, *c.group, c.dblTolerance, c.dblVgTolerance, *c.point,
                          c.blnCathode, names);
        for (size_t g = 0; g < grouping.groups.size(); ++g)
            for (int m : grouping.groups[g].intMembers)
                strResults[static_cast<size_t>(m)] =
                    QStringLiteral("%1 %2")
                        .arg(*c.group == GroupSize::Pairs ? QStringLiteral("Pair")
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
        c.blnType ? QStringLiteral("Tube report: %1, %2 tubes").arg(c.strType).arg(tubes.size())
                  : QStringLiteral("Tube report: %1 tubes").arg(tubes.size());
    const QByteArray pdf = ReportPdf(strTitle, lot, pages, strError);
    QString strWhy;
    if (pdf.isEmpty() || !WriteFileAtomically(strPdf, pdf, strWhy)) {
        strError = QStringLiteral("%1 could not be written: %2")
                       .arg(strPdf, pdf.isEmpty() ? strError : strWhy);
        return false;
    }
    out = QStringLiteral("%1 tubes in %2\n").arg(tubes.size()).arg(strPdf).toUtf8();
    return true;
}
