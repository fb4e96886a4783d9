#include "LotText.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "NumberText.h"

#include <QJsonValue>
#include <cmath>

namespace
{

QJsonValue Number(double dblValue)
{
    return std::isfinite(dblValue) ? QJsonValue(dblValue) : QJsonValue(QJsonValue::Null);
}

QString Plain(double dblValue)
{
    return QString::fromStdString(FormatNumber(dblValue));
}

QString CurrentName(bool blnCathode)
{
    return blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia");
}

} // namespace

QString PointWords(const OperatingPoint& point)
{
    QString s = QStringLiteral("at Va %1 V").arg(Plain(point.dblVa.value_or(NAN)));
    if (AtCurrent(point))
        s += QStringLiteral(", Ia %1 mA").arg(Plain(*point.dblIa));
    else
        s += QStringLiteral(", Vg %1 V").arg(Plain(point.dblVg.value_or(NAN)));
    if (point.dblVs)
        s += QStringLiteral(", Vs %1 V").arg(Plain(*point.dblVs));
    return s;
}

QJsonObject GroupJson(GroupSize size, double dblTolerance, double dblVgTolerance,
                      const OperatingPoint& point, bool blnCathode, GroupMetric metric,
                      const LotGrouping& grouping, const QJsonArray& names, const QString& strKey)
{
    const bool blnAtCurrent = AtCurrent(point);
    QJsonObject g;
    g[QStringLiteral("by")] =
        size == GroupSize::Pairs ? QStringLiteral("pairs") : QStringLiteral("quads");
    g[QStringLiteral("tolerance_percent")] = dblTolerance;
    QJsonObject p;
    p[QStringLiteral("Va")] = Number(point.dblVa.value_or(NAN));
    p[QStringLiteral("Vg")] = Number(point.dblVg.value_or(NAN));
    if (blnAtCurrent)
        p[QStringLiteral("Ia")] = Number(*point.dblIa);
    if (point.dblVs)
        p[QStringLiteral("Vs")] = Number(*point.dblVs);
    g[QStringLiteral("point")] = p;
    if (blnAtCurrent)
        g[QStringLiteral("vg_tolerance_mV")] = dblVgTolerance * 1000;
    g[QStringLiteral("current")] = CurrentName(blnCathode);
    g[QStringLiteral("metric")] =
        metric == GroupMetric::Curve ? QStringLiteral("curve") : QStringLiteral("point");
    g[QStringLiteral("exact")] = grouping.blnExact;
    QJsonArray groups;
    for (const TubeGroup& t : grouping.groups) {
        QJsonObject o;
        QJsonArray members;
        for (int m : t.intMembers)
            members.append(names.at(m));
        o[strKey] = members;
        o[QStringLiteral("dIa_percent")] = Number(t.dblSpreadI);
        o[QStringLiteral("dgm_percent")] = Number(t.dblSpreadGm);
        if (blnAtCurrent) {
            o[QStringLiteral("Vg_V")] = Number(t.dblVg);
            o[QStringLiteral("dVg_mV")] = Number(t.dblSpreadVg * 1000);
        }
        o[QStringLiteral("within_tolerance")] = t.blnWithin;
        if (metric == GroupMetric::Curve)
            o[QStringLiteral("curve_rms_V")] = Number(t.dblCurveRms);
        groups.append(o);
    }
    g[QStringLiteral("groups")] = groups;
    QJsonArray unmatched;
    for (int m : grouping.intUnmatched)
        unmatched.append(names.at(m));
    g[QStringLiteral("unmatched")] = unmatched;
    QJsonObject root;
    root[QStringLiteral("group")] = g;
    return root;
}

QString GroupText(GroupSize size, double dblTolerance, double dblVgTolerance,
                  const OperatingPoint& point, bool blnCathode, GroupMetric metric,
                  const LotGrouping& grouping, const QStringList& names)
{
    const bool blnCurve = metric == GroupMetric::Curve;
    const bool blnAtCurrent = AtCurrent(point);
    // At a current the tubes share it: what they differ by is their grid voltage.
    const QString strWithin =
        blnAtCurrent
            ? QStringLiteral("%1 % of gm and %2 mV of Vg")
                  .arg(Plain(dblTolerance), Plain(dblVgTolerance * 1000))
            : QStringLiteral("%1 % of %2 and gm").arg(Plain(dblTolerance), CurrentName(blnCathode));
    QString s =
        QStringLiteral("%1 within %2 %3%4: %5 of %6 tubes grouped%7\n")
            .arg(size == GroupSize::Pairs ? QStringLiteral("Pairs") : QStringLiteral("Quads"),
                 strWithin, PointWords(point),
                 blnCurve ? QStringLiteral(", closest whole curves") : QString())
            .arg(grouping.groups.size() * static_cast<size_t>(size))
            .arg(names.size())
            .arg(grouping.blnExact ? QString() : QStringLiteral(" (heuristic search)"));
    const QString strFirst =
        blnAtCurrent
            ? QStringLiteral("%1  %2")
                  .arg(QStringLiteral("Vg V"), 8)
                  .arg(QStringLiteral("dVg mV"), 7)
            : QStringLiteral("%1").arg(QStringLiteral("d%1 %").arg(CurrentName(blnCathode)), 9);
    s += QStringLiteral("%1  %2  %3%4  %5\n")
             .arg(QStringLiteral("Group"), -5)
             .arg(strFirst)
             .arg(QStringLiteral("dgm %"), 7)
             .arg(blnCurve ? QStringLiteral("  %1").arg(QStringLiteral("curve V"), 8) : QString())
             .arg(QStringLiteral("Tubes"));
    int intGroup = 0;
    for (const TubeGroup& t : grouping.groups) {
        QStringList members;
        for (int m : t.intMembers)
            members << names.at(m);
        const QString strValues = blnAtCurrent
                                      ? QStringLiteral("%1  %2")
                                            .arg(FixedText(t.dblVg, 3), 8)
                                            .arg(FixedText(t.dblSpreadVg * 1000, 1), 7)
                                      : QStringLiteral("%1").arg(FixedText(t.dblSpreadI, 2), 9);
        s += QStringLiteral("%1  %2  %3%4  %5\n")
                 .arg(++intGroup, 5)
                 .arg(strValues)
                 .arg(FixedText(t.dblSpreadGm, 2), 7)
                 .arg(blnCurve ? QStringLiteral("  %1").arg(FixedText(t.dblCurveRms, 4), 8)
                               : QString())
                 .arg(members.join(QStringLiteral(", ")));
    }
    QStringList unmatched;
    for (int m : grouping.intUnmatched)
        unmatched << names.at(m);
    s += QStringLiteral("Unmatched: %1\n")
             .arg(unmatched.isEmpty() ? QStringLiteral("none")
                                      : unmatched.join(QStringLiteral(", ")));
    return s;
}
