/*
 * Refuses a first label that could not be counted up, with the first reason found.
 */
#include "LotLabel.h"

QString LabelSequenceError(const QString& strFirst)
{
    if (strFirst.trimmed().isEmpty())
        return QStringLiteral("Give the first tube's label, for example A-001");
    if (strFirst != strFirst.trimmed())
        return QStringLiteral("The label begins or ends with a blank");
    // isDigit also accepts other scripts' digits; the 0x7f limit leaves only 0 to 9.
    if (!strFirst.back().isDigit() || strFirst.back().unicode() > 0x7f)
        return QStringLiteral("The label \"%1\" does not end in a number to count up, for "
                              "example %1-001")
            .arg(strFirst);
    return {};
}
