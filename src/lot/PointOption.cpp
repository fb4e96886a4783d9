#include "PointOption.h"

#include "MeasTypeTable.h"
#include "OptionValue.h"
#include "ResultString.h"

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
                                                                      : nullptr;
        if (!slot) {
            strError = QStringLiteral("--point %1: \"%2\" is not one of Va, Vg, Ia and Vf "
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
