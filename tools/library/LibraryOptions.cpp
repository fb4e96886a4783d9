#include "LibraryOptions.h"

#include "LibraryLocation.h"
#include "OptionTable.h"
#include "PointOption.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace
{

constexpr std::array<std::pair<const char*, LibraryVerb>, 6> VerbNames = {{
    {"add", LibraryVerb::Add},
    {"list", LibraryVerb::List},
    {"export", LibraryVerb::Export},
    {"remove", LibraryVerb::Remove},
    {"group", LibraryVerb::Group},
    {"report", LibraryVerb::Report},
}};

// An id as listed: a whole number from 1.
bool ReadId(const QString& strText, qint64& intId)
{
    if (strText.isEmpty() || !strText.front().isDigit())
        return false;
    bool blnOk = false;
    intId = strText.toLongLong(&blnOk);
    return blnOk && intId >= 1;
}

// group and report: the tubes, the point, the grouping.
QString CheckLot(const LibraryOptions& o)
{
    const bool blnGroup = o.verb == LibraryVerb::Group;
    const QString strVerb = blnGroup ? QStringLiteral("group") : QStringLiteral("report");
    if (o.blnLabel || o.blnNote)
        return QStringLiteral("%1 is for add only").arg(o.blnLabel ? "--label" : "--note");
    if (!o.strOperands.isEmpty())
        return QStringLiteral("%1 takes no argument (\"%2\")").arg(strVerb, o.strOperands.front());
    if (o.blnType && !o.intIds.empty())
        return QStringLiteral("%1: give --type or --ids, not both").arg(strVerb);
    if (blnGroup && !o.blnType && o.intIds.empty())
        return QStringLiteral("group needs --type TYPE or --ids 1,2,...");
    if (blnGroup && !o.group)
        return QStringLiteral("group needs --by pairs or --by quads");
    if (blnGroup && !o.point)
        return QStringLiteral("group needs --point, for example --point Va=250,Vg=-2");
    if (o.group && !o.point)
        return QStringLiteral("--by reads the tubes at one operating point; give --point too");
    if (o.group && (!o.point->dblVa || (!o.point->dblVg && !o.point->dblIa)))
        return QStringLiteral("--by matches the tubes at one bias: give the point as Va and Vg "
                              "or Va and Ia, for example --point Va=250,Vg=-2 or --point "
                              "Va=250,Ia=40");
    if (o.group && o.blnCathode && AtCurrent(*o.point))
        return QStringLiteral("--cathode reads Ia + Is at a grid voltage; a point given by its "
                              "current is read at Ia: give Va and Vg");
    if (o.blnVgTolerance && (!o.group || !AtCurrent(*o.point)))
        return QStringLiteral("--vg-tolerance is the grid voltage tolerance of --by at a "
                              "current; give --by and --point Va=...,Ia=...");
    if (o.range && o.metric != GroupMetric::Curve)
        return QStringLiteral("--range is the window of --metric curve; give --metric curve too");
    if ((o.blnTolerance || o.blnCathode || o.blnMetric) && !o.group)
        return QStringLiteral("%1 is for the grouping; give --by too")
            .arg(o.blnTolerance ? "--tolerance"
                 : o.blnCathode ? "--cathode"
                                : "--metric");
    if (!blnGroup && o.strPdf.isEmpty() && o.strCertificates.isEmpty() && o.strLabels.isEmpty())
        return QStringLiteral("report needs --pdf OUT.pdf, --certificates OUT.pdf or --labels "
                              "OUT.pdf");
    if (blnGroup && (!o.strPdf.isEmpty() || !o.strCertificates.isEmpty() || !o.strLabels.isEmpty()))
        return QStringLiteral("%1 is for report only")
            .arg(!o.strPdf.isEmpty()            ? "--pdf"
                 : !o.strCertificates.isEmpty() ? "--certificates"
                                                : "--labels");
    if (!o.strCertificates.isEmpty() && !o.group)
        return QStringLiteral("--certificates is a page per matched group: give --by and --point "
                              "too");
    if (!o.strLabels.isEmpty() && !o.point)
        return QStringLiteral("--labels shows each tube's reading at the point: give --point too");
    if (o.blnLabelSheet && o.strLabels.isEmpty())
        return QStringLiteral("--label-sheet is for --labels");
    {
        const QStringList outputs =
            QStringList{o.strPdf, o.strCertificates, o.strLabels}.filter(QRegularExpression("."));
        for (qsizetype i = 0; i < outputs.size(); ++i)
            for (qsizetype j = i + 1; j < outputs.size(); ++j)
                if (QFileInfo(outputs[i]).absoluteFilePath() ==
                    QFileInfo(outputs[j]).absoluteFilePath())
                    return QStringLiteral("%1 is named for two outputs; give each its own file")
                        .arg(outputs[i]);
    }
    if (!blnGroup && o.blnJson)
        return QStringLiteral("report writes a PDF; --json is for the other commands");
    return {};
}

// "1,2,5": ids as listed.
bool ReadIds(const QString& strText, std::vector<qint64>& intIds)
{
    intIds.clear();
    for (const QString& strPart : strText.split(QLatin1Char(','))) {
        qint64 intId = 0;
        if (!ReadId(strPart.trimmed(), intId))
            return false;
        intIds.push_back(intId);
    }
    return !intIds.empty();
}

// What each verb takes.
QString CheckVerb(LibraryOptions& o)
{
    const QStringList& args = o.strOperands;
    if (o.blnAllowDuplicate && o.verb != LibraryVerb::Add && o.verb != LibraryVerb::None)
        return QStringLiteral("--allow-duplicate is for add only");
    switch (o.verb) {
    case LibraryVerb::None:
        return QStringLiteral("no command; one of add, list, export, remove, group and report (see "
                              "--help)");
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
    case LibraryVerb::Group:
    case LibraryVerb::Report:
        return CheckLot(o);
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
    // --type, --label and --note: any text, and whether it was given.
    const auto text = [](QString& strOut, bool& blnGiven) -> OptionHandler {
        return [&strOut, &blnGiven](const QString& strValue) {
            strOut = strValue;
            blnGiven = true;
            return QString();
        };
    };
    const std::vector<OptionRow> rows = {
        {"--library", true, TakeLibraryOption(o.strLibrary)},
        {"--type", true, text(o.strType, o.blnType)},
        {"--label", true, text(o.strLabel, o.blnLabel)},
        {"--note", true, text(o.strNote, o.blnNote)},
        {"--ids", true,
         [&](const QString& strValue) {
             return ReadIds(strValue, o.intIds)
                        ? QString()
                        : QStringLiteral("--ids %1: ids are whole numbers from 1, separated by "
                                         "commas (--ids 3,7,12)")
                              .arg(strValue);
         }},
        {"--by", true,
         TakeParsed(o.group,
                    [](const QString& strValue, QString& strError) {
                        return ParseGroupSize("--by", strValue, strError);
                    })},
        {"--point", true, TakeParsed(o.point, ParsePoint)},
        {"--tolerance", true, TakeParsed(o.dblTolerance, ParseTolerance, &o.blnTolerance)},
        {"--vg-tolerance", true, TakeParsed(o.dblVgTolerance, ParseVgTolerance, &o.blnVgTolerance)},
        {"--range", true, TakeParsed(o.range, ParseRange)},
        {"--allow-duplicate", false, SetFlag(o.blnAllowDuplicate)},
        {"--cathode", false, SetFlag(o.blnCathode)},
        {"--metric", true, TakeParsed(o.metric, ParseMetric, &o.blnMetric)},
        {"--pdf", true, TakeOutput("--pdf", o.strPdf)},
        {"--certificates", true, TakeOutput("--certificates", o.strCertificates)},
        {"--labels", true, TakeOutput("--labels", o.strLabels)},
        {"--label-sheet", true, TakeParsed(o.labelSheet, ParseLabelSheet, &o.blnLabelSheet)},
    };
    // The first plain argument is the verb, the rest its operands.
    const auto takePlain = [&](const QString& strArg) {
        if (o.verb != LibraryVerb::None) {
            o.strOperands << strArg;
            return QString();
        }
        for (const auto& [name, verb] : VerbNames)
            if (strArg == QLatin1String(name))
                o.verb = verb;
        if (o.verb == LibraryVerb::None)
            return QStringLiteral("unknown command \"%1\"; one of add, list, export, remove, "
                                  "group and report")
                .arg(strArg);
        return QString();
    };
    const OptionRules rules{false, false, QStringLiteral("unknown option %1 (see --help)")};
    result.strError = ParseOptions(strArgs, HeadAndRows(o.blnHelp, o.blnVersion, o.blnJson, rows),
                                   rules, takePlain);
    if (!result.strError.isEmpty())
        return result;
    if (!o.blnHelp && !o.blnVersion)
        result.strError = CheckVerb(o);
    return result;
}

QString LibraryUsage(const QString& strProgram)
{
    return QStringLiteral(
               "Usage: %1 [--library LOCATION] add FILE.ovd... --type TYPE [--label TEXT]\n"
               "                      [--note TEXT] [--allow-duplicate] [--json]\n"
               "       %1 [--library LOCATION] list [--type TYPE] [--json]\n"
               "       %1 [--library LOCATION] export ID OUT.ovd\n"
               "       %1 [--library LOCATION] remove ID\n"
               "       %1 [--library LOCATION] group (--type TYPE | --ids 1,2,...) --by "
               "pairs|quads\n"
               "                      --point Va=250,Vg=-2|Va=250,Ia=40[,Vs=250] [--tolerance 5]\n"
               "                      [--vg-tolerance 100] [--cathode]\n"
               "                      [--metric point|curve [--range Va=50..300,Ia=0..60]] "
               "[--json]\n"
               "       %1 [--library LOCATION] report [--pdf OUT.pdf] [--certificates "
               "OUT.pdf]\n"
               "                      [--labels OUT.pdf [--label-sheet a4|roll62]]\n"
               "                      [--type TYPE | --ids 1,2,...]\n"
               "                      [--point P [--by pairs|quads [--tolerance 5] "
               "[--vg-tolerance 100]\n"
               "                      [--cathode]]]\n\n"
               "Keeps measured tubes in the tube library: each data file with its tube type, "
               "label,\nnote and time measured.\n\n"
               "  add              keep the data files, all or none; each is measured at its "
               "file's\n"
               "                   time; prints each one's id\n"
               "  list             the kept tubes, oldest first\n"
               "  export           write the tube's data file back, byte for byte\n"
               "  remove           take the tube out of the library\n"
               "  group            sort the tubes into pairs or quads within --tolerance of "
               "Ia and gm\n"
               "                   at --point: the most groups, then the least spread\n"
               "  report           a printable PDF: a first page of the lot (type, dates, "
               "reference,\n"
               "                   a row a tube by label, with --by the groups), then each "
               "tube's\n"
               "                   plot, set-up and parameters at --point; certificates of the "
               "groups\n"
               "                   and box labels beside or instead\n\n"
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
               "  --allow-duplicate  add: keep a file whose bytes are kept already (else "
               "refused,\n"
               "                   naming the tube that holds them)\n"
               "  --ids 1,2,...    group, report: these tubes (else those of --type, else "
               "all)\n"
               "  --by G           pairs or quads\n"
               "  --point P        the operating point: Va and Vg (V), or Va and Ia (mA) with "
               "Vs where\n"
               "                   held: each tube at the Vg that gives Ia, grouped on gm and "
               "Vg\n"
               "  --tolerance PCT  the largest spread of Ia and gm in a group, % (default 5)\n"
               "  --vg-tolerance MV  at a current, how far apart a group's grid voltages may "
               "lie,\n"
               "                   mV (default 100)\n"
               "  --cathode        group on the cathode current Ia + Is\n"
               "  --metric M       point (the spread, the default) or curve (the whole "
               "curves' RMS\n"
               "                   grid voltage difference) among groups within tolerance\n"
               "  --range R        the curve metric over a window, Va=50..300,Ia=0..60: the "
               "RMS grid\n"
               "                   voltage difference at equal current, a bias shift "
               "included\n"
               "  --pdf OUT.pdf    report: the file to write, whole or not at all\n"
               "  --certificates OUT.pdf\n"
               "                   report: a certificate a matched group (needs --by)\n"
               "  --labels OUT.pdf report: a box label a tube with a QR code (needs --point)\n"
               "  --label-sheet S  a4 (3 x 8 labels of 70 x 37 mm, the default) or roll62\n"
               "  --json           print one JSON object instead of text\n"
               "  --help           show this text\n"
               "  --version        show the version\n\n"
               "An error (a bad argument, a file that is not a data file, a library that cannot "
               "be\nopened or is not a tube library, an id not in it) prints one line on "
               "standard error,\nnothing on standard output, and ends with status 2; nothing is "
               "changed then.\n")
        .arg(strProgram);
}
