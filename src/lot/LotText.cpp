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

QJsonObject GroupJson(GroupSize size, double dblTolerance, const OperatingPoint& point,
                      bool blnCathode, GroupMetric metric, const LotGrouping& grouping,
                      const QJsonArray& names, const QString& strKey)
{
    QJsonObject g;
    g[QStringLiteral("by")] =
        size == GroupSize::Pairs ? QStringLiteral("pairs") : QStringLiteral("quads");
    g[QStringLiteral("tolerance_percent")] = dblTolerance;
    QJsonObject p;
    p[QStringLiteral("Va")] = Number(point.dblVa.value_or(NAN));
    p[QStringLiteral("Vg")] = Number(point.dblVg.value_or(NAN));
    g[QStringLiteral("point")] = p;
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

QString GroupText(GroupSize size, double dblTolerance, const OperatingPoint& point, bool blnCathode,
                  GroupMetric metric, const LotGrouping& grouping, const QStringList& names)
{
    const bool blnCurve = metric == GroupMetric::Curve;
    QString s =
        QStringLiteral("%1 within %2 % of %3 and gm at Va %4 V, Vg %5 V%6: %7 of %8 "
                       "tubes grouped%9\n")
            .arg(size == GroupSize::Pairs ? QStringLiteral("Pairs") : QStringLiteral("Quads"),
                 Plain(dblTolerance), CurrentName(blnCathode), Plain(*point.dblVa),
                 Plain(*point.dblVg),
                 blnCurve ? QStringLiteral(", closest whole curves") : QString())
            .arg(grouping.groups.size() * static_cast<size_t>(size))
            .arg(names.size())
            .arg(grouping.blnExact ? QString() : QStringLiteral(" (heuristic search)"));
    s += QStringLiteral("%1  %2  %3%4  %5\n")
             .arg(QStringLiteral("Group"), -5)
             .arg(QStringLiteral("d%1 %").arg(CurrentName(blnCathode)), 9)
             .arg(QStringLiteral("dgm %"), 7)
             .arg(blnCurve ? QStringLiteral("  %1").arg(QStringLiteral("curve V"), 8) : QString())
             .arg(QStringLiteral("Tubes"));
    int intGroup = 0;
    for (const TubeGroup& t : grouping.groups) {
        QStringList members;
        for (int m : t.intMembers)
            members << names.at(m);
        s += QStringLiteral("%1  %2  %3%4  %5\n")
                 .arg(++intGroup, 5)
                 .arg(FixedText(t.dblSpreadI, 2), 9)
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
