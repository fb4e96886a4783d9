#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The command line of a program read against a table of its options.
//
// Every program's table begins with the same head: --help and -h, --version and --json, each
// setting a flag of the program's options. The program's table holds its own rows; the head is
// put before them where the line is read:
//
//     const std::vector<OptionRow> rows = {
//         {"--out", true, TakeOutput("--out", o.strOut)},
//     };
//     const QString strError = ParseOptions(
//         strArgs, HeadAndRows(o.blnHelp, o.blnVersion, o.blnJson, rows), rules, takePlain);
//
// A program with blnHelp or blnVersion set after the parse prints its usage or its version and
// ends, without the checks between its other options.
//
// To add an option: a row { "--name", takes a value or not, handler } in the program's table.
// The handler gets the value (empty for an option without one), stores it and returns the error
// line, or an empty string when the value is good. Checks between options stay after the
// parse, on what the handlers stored.
//
// An option with a value takes it after "=" (--point=Va=250) or as the next argument; one
// without a value is given bare (--json=1 is unknown). "--" ends the options: every later
// argument is plain. Plain arguments go to the plain handler in their order.

using OptionHandler = std::function<QString(const QString& strValue)>;

struct OptionRow {
    const char* name;   // "--point"; a short form such as "-h" is matched whole
    bool blnValue;      // takes a value
    OptionHandler take; // stores the value; the error line, or empty
};

struct OptionRules {
    bool blnOnce = false;         // each "--name" at most once: "NAME is given twice; give it once"
    bool blnDashIsOption = false; // "-x" not in the table is an unknown option, not plain
    QString strUnknown;           // the error for an unknown option, %1 the argument
};

// The first error line, or empty when every argument was taken. Stops at the first error.
QString ParseOptions(const QStringList& strArgs, const std::vector<OptionRow>& rows,
                     const OptionRules& rules, const OptionHandler& takePlain);

// The head rows (--help, -h, --version, --json) followed by the program's own rows.
std::vector<OptionRow> HeadAndRows(bool& blnHelp, bool& blnVersion, bool& blnJson,
                                   std::vector<OptionRow> rows);

// A handler that reads the value through parse, which returns it (as an optional) or nullopt
// with the error line, into out; *pblnGiven, where given, is set once the option is:
//     {"--tolerance", true, TakeParsed(o.dblTolerance, ParseTolerance)},
template <typename T, typename Parse>
OptionHandler TakeParsed(T& out, Parse parse, bool* pblnGiven = nullptr)
{
    return [&out, parse, pblnGiven](const QString& strValue) {
        if (pblnGiven)
            *pblnGiven = true;
        QString strError;
        if (auto value = parse(strValue, strError))
            out = *value;
        return strError;
    };
}

// A handler that sets blnFlag.
OptionHandler SetFlag(bool& blnFlag);

// A handler that keeps the name of a file to write in strOut; refuses an empty one.
OptionHandler TakeOutput(const char* name, QString& strOut);
