// orvalo-analyse: the curve families of data files, their small-signal parameters and their
// match, for scripts and batches of tubes. Nothing is written to standard output unless every
// file was read and analysed.

#include "AnalyseCsv.h"
#include "AnalyseFit.h"
#include "AnalyseLot.h"
#include "AnalyseOptions.h"
#include "AnalysePdf.h"
#include "AnalysePrint.h"
#include "AnalyseReport.h"
#include "OrvaloVersion.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

// Leads one run from the command line to its outputs, and returns 0, or 2 with one line on
// standard error when a step fails. The arguments are parsed first, then the output targets are
// checked, the files analysed and the lot report built. PDF, certificates and labels follow
// because they take the lot's results, and standard output is written last.
int main(int argc, char* argv[])
{
    // Taken from argv directly: a Qt application, the usual source of the arguments, is created
    // further down and only for some outputs.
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
    // Both target checks come before any data file is analysed, so a refused target costs no work.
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
    LotResults lot;
    // Held back until the papers are written, so a PDF that fails leaves standard output empty.
    QByteArray bytesLot;
    if (WantsLotReport(args.options) &&
        !LotReport(args.options, results, bytesLot, strError, &lot)) {
        err << strProgram << ": " << strError << Qt::endl;
        return 2;
    }
    const AnalyseOptions& o = args.options;
    if (!o.strPdf.isEmpty() || !o.strCertificates.isEmpty() || !o.strLabels.isEmpty()) {
        // The report's fonts and painting need a GUI application; it shows nothing, so it
        // needs no display either.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt picks its platform while this object is constructed, so the variable has to be set
        // before. The object lives to the end of the block, through all three writers.
        const auto app = std::make_unique<QGuiApplication>(argc, argv);
        // The first writer that fails keeps the later ones from running.
        if ((!o.strPdf.isEmpty() && !WriteAnalysePdf(o, results, lot, strError)) ||
            (!o.strCertificates.isEmpty() &&
             !WriteAnalyseCertificates(o, results, lot, strError)) ||
            (!o.strLabels.isEmpty() && !WriteAnalyseLabels(o, results, lot, strError))) {
            err << strProgram << ": " << strError << Qt::endl;
            return 2;
        }
    }
    // A lot report ends the run here; the SPICE model and the reports per file belong to runs
    // without one.
    if (WantsLotReport(args.options)) {
        out << QString::fromUtf8(bytesLot);
        out.flush();
        return 0;
    }
    if (!args.options.strSpice.isEmpty() &&
        !WriteSpiceModel(args.options.strSpice, args.options.spice, results.front().fit,
                         results.front().strName, strError)) {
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
