#include "OptionValue.h"

#include <QLocale>
#include <cmath>

bool IsOption(const QString& strArg, const QString& strName)
{
    return strArg == strName || strArg.startsWith(strName + QLatin1Char('='));
}

bool TakeValue(const QStringList& strArgs, qsizetype& i, const QString& strName, QString& strValue,
               QString& strError)
{
    const QString& strArg = strArgs[i];
    if (strArg.size() > strName.size()) {
        strValue = strArg.mid(strName.size() + 1);
        return true;
    }
    if (i + 1 >= strArgs.size()) {
        strError = QStringLiteral("%1 needs a value").arg(strName);
        return false;
    }
    strValue = strArgs[++i];
    return true;
}

std::optional<double> ScriptNumber(const QString& strText)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool blnOk = false;
    const double dblValue = c.toDouble(strText.trimmed(), &blnOk);
    if (!blnOk || !std::isfinite(dblValue))
        return std::nullopt;
    return dblValue;
}
