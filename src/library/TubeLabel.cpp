/*
 * Counts up the digits at a label's end as text and puts the untouched front back before them.
 */
#include "TubeLabel.h"

QString NextLabel(const QString& strLabel)
{
    qsizetype intStart = strLabel.size();
    while (intStart > 0 && strLabel[intStart - 1] >= QLatin1Char('0') &&
           strLabel[intStart - 1] <= QLatin1Char('9'))
        --intStart;
    if (intStart == strLabel.size())
        return strLabel;
    // Counted digit by digit, so that a number of any length carries.
    QString strDigits = strLabel.mid(intStart);
    qsizetype i = strDigits.size() - 1;
    while (i >= 0 && strDigits[i] == QLatin1Char('9'))
        strDigits[i--] = QLatin1Char('0');
    // With "B199" the nines become "00" and the 1 becomes 2; with "B99" no digit is left, so a 1
    // goes in front.
    if (i >= 0)
        strDigits[i] = QChar(strDigits[i].unicode() + 1);
    else
        strDigits.prepend(QLatin1Char('1'));
    return strLabel.left(intStart) + strDigits;
}
