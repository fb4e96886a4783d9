#include "AppInfo.h"
#include "AppSettings.h"
#include "CommandLine.h"
#include "DisplayWatch.h"
#include "Form1.h"
#include "OrvaloVersion.h"
#include "QtSerialPort.h"
#include "SignalWatch.h"
#include "SimulatorLaunch.h"
#include "StartError.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The command line is read before the window system is reached, so --help and a bad
    // argument need no display.
    QStringList strArgs;
    for (int i = 1; i < argc; ++i)
        strArgs << QString::fromLocal8Bit(argv[i]);
    const QString strProgram = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const CommandLineResult cmd = ParseCommandLine(strArgs);
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (!cmd.strError.isEmpty()) {
        err << strProgram << ": " << cmd.strError << Qt::endl;
        return 2;
    }
    if (cmd.options.blnHelp) {
        out << UsageText(strProgram, SimulatorTubes());
        return 0;
    }
    if (cmd.options.blnVersion) {
        out << "Orvalo " << OrvaloVersion << Qt::endl
            << "Licence: " << LicenceText() << Qt::endl
            << "There is NO WARRANTY, to the extent permitted by law." << Qt::endl;
        return 0;
    }

    if (cmd.options.blnSimulate && !cmd.options.strTube.isEmpty() &&
        !SimulatorTubes().contains(cmd.options.strTube, Qt::CaseInsensitive)) {
        err << strProgram << ": --simulate=" << cmd.options.strTube
            << ": unknown tube; the simulator knows " << SimulatorTubes().join(QStringLiteral(", "))
            << Qt::endl;
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvalo"));
    QApplication::setApplicationName(QStringLiteral("Orvalo"));
    QApplication::setApplicationVersion(QString::fromLatin1(OrvaloVersion));
    // The windows belong to the desktop entry of that id (task bars, Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvalo.Orvalo"));

    // The kept port mapping; --port and --simulate override it for this start only.
    AppSettings settings;
    ComDevices strDevices = StartDevices(settings, cmd.options);
    if (cmd.options.blnSimulate) {
        QString strDevice, strError;
        if (!LaunchSimulator(cmd.options.strTube, &app, strDevice, strError)) {
            // The menu entry's "Simulated instrument" ends here when the simulator is missing
            // or cannot start: without a terminal the reason is shown in a box as well.
            ReportStartError(strProgram,
                             QStringLiteral("--simulate: the simulated instrument could not be "
                                            "started: %1")
                                 .arg(strError));
            return 2;
        }
        strDevices[0] = strDevice;
    }

    Form1 form(std::make_unique<QtSerialPort>(), strDevices);
    form.UseSettings(&settings);
    form.State().protection = StartProtection(settings, cmd.options);
    form.UseLibraryOption(cmd.options.strLibrary);
    form.Form_Load();
    // SIGTERM (logout, a process manager), SIGINT and SIGHUP end the program as closing the
    // window does, from the event loop.
    const SignalWatch watch([&form](int) { form.EndOnSignal(); });
    // Losing the display ends the program at once, without a close: switch off on that way too.
    const DisplayWatch display([&form] { form.EndOnDisplayLost(); });
    form.ShowWindow();
    if (!cmd.options.strDataFile.isEmpty())
        form.OpenDataFile(cmd.options.strDataFile);
    return app.exec();
}
