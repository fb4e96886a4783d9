#include "RunNotes.h"

#include "NumberText.h"

#include <QStringList>
#include <cmath>

namespace
{

// "1 point", "3 points".
QString PointsText(int n)
{
    return n == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(n);
}

// A reading in the note: at most two decimals, no trailing zeros.
QString Reading(double dblValue)
{
    return NumberText(std::round(dblValue * 100) / 100);
}

// Points whose Ia or Is sense reading sat at the converter's limit: how many, on which
// current, and which range box helps. The status byte is not read for this: its bits are the
// instrument's own.
QString OverloadPart(const TableState& tables, int intMeasured)
{
    int intOverloaded = 0;
    int intIaLow = 0, intIaHigh = 0, intIsLow = 0, intIsHigh = 0;
    for (int i = 0; i < MeasMatrix::Rows; ++i) {
        if (tables.dblMatrix.Curve(i) <= 0)
            continue; // pending or beyond the table: nothing was measured there
        const RowSense& sense = tables.rowSense[static_cast<size_t>(i)];
        if (sense.blnGarbled)
            continue; // a communication fault, not a current beyond the range
        intOverloaded += sense.blnIaAtLimit || sense.blnIsAtLimit;
        if (sense.blnIaAtLimit)
            ++(sense.blnIaHigh ? intIaHigh : intIaLow);
        if (sense.blnIsAtLimit)
            ++(sense.blnIsHigh ? intIsHigh : intIsLow);
    }
    if (intOverloaded == 0)
        return {};

    QStringList strLines;
    strLines << QStringLiteral("Overload at %1 of %2 measured %3: a current's reading sat at the "
                               "limit of the converter, where a larger current reads the same.")
                    .arg(intOverloaded)
                    .arg(intMeasured)
                    .arg(intMeasured == 1 ? QStringLiteral("point") : QStringLiteral("points"));
    const auto Advise = [&strLines](const QString& strCurrent, const QString& strBox,
                                    const QString& strWhat, int intLow, int intHigh) {
        if (intLow > 0)
            strLines << QStringLiteral("%1 at %2: tick \"%3\" and measure again.")
                            .arg(strCurrent, PointsText(intLow), strBox);
        if (intHigh > 0)
            strLines << QStringLiteral("%1 at %2: the %3 exceeds even the high range (\"%4\" is "
                                       "ticked).")
                            .arg(strCurrent, PointsText(intHigh), strWhat, strBox);
    };
    Advise(QStringLiteral("Ia"), QStringLiteral("Ia > 20 mA"), QStringLiteral("anode current"),
           intIaLow, intIaHigh);
    Advise(QStringLiteral("Is"), QStringLiteral("Is > 5 mA"), QStringLiteral("screen-grid current"),
           intIsLow, intIsHigh);
    return strLines.join(QLatin1Char('\n'));
}

QString GarbledPart(const TableState& tables, int intMeasured)
{
    int intGarbled = 0;
    for (int i = 0; i < MeasMatrix::Rows; ++i)
        intGarbled += tables.dblMatrix.Curve(i) > 0 && tables.rowSense[size_t(i)].blnGarbled;
    if (intGarbled == 0)
        return {};
    return QStringLiteral("Communication fault at %1 of %2 measured %3: the result held characters "
                          "that are not hexadecimal digits or a status the Orvalo does not send. "
                          "%4 kept as decoded; measure again before relying on %5.")
        .arg(intGarbled)
        .arg(intMeasured)
        .arg(intMeasured == 1 ? QStringLiteral("point") : QStringLiteral("points"),
             intGarbled == 1 ? QStringLiteral("It is") : QStringLiteral("They are"),
             intGarbled == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString CutPart(const ProtectionState& protection, const std::vector<CurveCut>& cuts)
{
    int intSkipped = 0;
    for (const CurveCut& cut : cuts)
        intSkipped += cut.intSkipped;
    if (intSkipped == 0)
        return {};
    QStringList strLines;
    strLines << QStringLiteral("%1 not measured, to protect the tube: the rest of a curve is left "
                               "out once a point goes beyond a limit.")
                    .arg(PointsText(intSkipped));
    for (const CurveCut& cut : cuts) {
        if (cut.intSkipped == 0)
            continue;
        // The reading, its limit and how the line names them: %1 "at least " or nothing,
        // %2 the reading, %3 Va, %4 "above" or "perhaps above", %5 the limit.
        double dblValue = cut.dblIa, dblLimit = protection.dblIaMax;
        QString strFormat = QStringLiteral("Ia %1%2 mA at Va %3 V, %4 Ia max %5 mA");
        if (cut.hit == LimitHit::PaMax) {
            dblValue = cut.dblWatts;
            dblLimit = protection.dblPaMax;
            strFormat = QStringLiteral("%1%2 W at Va %3 V, %4 Pa max %5 W");
        } else if (cut.hit == LimitHit::Pg2Max) {
            dblValue = cut.dblScreenWatts;
            dblLimit = protection.dblPg2Max;
            strFormat = QStringLiteral("%1%2 W in the screen at Va %3 V, %4 Pg2 max %5 W");
        }
        // A reading at the converter's top below the limit: the limit may have been passed.
        const bool blnUnsure = cut.blnAtTop && !(dblValue > dblLimit);
        const QString strWhy =
            strFormat.arg(blnUnsure ? QStringLiteral("at least ") : QString(), Reading(dblValue),
                          Reading(cut.dblVa),
                          blnUnsure ? QStringLiteral("perhaps above") : QStringLiteral("above"),
                          Reading(dblLimit));
        const QString strClipped =
            blnUnsure ? QStringLiteral(" (the reading sat at the top of its range)") : QString();
        strLines << QStringLiteral("Curve %1: %2 after %3%4.")
                        .arg(QString::number(cut.intCurve), PointsText(cut.intSkipped), strWhy,
                             strClipped);
    }
    return strLines.join(QLatin1Char('\n'));
}

} // namespace

QString RunEndNote(const TableState& tables, const ProtectionState& protection,
                   const std::vector<CurveCut>& cuts)
{
    int intMeasured = 0;
    for (int i = 0; i < MeasMatrix::Rows; ++i)
        intMeasured += tables.dblMatrix.Curve(i) > 0;
    QStringList strParts;
    for (const QString& strPart : {OverloadPart(tables, intMeasured),
                                   GarbledPart(tables, intMeasured), CutPart(protection, cuts)})
        if (!strPart.isEmpty())
            strParts << strPart;
    return strParts.join(QStringLiteral("\n\n"));
}
