/*
 * Turns the text of two command-line options into values for the SPICE export. ParseCaps splits
 * its list at commas, finds the field each key names and hands the text after "=" to Farads, whose
 * NaN marks a value it did not accept. ParsePins matches one of two exact words. Both quote the
 * option as given in their error line.
 */
#include "AnalyseSpiceOptions.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace
{

// "1.6p", "1.6pF", "1.6e-12": farads, or NaN.
double Farads(QString strText)
{
    strText = strText.trimmed();
    // The unit has to go before the scale letter is looked for: "1.6pF" becomes "1.6p", then "1.6"
    // with a scale of 1e-12. A lone "F" leaves an empty text, which the conversion below refuses.
    if (strText.endsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        strText.chop(1);
    double dblScale = 1;
    if (!strText.isEmpty()) {
        const QChar c = strText.back().toLower();
        const double dblLetter = c == QLatin1Char('p')   ? 1e-12
                                 : c == QLatin1Char('n') ? 1e-9
                                 : c == QLatin1Char('u') ? 1e-6
                                                         : 0;
        if (dblLetter > 0) {
            dblScale = dblLetter;
            strText.chop(1);
        }
    }
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool blnOk = false;
    const double dbl = c.toDouble(strText, &blnOk) * dblScale;
    return blnOk && std::isfinite(dbl) && dbl >= 0 ? dbl : std::nan("");
}

} // namespace

bool ParseCaps(const QString& strValue, SpiceCaps& caps, QString& strError)
{
    // Capacitances not named keep the defaults of SpiceCaps, and a key given twice keeps its last
    // value. After a failure caps may already hold the entries before the bad one.
    caps = {};
    for (const QString& strPart : strValue.split(QLatin1Char(','))) {
        const qsizetype intEq = strPart.indexOf(QLatin1Char('='));
        const QString strKey = strPart.left(intEq).trimmed();
        double* slot =
            strKey.compare(QLatin1String("Cgk"), Qt::CaseInsensitive) == 0   ? &caps.dblCgk
            : strKey.compare(QLatin1String("Cga"), Qt::CaseInsensitive) == 0 ? &caps.dblCga
            : strKey.compare(QLatin1String("Cak"), Qt::CaseInsensitive) == 0 ? &caps.dblCak
            : strKey.compare(QLatin1String("Cg2"), Qt::CaseInsensitive) == 0 ? &caps.dblCg2
                                                                             : nullptr;
        if (!slot) {
            strError = QStringLiteral("--caps %1: \"%2\" is not one of Cgk, Cga, Cak and Cg2 "
                                      "(for example --caps Cgk=1.6p,Cga=1.7p,Cak=0.46p)")
                           .arg(strValue, strKey);
            return false;
        }
        // Without "=" intEq is -1 and left() has returned the whole part as the key, so "Cgk"
        // alone gets this message about its missing value.
        const double dbl = intEq < 0 ? std::nan("") : Farads(strPart.mid(intEq + 1));
        if (!std::isfinite(dbl)) {
            strError = QStringLiteral("--caps %1: %2 needs a capacitance of 0 or more after "
                                      "\"=\" (farads, or with p, n or u)")
                           .arg(strValue, strKey);
            return false;
        }
        *slot = dbl;
    }
    return true;
}

bool ParsePins(const QString& strValue, SpicePins& pins, QString& strError)
{
    if (strValue == QLatin1String("koren"))
        pins = SpicePins::Koren;
    else if (strValue == QLatin1String("standard"))
        pins = SpicePins::Standard;
    else {
        strError = QStringLiteral("--pins %1: koren or standard is expected").arg(strValue);
        return false;
    }
    return true;
}
