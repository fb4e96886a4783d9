// orvalo-library: the tube library from scripts: add data files with their tube type, label
// and note, list what is kept, export a file back, remove a tube. An error prints one line on
// standard error and nothing on standard output.

#include "LibraryCommand.h"
#include "LibraryOptions.h"
#include "OrvaloVersion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    QStringList strArgs;
    for (int i = 1; i < argc; ++i)
        strArgs << QString::fromLocal8Bit(argv[i]);
    // report paints its PDF, which needs a GUI application; it shows nothing, so it needs no
    // display either.
    const LibraryArguments parsed = ParseLibraryArguments(strArgs);
    const bool blnPaints = parsed.strError.isEmpty() && !parsed.options.blnHelp &&
                           parsed.options.verb == LibraryVerb::Report;
    if (blnPaints && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (blnPaints)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QString strProgram = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QTextStream err(stderr);
    QTextStream out(stdout);

    const LibraryArguments& args = parsed;
    if (!args.strError.isEmpty()) {
        err << strProgram << ": " << args.strError << Qt::endl;
        return 2;
    }
    if (args.options.blnHelp) {
        out << LibraryUsage(strProgram);
        return 0;
    }
    if (args.options.blnVersion) {
        out << strProgram << " " << OrvaloVersion << Qt::endl;
        return 0;
    }
    QByteArray text;
    QString strError;
    if (!RunLibraryCommand(args.options, CommandLibraryLocation(args.options),
                           QString::fromLatin1(OrvaloVersion), text, strError)) {
        err << strProgram << ": " << strError << Qt::endl;
        return 2;
    }
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
