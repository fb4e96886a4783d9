/*
 * Carries out one command on the library of kept tubes and hands back what it prints.
 * RunLibraryCommand opens the library and calls the code for the verb, which adds, lists, exports,
 * removes, groups or reports. The output is collected in a local buffer and reaches the caller
 * only when the command succeeded; otherwise there is an error on one line. Adding and listing
 * give tab-separated lines or compact JSON. Grouping and reporting pass the same choice of tubes
 * on.
 */
#include "LibraryCommand.h"

#include "FileIo.h"
#include "KeptLot.h"
#include "KeptPrint.h"
#include "Library.h"
#include "LibraryTarget.h"
#include "TubeLabel.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

// Text for a tab-separated line: tabs and line ends inside a field become blanks.
QString Field(const QString& s)
{
    // Replaced one for one, so a field can neither add a column nor break the line: a tab between
    // "a" and "b" gives "a b", and a CR LF pair gives two blanks.
    QString t = s;
    for (QChar& c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return t;
}

bool Add(Library& library, const LibraryOptions& o, const QString& strProgramVersion,
         QByteArray& out, QString& strError)
{
    // Each file read when its turn comes and dropped once kept: any number of files in
    // constant memory, still all or none.
    QString strLabel = o.strLabel;
    // Read below by the operand's index, so it has to hold one id per operand in the order of the
    // operands.
    std::vector<qint64> ids;
    AddChoice choice;
    choice.blnAllowDuplicate = o.blnAllowDuplicate;
    choice.strDuplicateHint = QStringLiteral("--allow-duplicate keeps them again");
    const bool blnAdded = library.AddEach(
        size_t(o.strOperands.size()),
        [&](size_t n, KeptMeasurement& item, QString& strOrigin, QString& strWhy) {
            const QString& strFile = o.strOperands[qsizetype(n)];
            strOrigin = strFile;
            QString strRead;
            if (!ReadWholeFile(strFile, item.bytes, strRead)) {
                strWhy = QStringLiteral("%1: %2").arg(strFile, strRead);
                return false;
            }
            item.strType = o.strType.trimmed();
            item.strLabel = strLabel;
            // strLabel lives outside the lambda and moves on with each call: the first file gets
            // the label as given, a later one what NextLabel makes of the label before. This
            // counts on the files being asked for once each and in order.
            strLabel = NextLabel(strLabel);
            item.strNote = o.strNote;
            // A file added later was measured when it was written.
            item.measured = QFileInfo(strFile).lastModified().toUTC();
            item.strProgramVersion = strProgramVersion;
            item.strFileName = QFileInfo(strFile).fileName();
            return true;
        },
        ids, strError, choice);
    if (!blnAdded)
        return false;
    if (o.blnJson) {
        QJsonArray added;
        for (qsizetype n = 0; n < o.strOperands.size(); ++n)
            added.append(QJsonObject{{QStringLiteral("id"), ids[size_t(n)]},
                                     {QStringLiteral("file"), o.strOperands[n]}});
        // Compact JSON with a line end makes the whole answer a single line.
        out = QJsonDocument(QJsonObject{{QStringLiteral("added"), added}})
                  .toJson(QJsonDocument::Compact) +
              '\n';
        return true;
    }
    for (qsizetype n = 0; n < o.strOperands.size(); ++n)
        out += QStringLiteral("%1\t%2\n").arg(ids[size_t(n)]).arg(Field(o.strOperands[n])).toUtf8();
    return true;
}

// An empty library still gives an answer: the heading line alone as text, or an empty "tubes" list
// as JSON.
bool List(Library& library, const LibraryOptions& o, QByteArray& out, QString& strError)
{
    std::vector<KeptSummary> tubes;
    ListFilter filter;
    filter.strType = o.strType;
    if (!library.List(filter, tubes, strError))
        return false;
    if (o.blnJson) {
        QJsonArray list;
        for (const KeptSummary& t : tubes)
            list.append(QJsonObject{{QStringLiteral("id"), t.intId},
                                    {QStringLiteral("type"), t.strType},
                                    {QStringLiteral("label"), t.strLabel},
                                    {QStringLiteral("note"), t.strNote},
                                    {QStringLiteral("measured"), t.measured.toString(Qt::ISODate)},
                                    {QStringLiteral("swept"), t.strSwept},
                                    {QStringLiteral("stepped"), t.strStepped},
                                    {QStringLiteral("curves"), t.intCurves},
                                    {QStringLiteral("points"), t.intPoints}});
        out = QJsonDocument(QJsonObject{{QStringLiteral("tubes"), list}})
                  .toJson(QJsonDocument::Compact) +
              '\n';
        return true;
    }
    QString strText =
        QStringLiteral("id\ttype\tlabel\tmeasured\tswept\tstepped\tcurves\tpoints\tnote\n");
    // Each arg call fills the lowest markers left, so the calls have to follow the columns: the id
    // takes %1, the five texts %2 to %6, and curves, points and note %7 to %9.
    for (const KeptSummary& t : tubes)
        strText += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
                       .arg(t.intId)
                       .arg(Field(t.strType), Field(t.strLabel), t.measured.toString(Qt::ISODate),
                            t.strSwept, t.strStepped)
                       .arg(t.intCurves)
                       .arg(t.intPoints)
                       .arg(Field(t.strNote));
    out = strText.toUtf8();
    return true;
}

// The tubes group and report read, and how: --ids or --type, --point, --by, --tolerance,
// --cathode, --metric.
KeptChoice ChoiceOf(const LibraryOptions& o)
{
    // Group and report both go through this copy, so a new option that selects or judges tubes has
    // to be added here to reach them.
    KeptChoice c;
    c.intIds = o.intIds;
    c.strType = o.strType;
    c.blnType = o.blnType;
    c.point = o.point;
    c.group = o.group;
    c.dblTolerance = o.dblTolerance;
    c.blnCathode = o.blnCathode;
    c.metric = o.metric;
    c.dblVgTolerance = o.dblVgTolerance;
    c.range = o.range;
    return c;
}

} // namespace

// Gathers the three sources, the command line, the environment variable and the window program's
// setting, and leaves the choice between them to ChooseLibraryLocation.
QString CommandLibraryLocation(const LibraryOptions& options)
{
    return ChooseLibraryLocation(options.strLibrary, qEnvironmentVariable("ORVALO_LIBRARY"),
                                 ReadLibrarySetting(WindowSettingsFile()));
}

bool RunLibraryCommand(const LibraryOptions& options, const QString& strLocation,
                       const QString& strProgramVersion, QByteArray& out, QString& strError)
{
    // Cleared at once and filled only at the end, so out is empty after any failure, even when a
    // verb had already produced text.
    out.clear();
    std::unique_ptr<Library> library = Library::Open(strLocation, strError);
    if (!library)
        return false;
    QByteArray text;
    bool blnDone = false;
    switch (options.verb) {
    case LibraryVerb::Add:
        blnDone = Add(*library, options, strProgramVersion, text, strError);
        break;
    case LibraryVerb::List:
        blnDone = List(*library, options, text, strError);
        break;
    case LibraryVerb::Export: {
        KeptMeasurement item;
        // The target is the second operand, so the options have to hold two before this verb is
        // run.
        const QString& strOut = options.strOperands[1];
        QString strWhy;
        // The refusal's text is also the flag: empty means the target may be written. It is tested
        // first, so for a refused target nothing is fetched and no file is touched.
        strError = LibraryTargetRefusal(strOut, library->Location());
        blnDone = strError.isEmpty() && library->Fetch(options.intId, item, strError);
        if (blnDone && !WriteFileAtomically(strOut, item.bytes, strWhy)) {
            strError = QStringLiteral("%1: %2").arg(strOut, strWhy);
            blnDone = false;
        }
        break;
    }
    case LibraryVerb::Remove:
        // Produces no text, so a successful removal leaves out empty.
        blnDone = library->Remove(options.intId, strError);
        break;
    case LibraryVerb::Group:
        blnDone = GroupKept(*library, ChoiceOf(options), options.blnJson, text, strError);
        break;
    case LibraryVerb::Report: {
        // Each output whole or not at all, in this order; the first that fails ends it.
        const KeptChoice choice = ChoiceOf(options);
        QByteArray part;
        // Starts as true because each output is optional; with none of the three asked for, the
        // report succeeds with empty text.
        blnDone = true;
        if (!options.strPdf.isEmpty()) {
            blnDone = ReportKept(*library, choice, options.strPdf, part, strError);
            // Appended without looking at blnDone, since text is dropped below after a failure. A
            // file that an earlier step has written stays in place.
            text += part;
        }
        if (blnDone && !options.strCertificates.isEmpty()) {
            blnDone = CertifyKept(*library, choice, options.strCertificates, part, strError);
            text += part;
        }
        if (blnDone && !options.strLabels.isEmpty()) {
            blnDone =
                LabelKept(*library, choice, options.labelSheet, options.strLabels, part, strError);
            text += part;
        }
        break;
    }
    case LibraryVerb::None:
        strError = QStringLiteral("no command");
        break;
    }
    if (!blnDone) {
        // Line ends and runs of blanks become single blanks, which keeps the message on one line
        // whatever the failing call put into it.
        strError = strError.simplified();
        return false;
    }
    out = text;
    return true;
}
