#include "KeptLot.h"

#include "FileIo.h"
#include "FixedDecimals.h"
#include "KeptFamily.h"
#include "KeptPointLot.h"
#include "KeptPrint.h"
#include "KeptReference.h"
#include "LibraryTarget.h"
#include "LotText.h"
#include "MeasTypeTable.h"
#include "NumberText.h"
#include "Report.h"

#include <QJsonDocument>
#include <set>

namespace
{

// The ids of the tubes chosen: the ids in their order, else those of the type (all without
// it), oldest first.
bool ChosenIds(Library& library, const KeptChoice& c, std::vector<qint64>& intIds,
               QString& strError)
{
    intIds = c.intIds;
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
    return true;
}

// The tubes chosen, as ChosenIds gives them.
bool FetchTubes(Library& library, const KeptChoice& c, std::vector<KeptMeasurement>& tubes,
                QString& strError)
{
    std::vector<qint64> intIds;
    if (!ChosenIds(library, c, intIds, strError))
        return false;
    for (qint64 intId : intIds) {
        KeptMeasurement t;
        if (!library.Fetch(intId, t, strError))
            return false;
        tubes.push_back(std::move(t));
    }
    return true;
}

// A kept tube's family, false with the line naming it.
bool ReadFamilyOf(const KeptMeasurement& t, CurveFamily& family, QString& strError)
{
    std::string strWhy;
    if (ReadKeptFamily(t, KeptTubeName(t).toStdString(), family, strWhy))
        return true;
    strError = QStringLiteral("%1: %2").arg(KeptTubeName(t), QString::fromStdString(strWhy));
    return false;
}

// A kept tube as orvalo-analyse reads a file: its family, and its parameters at the point.
bool ReadKept(const KeptMeasurement& t, const KeptChoice& c, TubeReading& a, QString& strError)
{
    a.strName = KeptTubeName(t);
    a.intIdentity = MeasurementIdentity(t.bytes);
    return ReadFamilyOf(t, a.family, strError) && ReadTube(a, c.point, strError);
}

bool ReadTubes(const std::vector<KeptMeasurement>& tubes, const KeptChoice& c,
               std::vector<TubeReading>& results, QString& strError)
{
    for (const KeptMeasurement& t : tubes) {
        TubeReading a;
        if (!ReadKept(t, c, a, strError))
            return false;
        results.push_back(std::move(a));
    }
    return true;
}

bool Grouping(const std::vector<TubeReading>& results, const KeptChoice& c, LotGrouping& grouping,
              QString& strError, const LotFamily& family = {})
{
    std::vector<LotTube> lot;
    if (!LotOfReadings(ReadingsOf(results), c.blnCathode, c.metric, lot, strError, c.range, family))
        return false;
    grouping = GroupLot(lot, *c.group, c.dblTolerance, c.metric, c.dblVgTolerance);
    return true;
}

QString Volts(double dblValue)
{
    return QString::fromStdString(FormatNumber(dblValue));
}

// The set-up the library kept with a run measured in the window, in words: what was swept
// and stepped over which values, what was held, the delay and the current ranges.
QStringList KeptSetupLines(const KeptMeasurement& t)
{
    if (!t.setup)
        return {};
    const KeptSetup& s = *t.setup;
    if (s.intMeasType < 0 || s.intMeasType >= static_cast<int>(MeasTypeRows.size()))
        return {};
    const MeasTypeRow& type = MeasTypeRows[static_cast<size_t>(s.intMeasType)];
    QStringList lines;
    lines << QStringLiteral("Measurement: %1").arg(QString::fromLatin1(type.strEntry).simplified());
    lines << QStringLiteral("%1 swept from %2 to %3 V in %4 %5 intervals, %6 s before each point")
                 .arg(QString::fromLatin1(type.strVar1Name), Volts(s.dblVar1Start),
                      Volts(s.dblVar1Stop))
                 .arg(s.intNintervals)
                 .arg(s.blnLog ? QStringLiteral("logarithmic") : QStringLiteral("linear"))
                 .arg(Volts(s.dblDelay));
    QStringList strSteps;
    for (double v : s.dblVar2)
        strSteps << Volts(v);
    if (!strSteps.isEmpty())
        lines << QStringLiteral("%1 stepped: %2 V")
                     .arg(QString::fromLatin1(type.strVar2Name),
                          strSteps.join(QStringLiteral(", ")));
    // Held: each electrode set from a constant, by the constant's name.
    QStringList strHeld;
    auto held = [&](SetFrom from, const char* strName, double dblValue) {
        if (type.va == from || type.vg == from || type.vs == from || type.vf == from)
            strHeld << QStringLiteral("%1 %2 V").arg(QString::fromLatin1(strName), Volts(dblValue));
    };
    held(SetFrom::Const1, type.strConst1Name, s.dblConst1);
    held(SetFrom::Const2, type.strConst2Name, s.dblConst2);
    if (!strHeld.isEmpty())
        lines << QStringLiteral("Held: %1").arg(strHeld.join(QStringLiteral(", ")));
    QStringList strRanges{s.blnIa20mA ? QStringLiteral("Ia high (Ia > 20 mA)")
                                      : QStringLiteral("Ia low (up to 20 mA)")};
    strRanges << (s.blnIs5mA ? QStringLiteral("Is high (Is > 5 mA)")
                             : QStringLiteral("Is low (up to 5 mA)"));
    lines << QStringLiteral("Current ranges: %1").arg(strRanges.join(QStringLiteral(", ")));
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

// A tube fetched and read at a time, each kept without its bytes and its families.
bool AnalyseKeptLean(Library& library, const KeptChoice& c, std::vector<KeptMeasurement>& tubes,
                     std::vector<TubeReading>& results, QString& strError)
{
    tubes.clear();
    results.clear();
    std::vector<qint64> intIds;
    if (!ChosenIds(library, c, intIds, strError))
        return false;
    for (qint64 intId : intIds) {
        KeptMeasurement t;
        TubeReading a;
        if (!library.Fetch(intId, t, strError) || !ReadKept(t, c, a, strError))
            return false;
        t.bytes.clear();
        t.bytes.squeeze();
        a.family = {};
        a.measured = {};
        tubes.push_back(std::move(t));
        results.push_back(std::move(a));
    }
    return true;
}

namespace
{

// The grouping of tubes kept lean: the curve metric fetches each family again for each of its
// passes, read as measured as ReadKept reads it.
bool GroupingLean(Library& library, const std::vector<KeptMeasurement>& tubes,
                  const std::vector<TubeReading>& results, const KeptChoice& c,
                  LotGrouping& grouping, QString& strError)
{
    return Grouping(results, c, grouping, strError,
                    [&](size_t k, CurveFamily& family, QString& strWhy) {
                        if (!FetchKeptFamily(library, tubes[k], family, strWhy))
                            return false;
                        UseAppliedVoltages(family);
                        family.strSource = results[k].strName.toStdString();
                        return true;
                    });
}

} // namespace

bool SortKeptLean(Library& library, const KeptChoice& c, KeptLot& lot, QString& strError)
{
    lot = {};
    return AnalyseKeptLean(library, c, lot.tubes, lot.results, strError) &&
           GroupingLean(library, lot.tubes, lot.results, c, lot.grouping, strError);
}

bool FetchKeptFamily(Library& library, const KeptMeasurement& tube, CurveFamily& family,
                     QString& strError)
{
    KeptMeasurement kept;
    return library.Fetch(tube.intId, kept, strError) && ReadFamilyOf(kept, family, strError);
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
        // The curves fetched for each pass of the sampling: a family held at a time.
        if (!SortKeptLean(library, c, lot, strError))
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
    if (!AnalyseKeptLean(library, c, tubes, results, strError))
        return false;
    QStringList names;
    for (const KeptMeasurement& t : tubes)
        names << LabelOrId(t);
    std::vector<QString> strResults(tubes.size());
    ReportLot lot;
    bool blnLot = false;
    if (c.group) {
        LotGrouping grouping;
        if (!GroupingLean(library, tubes, results, c, grouping, strError))
            return false;
        lot = GroupingLot(grouping, *c.group, c.dblTolerance, c.dblVgTolerance, *c.point,
                          c.blnCathode, names);
        blnLot = true;
        strResults = TubeGroupNames(grouping, *c.group, tubes.size());
    }

    // The lot's first page: the type, the dates, the reference, and a row a tube by label.
    std::set<QString> types;
    QDate first, last;
    for (const KeptMeasurement& t : tubes) {
        types.insert(t.strType.trimmed());
        if (t.measured.isValid()) {
            const QDate d = t.measured.date();
            first = first.isValid() ? std::min(first, d) : d;
            last = last.isValid() ? std::max(last, d) : d;
        }
    }
    QStringList typeNames(types.begin(), types.end());
    const QString strType = typeNames.size() == 1 ? typeNames.front() : QString();
    lot.strFacts << QStringLiteral("Type: %1").arg(typeNames.join(QStringLiteral(", ")));
    lot.strFacts << QStringLiteral("Measured %1; printed %2")
                        .arg(!first.isValid() ? QStringLiteral("at a time not known")
                             : first == last  ? first.toString(Qt::ISODate)
                                              : QStringLiteral("%1 to %2")
                                                   .arg(first.toString(Qt::ISODate),
                                                        last.toString(Qt::ISODate)),
                             QDate::currentDate().toString(Qt::ISODate));
    QStringList notes;
    const auto references = KeptTypeReferences(library, tubes, c.point, notes);
    for (const QString& strKey : types) {
        const auto r = references.find(TypeKey(strKey));
        if (r == references.end()) {
            lot.strFacts << QStringLiteral("Reference of %1: none marked").arg(strKey);
            continue;
        }
        QString strReading;
        if (c.point && r->second.parameters.strError.empty())
            strReading = QStringLiteral(": %1, gm %2 mA/V")
                             .arg(ReadingAtPoint(r->second.parameters, *c.point, c.blnCathode),
                                  FixedText(r->second.parameters.anode.dblGm, 3));
        lot.strFacts << QStringLiteral("Reference of %1: %2 (id %3)%4")
                            .arg(strKey, r->second.strLabel.isEmpty() ? QStringLiteral("no label")
                                                                      : r->second.strLabel)
                            .arg(r->second.intId)
                            .arg(strReading);
    }
    lot.strFacts += notes;
    if (c.point) {
        lot.strTubesTitle = QStringLiteral("The tubes %1").arg(PointWords(*c.point));
        lot.strTubeColumns = QStringList{
            QStringLiteral("Label"), QStringLiteral("Id"),      QStringLiteral("Vg V"),
            QStringLiteral("Ia mA"), QStringLiteral("gm mA/V"), QStringLiteral("Ia %"),
            QStringLiteral("gm %"),  QStringLiteral("Verdict"), QStringLiteral("Group")};
    } else {
        lot.strTubesTitle = QStringLiteral("The tubes");
        lot.strTubeColumns = QStringList{QStringLiteral("Label"), QStringLiteral("Id"),
                                         QStringLiteral("Type"), QStringLiteral("Measured")};
    }
    for (size_t k = 0; k < tubes.size(); ++k) {
        const KeptMeasurement& t = tubes[k];
        if (!c.point) {
            lot.tubeRows.push_back(
                {names[static_cast<qsizetype>(k)], QString::number(t.intId), t.strType,
                 t.measured.isValid() ? t.measured.toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                                      : QString()});
            continue;
        }
        const Parameters& p = results[k].parameters;
        const auto r = references.find(TypeKey(t.strType));
        const AgainstReference a =
            JudgeAgainst(p, r == references.end() ? nullptr : &r->second, c.blnCathode);
        const SmallSignal& s = c.blnCathode && p.blnCathode ? p.cathode : p.anode;
        lot.tubeRows.push_back({names[static_cast<qsizetype>(k)], QString::number(t.intId),
                                FixedText(p.dblVg, 2), FixedText(s.dblI, 2), FixedText(s.dblGm, 3),
                                a.dblIPercent ? FixedText(*a.dblIPercent, 1) : QString(),
                                a.dblGmPercent ? FixedText(*a.dblGmPercent, 1) : QString(),
                                a.strVerdict, strResults[k]});
    }
    if (!blnLot) {
        lot.strTitle.clear();
        lot.strColumns.clear();
    }

    // Each tube's page from its own family, fetched again as the page is drawn.
    const auto page = [&](size_t k, ReportTube& p, QString& strWhy) {
        CurveFamily family;
        if (!FetchKeptFamily(library, tubes[k], family, strWhy))
            return false;
        p.strName = names[static_cast<qsizetype>(k)];
        p.strType = tubes[k].strType;
        const std::optional<KeptSetup>& setup = tubes[k].setup;
        p.strSetup = KeptSetupLines(tubes[k]) +
                     FamilySetupLines(
                         family, setup ? std::optional<double>(setup->dblVar1Stop) : std::nullopt,
                         setup ? static_cast<int>(setup->dblVar2.size()) : 0);
        p.family = std::move(family);
        p.strSetup << QStringLiteral("Library id %1").arg(tubes[k].intId);
        if (tubes[k].measured.isValid())
            p.strSetup << QStringLiteral("Measured %1 UTC")
                              .arg(tubes[k].measured.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        if (!tubes[k].strNote.isEmpty())
            p.strSetup << QStringLiteral("Note: %1").arg(tubes[k].strNote);
        if (results[k].blnPoint)
            p.strParameters = ParameterLines(results[k].parameters);
        p.strResult = strResults[k];
        return true;
    };
    const QString strTitle =
        !strType.isEmpty()
            ? QStringLiteral("Tube report: %1, %2 tubes").arg(strType).arg(tubes.size())
            : QStringLiteral("Tube report: %1 tubes").arg(tubes.size());
    // Written as it is drawn: a shop's stock makes a PDF far larger than one tube's family.
    const bool blnWritten = WriteFileAtomically(
        strPdf,
        [&](QIODevice& file, QString& strWhy) {
            return ReportPdf(file, strTitle, lot, tubes.size(), page, strWhy);
        },
        strError);
    if (!blnWritten) {
        strError = QStringLiteral("%1 could not be written: %2").arg(strPdf, strError);
        return false;
    }
    out = QStringLiteral("%1 tubes in %2\n").arg(tubes.size()).arg(strPdf).toUtf8();
    return true;
}
