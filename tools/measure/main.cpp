// orvalo-measure: a family of curves, or the bias at one operating point, measured on the
// Orvalo without the window. Progress and errors on standard error, one line each; the result
// on standard output. A bad argument or set-up prints one line and ends with status 2 before
// the instrument is addressed.

#include "MeasureCommand.h"
#include "MeasureOptions.h"
#include "OrvaloVersion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList strArgs = QCoreApplication::arguments();
    strArgs.removeFirst();
    const QString strProgram = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const auto tell = [&strProgram](const QString& strLine) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(strProgram), strLine.toLocal8Bit().constData());
        std::fflush(stderr);
    };

    const MeasureArguments args = ParseMeasureArguments(strArgs);
    if (!args.strError.isEmpty()) {
        tell(args.strError);
        return 2;
    }
    if (args.options.blnHelp) {
        std::fputs(MeasureUsage(strProgram).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (args.options.blnVersion) {
        std::printf("%s %s\n", qPrintable(strProgram), OrvaloVersion);
        return 0;
    }
    const MeasureOutcome outcome =
        RunMeasureCommand(args.options, QString::fromLatin1(OrvaloVersion), tell);
    std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout);
    if (std::fflush(stdout) != 0 && outcome.intExit == 0)
        return 1;
    return outcome.intExit;
}
