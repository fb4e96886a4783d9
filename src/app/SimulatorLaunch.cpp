#include "SimulatorLaunch.h"

#include "TubeTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace
{

constexpr int LaunchTimeoutMs = 5000;

QString SimulatorProgram()
{
    QString strName = QStringLiteral("orvalo-sim");
#ifdef Q_OS_WIN
    strName += QStringLiteral(".exe");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(strName);
}

// Ends the simulator: its standard input closes (it ends on that), then SIGTERM, then a kill.
void StopSimulator(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->closeWriteChannel();
    process->terminate();
    if (!process->waitForFinished(2000)) {
        process->kill();
        process->waitForFinished(1000);
    }
}

} // namespace

QStringList SimulatorTubes()
{
    QStringList strTubes;
    for (const TubeParams& tube : TubeTable)
        strTubes << QString::fromLatin1(tube.strName);
    return strTubes;
}

bool LaunchSimulator(const QString& strTube, QObject* parent, QString& strDevice, QString& strError)
{
    strDevice.clear();
    strError.clear();
    const QStringList strTubes = SimulatorTubes();
    const QString strName = strTube.isEmpty() ? QString::fromLatin1(DefaultTube) : strTube;
    if (!strTubes.contains(strName, Qt::CaseInsensitive)) {
        strError = QStringLiteral("unknown tube \"%1\"; the simulator knows %2")
                       .arg(strName, strTubes.join(QStringLiteral(", ")));
        return false;
    }
    const QString strProgram = SimulatorProgram();
    if (!QFileInfo(strProgram).isExecutable()) {
        strError = QStringLiteral("the simulator %1 was not found").arg(strProgram);
        return false;
    }

    auto* process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    // A process group of its own: Ctrl+C in the terminal reaches the program alone, which then
    // still has the instrument to switch the filament off before it stops the simulator.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process->start(strProgram,
                   {QStringLiteral("--tube"), strName, QStringLiteral("--exit-with-stdin")});
    QDeadlineTimer deadline(LaunchTimeoutMs);
    if (!process->waitForStarted(LaunchTimeoutMs)) {
        strError = QStringLiteral("the simulator did not start: %1").arg(process->errorString());
        delete process;
        return false;
    }
    while (!process->canReadLine() && process->state() == QProcess::Running &&
           !deadline.hasExpired())
        process->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));

    if (process->canReadLine())
        strDevice = QString::fromLocal8Bit(process->readLine()).trimmed();
    if (strDevice.isEmpty()) {
        if (process->state() == QProcess::Running) {
            strError = QStringLiteral("the simulator did not report its terminal within %1 s")
                           .arg(LaunchTimeoutMs / 1000);
            StopSimulator(process);
        } else {
            process->waitForFinished(1000);
            QString strReason = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            strReason.remove(QStringLiteral("orvalo-sim: "));
            strError =
                strReason.isEmpty()
                    ? QStringLiteral("the simulator ended with code %1").arg(process->exitCode())
                    : strReason;
        }
        delete process;
        return false;
    }

    // The simulator ends with the program: when the parent goes or the application quits.
    QPointer<QProcess> guard(process);
    if (parent)
        QObject::connect(parent, &QObject::destroyed, [guard] { StopSimulator(guard.data()); });
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, process,
                         [process] { StopSimulator(process); });
    return true;
}
