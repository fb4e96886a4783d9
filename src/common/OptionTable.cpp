/*
 * Walks a command line once against a table of rows; the handler of the matching row stores the
 * value or returns an error line, which ends the walk. What earlier arguments stored is not undone
 * then. The handlers made here write through references, so the caller's variables must outlive
 * the table.
 */
#include "OptionTable.h"

#include "OptionValue.h"

#include <algorithm>
#include <iterator>

QString ParseOptions(const QStringList& strArgs, const std::vector<OptionRow>& rows,
                     const OptionRules& rules, const OptionHandler& takePlain)
{
    bool blnOptionsEnd = false;
    QStringList strSeen; // the "--name"s given so far
    for (qsizetype i = 0; i < strArgs.size(); ++i) {
        const QString& strArg = strArgs[i];
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const OptionRow& r) {
            return r.blnValue ? IsOption(strArg, QLatin1String(r.name))
                              : strArg == QLatin1String(r.name);
        });
        const bool blnLong = strArg.startsWith(QLatin1String("--"));
        // A lone "-" is plain, and after "--" so is everything, even a second "--" or a name in
        // the table.
        const bool blnOption = !blnOptionsEnd && strArg != QLatin1String("-") &&
                               (blnLong || row != rows.end() ||
                                (rules.blnDashIsOption && strArg.startsWith(QLatin1Char('-'))));
        QString strError;
        if (!blnOption) {
            strError = takePlain(strArg);
        } else if (strArg == QLatin1String("--")) {
            blnOptionsEnd = true;
        } else {
            // Cut at "=", so that --point=1 and --point 2 count as one name. Short forms are not
            // counted: -h may repeat even under blnOnce.
            const QString strName = strArg.section(QLatin1Char('='), 0, 0);
            if (rules.blnOnce && blnLong) {
                if (strSeen.contains(strName))
                    return QStringLiteral("%1 is given twice; give it once").arg(strName);
                strSeen << strName;
            }
            // TakeValue may move i on to the value, which the loop then skips; when it fails, its
            // error stands and the handler is not called.
            QString strValue;
            if (row == rows.end())
                strError = rules.strUnknown.arg(strArg);
            else if (!row->blnValue ||
                     TakeValue(strArgs, i, QLatin1String(row->name), strValue, strError))
                strError = row->take(strValue);
        }
        if (!strError.isEmpty())
            return strError;
    }
    return {};
}

std::vector<OptionRow> HeadAndRows(bool& blnHelp, bool& blnVersion, bool& blnJson,
                                   std::vector<OptionRow> rows)
{
    std::vector<OptionRow> table = {
        {"--help", false, SetFlag(blnHelp)},
        {"-h", false, SetFlag(blnHelp)},
        {"--version", false, SetFlag(blnVersion)},
        {"--json", false, SetFlag(blnJson)},
    };
    // The search takes the first match, so a program's row named like a head row is never reached.
    table.insert(table.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    return table;
}

OptionHandler SetFlag(bool& blnFlag)
{
    return [&blnFlag](const QString&) {
        blnFlag = true;
        return QString();
    };
}

OptionHandler TakeOutput(const char* name, QString& strOut)
{
    return [name, &strOut](const QString& strValue) {
        strOut = strValue;
        return strValue.isEmpty()
                   ? QStringLiteral("%1 needs the name of the file to write").arg(name)
                   : QString();
    };
}
