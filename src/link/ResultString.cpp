#include "ResultString.h"

#include <cstdint>

namespace
{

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

} // namespace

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

ResultReading DecodeResult(const QString& strResultString, bool blnIaHigh, bool blnIsHigh)
{
    ResultReading r;
    r.strStatus = strResultString.left(2);
    bool blnAtLimit[ResultReading::Fields] = {};
    for (int k = 0; k < ResultReading::Fields; ++k) {
        // mid() gives the empty text for a field wholly beyond the end, the rest when cut short.
        const QString strField = strResultString.mid(4 * k + 2, FieldChars);
        const double dblCode = ReadHexField(strField);
        r.strFields[k] = strField;
        r.dblCodes[k] = dblCode;
        blnAtLimit[k] = AtConverterLimit(strField, dblCode);
        if (k < 4)
            r.dblVolts[k] = SenseVolts(dblCode);
        else if (k < 6)
            r.dblVolts[k] = ElectrodeVolts(dblCode);
        else
            r.dblVolts[k] = ReferredVolts(dblCode, k == 6 ? 49200.0 : 24200.0);
    }
    const double dblAnodeSense = r.dblVolts[0] - (0.0005 / 0.001) * r.dblVolts[1];
    r.dblIa = AnodeCurrentMa(dblAnodeSense, blnIaHigh);
    const double dblScreenSense = r.dblVolts[2] - (0.0005 / 0.001) * r.dblVolts[3];
    r.dblIs = ScreenCurrentMa(dblScreenSense, blnIsHigh);

    // Ia comes from fields 1 and 2, Is from fields 3 and 4: either reading at its limit makes
    // the current a bound only.
    RowSense& sense = r.sense;
    sense.blnIaAtLimit = blnAtLimit[0] || blnAtLimit[1];
    sense.blnIaHigh = blnIaHigh;
    sense.blnIsAtLimit = blnAtLimit[2] || blnAtLimit[3];
    sense.blnIsHigh = blnIsHigh;
    sense.blnIaAtTop = blnAtLimit[0] && r.dblCodes[0] >= SenseCodeMax;
    sense.blnIsAtTop = blnAtLimit[2] && r.dblCodes[2] >= SenseCodeMax;
    sense.blnGarbled = Garbled(strResultString, sense.blnIaAtLimit || sense.blnIsAtLimit);
    return r;
}
