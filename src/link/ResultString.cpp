#include "ResultString.h"

#include "Decimals.h"
#include "NumberText.h"
#include "SenseRange.h"

#include <cstdint>

namespace
{

constexpr int FieldCount = 8;
constexpr int FieldChars = 4;

// A current-sense reading at either end of the converter's range stands for that reading or
// anything beyond it. Only a field received whole counts: a cut result reads 0 for what is
// missing, and that is a communication fault, not an overload.
bool AtConverterLimit(const QString& strField, double r)
{
    return strField.size() == FieldChars && (r <= 0 || r >= SenseCodeMax);
}

// The instrument's result: two status digits and eight fields, every character a
// hexadecimal digit.
constexpr int ResultChars = 34;

int HexDigit(QChar qc);

// A whole result holding what the instrument never sends: a character that is not a
// hexadecimal digit (a blank, NUL, a byte of 0x80 or above), or a status other than 00 and
// the overload flag 01 that comes with a current reading at the converter's limit. A cut
// result is a communication fault of its own, reported by the link.
bool Garbled(const QString& strResult, bool blnCurrentAtLimit)
{
    if (strResult.size() != ResultChars)
        return false;
    for (const QChar qc : strResult)
        if (HexDigit(qc) < 0)
            return true;
    const QString strStatus = strResult.left(2);
    if (strStatus == QLatin1String("00"))
        return false;
    return !(strStatus == QLatin1String("01") && blnCurrentAtLimit);
}

int HexDigit(QChar qc)
{
    const char16_t u = qc.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Sense voltage of fields 1-4: 1024 steps per 5 V behind the 1500 : 3920 divider.
double SenseVolts(double r)
{
    return r * (5.0 / 1024.0) * (5420.0 / 3920.0);
}

// Anode and screen voltages of fields 5 and 6: the inverse of their set-point code factor.
double ElectrodeVolts(double r)
{
    return r * (5.0 / 1024.0) * (559810.0 / 6810.0);
}

// Fields 7 and 8: readings referred to +5 V through the divider dblTop : 2200.
double ReferredVolts(double r, double dblTop)
{
    const double dblFraction = r / 1024.0 - 1.0;
    return (dblTop / 2200.0) * 5.0 * dblFraction + 5.0;
}

// Sense resistances of the current ranges, ohms.
double AnodeSense(bool blnIaHigh)
{
    return AnodeSenseOhms[blnIaHigh ? 1 : 0];
}

double ScreenSense(bool blnIsHigh)
{
    return ScreenSenseOhms[blnIsHigh ? 1 : 0];
}

} // namespace

double IaStepMa(bool blnIaHigh)
{
    return SenseVolts(1) / AnodeSense(blnIaHigh) * 1000.0;
}

double IsStepMa(bool blnIsHigh)
{
    return SenseVolts(1) / ScreenSense(blnIsHigh) * 1000.0;
}

double IaFullScaleMa()
{
    return SenseVolts(SenseCodeMax) / AnodeSense(true) * 1000.0;
}

double ReadHexField(const QString& strField)
{
    uint32_t intValue = 0;
    int intDigits = 0;
    for (const QChar qc : strField) {
        const char16_t u = qc.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n')
            continue;
        const int d = HexDigit(qc);
        if (d < 0)
            break;
        intValue = (intValue << 4) | static_cast<uint32_t>(d); // keeps the last eight digits
        ++intDigits;
    }
    // Up to four digits form a 16-bit two's-complement number ("FFFF" is -1); longer runs,
    // which a four-character field never holds, a 32-bit one.
    if (intDigits <= 4)
        return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(intValue)));
    return static_cast<double>(static_cast<int32_t>(intValue));
}

void DeComposeString(const MeasOptions& meas, TableState& tables, MainView& view, int i,
                     const QString& strResultString)
{
    view.SetText(Ctl::lblStat, strResultString.left(2));

    double V[FieldCount + 1] = {};
    bool blnAtLimit[FieldCount + 1] = {};
    double r1 = 0, r3 = 0; // the first anode and screen sense readings
    for (int k = 1; k <= FieldCount; ++k) {
        // mid() gives the empty text for a field wholly beyond the end, the rest when cut short.
        const QString strField = strResultString.mid(4 * k - 2, FieldChars);
        const double r = ReadHexField(strField);
        blnAtLimit[k] = AtConverterLimit(strField, r);
        if (k == 1)
            r1 = r;
        else if (k == 3)
            r3 = r;
        view.SetText(LblStr(k), strField);
        view.SetText(LblInt(k), IntText(static_cast<long long>(r)));
        if (k <= 4)
            V[k] = SenseVolts(r);
        else if (k <= 6)
            V[k] = ElectrodeVolts(r);
        else
            V[k] = ReferredVolts(r, k == 7 ? 49200.0 : 24200.0);
        if (k >= 5)
            view.SetText(LblVal(k), NumberText(Decimals(V[k], 1)));
    }

    const bool blnRow = i >= 0 && i < MeasMatrix::Rows;

    const double dblAnodeSense = V[1] - (0.0005 / 0.001) * V[2];
    view.SetText(LblVal(1), NumberText(Decimals(V[1], 3)));
    view.SetText(LblVal(2), NumberText(Decimals(V[2], 3)));
    const bool blnIaHigh = meas.blnIaHigh;
    const double Ra = AnodeSense(blnIaHigh);
    if (blnRow)
        tables.dblMatrix(i, ColIa) = dblAnodeSense / Ra * 1000.0;

    const double dblScreenSense = V[3] - (0.0005 / 0.001) * V[4];
    view.SetText(LblVal(3), NumberText(Decimals(V[3], 3)));
    view.SetText(LblVal(4), NumberText(Decimals(V[4], 3)));
    const bool blnIsHigh = meas.blnIsHigh;
    const double Rs = ScreenSense(blnIsHigh);
    if (blnRow)
        tables.dblMatrix(i, ColIs) = dblScreenSense / Rs * 1000.0;

    // Ia comes from fields 1 and 2, Is from fields 3 and 4: either reading at its limit makes
    // the current a bound only. The table keeps the decoded values as they are.
    if (blnRow) {
        RowSense& sense = tables.rowSense[static_cast<size_t>(i)];
        sense = {};
        sense.blnIaAtLimit = blnAtLimit[1] || blnAtLimit[2];
        sense.blnIaHigh = blnIaHigh;
        sense.blnIsAtLimit = blnAtLimit[3] || blnAtLimit[4];
        sense.blnIsHigh = blnIsHigh;
        sense.blnIaAtTop = blnAtLimit[1] && r1 >= SenseCodeMax;
        sense.blnIsAtTop = blnAtLimit[3] && r3 >= SenseCodeMax;
        sense.blnGarbled = Garbled(strResultString, sense.blnIaAtLimit || sense.blnIsAtLimit);
    }
}
