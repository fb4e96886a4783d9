#include "LibraryOptions.h"

#include <array>
#include <utility>

namespace
{

constexpr std::array<std::pair<const char*, LibraryVerb>, 4> VerbNames = {{
    {"add", LibraryVerb::Add},
    {"list", LibraryVerb::List},
    {"export", LibraryVerb::Export},
    {"remove", LibraryVerb::Remove},
}};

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

// An id as listed: a whole number from 1.
bool ReadId(const QString& strText, qint64& intId)
{
    if (strText.isEmpty() || !strText.front().isDigit())
        return false;
    bool blnOk = false;
    intId = strText.toLongLong(&blnOk);
    return blnOk && intId >= 1;
}

// What each verb takes.
QString CheckVerb(LibraryOptions& o)
{
    const QStringList& args = o.strOperands;
    switch (o.verb) {
    case LibraryVerb::None:
        return QStringLiteral("no command; one of add, list, export and remove (see --help)");
    case LibraryVerb::Add:
        if (args.isEmpty())
            return QStringLiteral("add needs at least one FILE.ovd");
        if (!o.blnType || o.strType.trimmed().isEmpty())
            return QStringLiteral("add needs --type TYPE (the tube type, e.g. --type EL34)");
        return {};
    case LibraryVerb::List:
        if (o.blnLabel || o.blnNote)
            return QStringLiteral("%1 is for add only").arg(o.blnLabel ? "--label" : "--note");
        if (!args.isEmpty())
            return QStringLiteral("list takes no argument (\"%1\")").arg(args.front());
        return {};
    case LibraryVerb::Export:
    case LibraryVerb::Remove: {
        const bool blnExport = o.verb == LibraryVerb::Export;
        const QString strVerb = blnExport ? QStringLiteral("export") : QStringLiteral("remove");
        if (o.blnType || o.blnLabel || o.blnNote || o.blnJson)
            return QStringLiteral("%1 takes no option but --library").arg(strVerb);
        const qsizetype intWanted = blnExport ? 2 : 1;
        if (args.size() != intWanted)
            return blnExport ? QStringLiteral("export needs ID and OUT.ovd")
                             : QStringLiteral("remove needs one ID");
        if (!ReadId(args.front(), o.intId))
            return QStringLiteral("%1: the id \"%2\" is not a whole number from 1")
                .arg(strVerb, args.front());
        return {};
    }
    }
    return {};
}

} // namespace

LibraryArguments ParseLibraryArguments(const QStringList& strArgs)
{
    LibraryArguments result;
    LibraryOptions& o = result.options;
    bool blnOptionsEnd = false;
    for (qsizetype i = 0; i < strArgs.size(); ++i) {
        const QString& strArg = strArgs[i];
        QString& strError = result.strError;
        if (!blnOptionsEnd && strArg.startsWith(QLatin1String("--"))) {
            if (strArg == QLatin1String("--")) {
                blnOptionsEnd = true;
            } else if (strArg == QLatin1String("--help")) {
                o.blnHelp = true;
            } else if (strArg == QLatin1String("--version")) {
                o.blnVersion = true;
            } else if (strArg == QLatin1String("--json")) {
                o.blnJson = true;
            } else if (IsOption(strArg, QStringLiteral("--library"))) {
                if (!TakeValue(strArgs, i, QStringLiteral("--library"), o.strLibrary, strError))
                    return result;
                if (o.strLibrary.isEmpty()) {
                    strError = QStringLiteral("--library needs a file or a postgresql:// location");
                    return result;
                }
            } else if (IsOption(strArg, QStringLiteral("--type"))) {
                if (!TakeValue(strArgs, i, QStringLiteral("--type"), o.strType, strError))
                    return result;
                o.blnType = true;
            } else if (IsOption(strArg, QStringLiteral("--label"))) {
                if (!TakeValue(strArgs, i, QStringLiteral("--label"), o.strLabel, strError))
                    return result;
                o.blnLabel = true;
            } else if (IsOption(strArg, QStringLiteral("--note"))) {
                if (!TakeValue(strArgs, i, QStringLiteral("--note"), o.strNote, strError))
                    return result;
                o.blnNote = true;
            } else {
                strError = QStringLiteral("unknown option %1 (see --help)").arg(strArg);
                return result;
            }
            continue;
        }
        if (!blnOptionsEnd && strArg == QLatin1String("-h")) {
            o.blnHelp = true;
            continue;
        }
        if (o.verb == LibraryVerb::None) {
            for (const auto& [name, verb] : VerbNames)
                if (strArg == QLatin1String(name))
                    o.verb = verb;
            if (o.verb == LibraryVerb::None) {
                strError = QStringLiteral("unknown command \"%1\"; one of add, list, export and "
                                          "remove")
                               .arg(strArg);
                return result;
            }
            continue;
        }
        o.strOperands << strArg;
    }
    if (!o.blnHelp && !o.blnVersion)
        result.strError = CheckVerb(o);
    return result;
}

QString LibraryUsage(const QString& strProgram)
{
    return QStringLiteral(
               "Usage: %1 [--library LOCATION] add FILE.ovd... --type TYPE [--label TEXT]\n"
               "                      [--note TEXT] [--json]\n"
               "       %1 [--library LOCATION] list [--type TYPE] [--json]\n"
               "       %1 [--library LOCATION] export ID OUT.ovd\n"
               "       %1 [--library LOCATION] remove ID\n\n"
               "Keeps measured tubes in the tube library: each data file with its tube type, "
               "label,\nnote and time measured.\n\n"
               "  add              keep the data files, all or none; each is measured at its "
               "file's\n"
               "                   time; prints each one's id\n"
               "  list             the kept tubes, oldest first\n"
               "  export           write the tube's data file back, byte for byte\n"
               "  remove           take the tube out of the library\n\n"
               "  --library LOC    a file (SQLite) or "
               "postgresql://user[:password]@host[:port]/dbname;\n"
               "                   else ORVALO_LIBRARY, else the window's choice, else\n"
               "                   ~/.local/share/Orvalo/library.sqlite\n"
               "  --type TYPE      the tube type (add: needed; list: only that type, in any "
               "case)\n"
               "  --label TEXT     the serial or number; with several files it is counted up "
               "from\n"
               "                   the first (EL34-07, EL34-08, ...)\n"
               "  --note TEXT      a note kept with each file\n"
               "  --json           print one JSON object instead of text\n"
               "  --help           show this text\n"
               "  --version        show the version\n\n"
               "An error (a bad argument, a file that is not a data file, a library that cannot "
               "be\nopened or is not a tube library, an id not in it) prints one line on "
               "standard error,\nnothing on standard output, and ends with status 2; nothing is "
               "changed then.\n")
        .arg(strProgram);
}
