#include "NumberText.h"

#include "FixedDecimals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// Plain digits of a %.15g text that carries an exponent ("1.5e-07" -> "0.00000015").
std::string ExpandExponent(const std::string& strG)
{
    const auto posE = strG.find('e');
    std::string strMant = strG.substr(0, posE);
    const int intExp = std::atoi(strG.c_str() + posE + 1);
    bool blnNeg = false;
    if (!strMant.empty() && strMant[0] == '-') {
        blnNeg = true;
        strMant.erase(0, 1);
    }
    std::string strDigits;
    int intPointPos = 0; // digits before the decimal point in the mantissa
    for (char c : strMant) {
        if (c == '.')
            intPointPos = static_cast<int>(strDigits.size());
        else
            strDigits += c;
    }
    if (strMant.find('.') == std::string::npos)
        intPointPos = static_cast<int>(strDigits.size());
    intPointPos += intExp;
    std::string strOut;
    if (intPointPos <= 0) {
        strOut = "0." + std::string(static_cast<size_t>(-intPointPos), '0') + strDigits;
    } else if (intPointPos >= static_cast<int>(strDigits.size())) {
        strOut = strDigits + std::string(intPointPos - strDigits.size(), '0');
    } else {
        strOut = strDigits.substr(0, intPointPos) + "." + strDigits.substr(intPointPos);
    }
    if (strOut.find('.') != std::string::npos) {
        while (!strOut.empty() && strOut.back() == '0')
            strOut.pop_back();
        if (!strOut.empty() && strOut.back() == '.')
            strOut.pop_back();
    }
    return blnNeg ? "-" + strOut : strOut;
}

} // namespace

QString NumberText(double dblValue, const QLocale& locale)
{
    if (std::isnan(dblValue))
        return QStringLiteral("NaN");
    if (std::isinf(dblValue))
        return dblValue > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (dblValue == 0)
        return QStringLiteral("0"); // also for -0
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", dblValue);
    std::string strText = buf;
    if (strText.find('e') != std::string::npos)
        strText = ExpandExponent(strText);
    QString strOut = QString::fromStdString(strText);
    const QString strPoint = locale.decimalPoint();
    if (strPoint != QLatin1String("."))
        strOut.replace(QLatin1Char('.'), strPoint);
    return strOut;
}

QString IntText(long long intValue)
{
    return QString::number(intValue);
}

QString FixedText(double dblValue, int intDecimals)
{
    return QString::fromStdString(FormatFixed(dblValue, intDecimals));
}

QString FixedOrExponentText(double dblValue, int intDecimals)
{
    if (std::fabs(dblValue) >= 1e6)
        return QString::number(dblValue, 'g', 6);
    return FixedText(dblValue, intDecimals);
}

QString QtFixedText(double dblValue, int intDecimals)
{
    return QString::number(dblValue, 'f', intDecimals);
}

std::optional<double> ReadNumber(const QString& strText, const QLocale& locale)
{
    const QString strTrimmed = strText.trimmed();
    if (strTrimmed.isEmpty())
        return std::nullopt;
    QLocale reader = locale;
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool blnOk = false;
    const double dblValue = reader.toDouble(strTrimmed, &blnOk);
    if (!blnOk || !std::isfinite(dblValue))
        return std::nullopt;
    return dblValue;
}

std::optional<double> ReadNumberOrCLocale(const QString& strText, const QLocale& locale)
{
    bool blnOk = false;
    double dblValue = locale.toDouble(strText.trimmed(), &blnOk);
    if (!blnOk)
        dblValue = QLocale::c().toDouble(strText.trimmed(), &blnOk);
    if (!blnOk || !std::isfinite(dblValue))
        return std::nullopt;
    return dblValue;
}

QString NumberExpectedWarning(const QString& strField, double dblLow, double dblHigh, bool blnWhole,
                              const QLocale& locale)
{
    const QString strText =
        QStringLiteral("%1: a number from %2 to %3 is expected")
            .arg(strField, NumberText(dblLow, locale), NumberText(dblHigh, locale));
    if (blnWhole)
        return strText;
    return strText + DecimalSeparatorNote(locale);
}

QString DecimalSeparatorNote(const QLocale& locale)
{
    return QStringLiteral(" (decimal separator '%1')").arg(locale.decimalPoint());
}
