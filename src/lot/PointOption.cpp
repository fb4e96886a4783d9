#include "PointOption.h"

#include "InstrumentScale.h"
#include "MeasTypeTable.h"
#include "OptionValue.h"

std::optional<OperatingPoint> ParsePoint(const QString& strValue, QString& strError)
{
    OperatingPoint p;
    const QStringList strParts = strValue.split(QLatin1Char(','));
    for (const QString& strPart : strParts) {
        const qsizetype intEq = strPart.indexOf(QLatin1Char('='));
        const QString strKey = strPart.left(intEq).trimmed();
        const std::optional<double> dblValue =
            intEq < 0 ? std::nullopt : ScriptNumber(strPart.mid(intEq + 1));
        std::optional<double>* slot = strKey == QLatin1String("Va")   ? &p.dblVa
                                      : strKey == QLatin1String("Vg") ? &p.dblVg
                                      : strKey == QLatin1String("Ia") ? &p.dblIa
                                      : strKey == QLatin1String("Vf") ? &p.dblVf
                                      : strKey == QLatin1String("Vs") ? &p.dblVs
                                                                      : nullptr;
        if (!slot) {
            strError = QStringLiteral("--point %1: \"%2\" is not one of Va, Vg, Ia, Vs and Vf "
                                      "(for example --point Va=250,Vg=-2)")
                           .arg(strValue, strKey);
            return std::nullopt;
        }
        if (!dblValue) {
            strError = QStringLiteral("--point %1: %2 needs a number after \"=\" (with a "
                                      "decimal point)")
                           .arg(strValue, strKey);
            return std::nullopt;
        }
        if (slot->has_value()) {
            strError = QStringLiteral("--point %1: %2 is given twice").arg(strValue, strKey);
            return std::nullopt;
        }
        *slot = dblValue;
    }
    const int intGiven =
        (p.dblVa ? 1 : 0) + (p.dblVg ? 1 : 0) + (p.dblIa ? 1 : 0) + (p.dblVf ? 1 : 0);
    if (intGiven > 2) {
        strError = QStringLiteral("--point %1: two of Va, Vg and Ia fix the point, not %2")
                       .arg(strValue)
                       .arg(intGiven);
        return std::nullopt;
    }
    // Beyond what the instrument sets or reads no curve can hold the point; the value is named
    // as typed, never written out in full.
    struct Bound {
        const char* strName;
        const std::optional<double>& dblValue;
        double dblLow, dblHigh;
        const char* strUnit;
    };
    const auto range = [](MeasCol c) { return SetPointRangeOf(c); };
    const Bound bounds[] = {
        {"Va", p.dblVa, range(ColVa).dblLow, range(ColVa).dblHigh, "V"},
        {"Vg", p.dblVg, range(ColVg).dblLow, range(ColVg).dblHigh, "V"},
        {"Vf", p.dblVf, range(ColVf).dblLow, range(ColVf).dblHigh, "V"},
        {"Vs", p.dblVs, 0, range(ColVs).dblHigh, "V"}, // a triode's screen is held at 0
        {"Ia", p.dblIa, 0, IaFullScaleMa(), "mA"},
    };
    for (const Bound& b : bounds) {
        if (b.dblValue && (*b.dblValue < b.dblLow || *b.dblValue > b.dblHigh)) {
            strError = QStringLiteral("--point %1: %2 lies beyond the instrument's %3 to %4 %5")
                           .arg(strValue, QLatin1String(b.strName))
                           .arg(QString::number(b.dblLow, 'g', 4),
                                QString::number(b.dblHigh, 'g', 4), QLatin1String(b.strUnit));
            return std::nullopt;
        }
    }
    return p;
}

std::optional<double> ParseVgTolerance(const QString& strValue, QString& strError)
{
    const std::optional<double> dblMv = ScriptNumber(strValue);
    if (!dblMv || !(*dblMv > 0) || *dblMv > 100000) {
        strError = QStringLiteral("--vg-tolerance %1: millivolts above 0 are expected, for "
                                  "example --vg-tolerance 100")
                       .arg(strValue);
        return std::nullopt;
    }
    return *dblMv / 1000;
}

std::optional<CurveRange> ParseRange(const QString& strValue, QString& strError)
{
    CurveRange r;
    bool blnVa = false, blnIa = false;
    const auto refuse = [&](const QString& strWhy) {
        strError = QStringLiteral("--range %1: %2 (for example --range Va=50..300,Ia=0..60)")
                       .arg(strValue, strWhy);
        return std::nullopt;
    };
    for (const QString& strPart : strValue.split(QLatin1Char(','))) {
        const qsizetype intEq = strPart.indexOf(QLatin1Char('='));
        const QString strKey = strPart.left(intEq).trimmed();
        const QStringList strEnds = strPart.mid(intEq + 1).split(QStringLiteral(".."));
        const bool blnKeyVa = strKey == QLatin1String("Va");
        if (intEq < 0 || (!blnKeyVa && strKey != QLatin1String("Ia")))
            return refuse(QStringLiteral("\"%1\" is not Va or Ia").arg(strKey));
        if ((blnKeyVa && blnVa) || (!blnKeyVa && blnIa))
            return refuse(QStringLiteral("%1 is given twice").arg(strKey));
        const std::optional<double> dblLow =
            strEnds.size() == 2 ? ScriptNumber(strEnds[0]) : std::nullopt;
        const std::optional<double> dblHigh =
            strEnds.size() == 2 ? ScriptNumber(strEnds[1]) : std::nullopt;
        if (!dblLow || !dblHigh || !(*dblLow >= 0) || !(*dblHigh > *dblLow))
            return refuse(
                QStringLiteral("%1 needs LOW..HIGH, from 0 up, low below high").arg(strKey));
        const double dblTop = blnKeyVa ? SetPointRangeOf(ColVa).dblHigh : IaFullScaleMa();
        if (*dblHigh > dblTop)
            return refuse(QStringLiteral("%1 reaches beyond the instrument's %2 %3")
                              .arg(strKey, QString::number(dblTop, 'g', 4),
                                   blnKeyVa ? QStringLiteral("V") : QStringLiteral("mA")));
        (blnKeyVa ? r.dblVaLow : r.dblILow) = *dblLow;
        (blnKeyVa ? r.dblVaHigh : r.dblIHigh) = *dblHigh;
        (blnKeyVa ? blnVa : blnIa) = true;
    }
    if (!blnVa || !blnIa)
        return refuse(QStringLiteral("both Va and Ia are needed"));
    return r;
}

std::optional<double> ParseTolerance(const QString& strValue, QString& strError)
{
    const std::optional<double> dblTolerance = ScriptNumber(strValue);
    if (!dblTolerance || *dblTolerance <= 0) {
        strError = QStringLiteral("--tolerance %1: a percentage above 0 is expected, for example "
                                  "--tolerance 5")
                       .arg(strValue);
        return std::nullopt;
    }
    return dblTolerance;
}

std::optional<GroupSize> ParseGroupSize(const char* strName, const QString& strValue,
                                        QString& strError)
{
    if (strValue == QLatin1String("pairs"))
        return GroupSize::Pairs;
    if (strValue == QLatin1String("quads"))
        return GroupSize::Quads;
    strError =
        QStringLiteral("%1 %2: pairs or quads is expected").arg(QLatin1String(strName), strValue);
    return std::nullopt;
}

std::optional<GroupMetric> ParseMetric(const QString& strValue, QString& strError)
{
    if (strValue == QLatin1String("point"))
        return GroupMetric::Point;
    if (strValue == QLatin1String("curve"))
        return GroupMetric::Curve;
    strError = QStringLiteral("--metric %1: point or curve is expected").arg(strValue);
    return std::nullopt;
}

std::optional<LabelSheet> ParseLabelSheet(const QString& strValue, QString& strError)
{
    const std::optional<LabelSheet> sheet = LabelSheetNamed(strValue);
    if (!sheet)
        strError = QStringLiteral("--label-sheet %1: a4 (3 x 8 labels of 70 x 37 mm) or roll62 "
                                  "(62 mm roll, 29 mm a label) is expected")
                       .arg(strValue);
    return sheet;
}
