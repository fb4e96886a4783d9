// orvalo-analyse: the curve families of data files, their small-signal parameters and their
// match, for scripts and batches of tubes. Nothing is written to standard output unless every
// file was read and analysed.

#include "AnalyseCsv.h"
#include "AnalyseFit.h"
#include "AnalyseLot.h"
#include "AnalyseOptions.h"
#include "AnalyseReport.h"
#include "OrvaloVersion.h"

#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QStringList strArgs;
    for (int i = 1; i < argc; ++i)
        strArgs << QString::fromLocal8Bit(argv[i]);
    const QString strProgram = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QTextStream err(stderr);
    QTextStream out(stdout);

    const AnalyseArguments args = ParseAnalyseArguments(strArgs);
    if (!args.strError.isEmpty()) {
        err << strProgram << ": " << args.strError << Qt::endl;
        return 2;
    }
    if (args.options.blnHelp) {
        out << AnalyseUsage(strProgram);
        return 0;
    }
    if (args.options.blnVersion) {
        out << strProgram << " " << OrvaloVersion << Qt::endl;
        return 0;
    }

    std::vector<FileAnalysis> results;
    QString strError;
    if (!args.options.strSpice.isEmpty() &&
        !SpiceTargetIsFree(args.options.strSpice, args.options.strFiles, strError)) {
        err << strProgram << ": " << strError << Qt::endl;
        return 2;
    }
    if (!OutputsAreFree(args.options, strError)) {
        err << strProgram << ": " << strError << Qt::endl;
        return 2;
    }
    if (!AnalyseFiles(args.options, results, strError)) {
        err << strProgram << ": " << strError << Qt::endl;
        return 2;
    }
    if (WantsLotReport(args.options)) {
        QByteArray bytes;
        if (!LotReport(args.options, results, bytes, strError)) {
            err << strProgram << ": " << strError << Qt::endl;
            return 2;
        }
        out << QString::fromUtf8(bytes);
        out.flush();
        return 0;
    }
    if (!args.options.strSpice.isEmpty() &&
        !WriteSpiceModel(args.options.strSpice, args.options.spice, results.front().fit,
                         results.front().strFile, strError)) {
        err << strProgram << ": " << strError << Qt::endl;
        return 2;
    }
    if (args.options.blnCsv)
        out << QString::fromUtf8(FamilyCsv(results.front().family));
    else if (args.options.blnJson)
        out << QString::fromUtf8(JsonReport(results));
    else
        out << TextReport(results);
    out.flush();
    return 0;
}
