// The orvalo-sim executable and the program's launch of it.
#include "SimulatorLaunch.h"
#include "TubeDraw.h"
#include "TubeModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

#include <unistd.h>

namespace
{

QString SimProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("orvalo-sim");
}

// Starts orvalo-sim and reads its device line; empty when none came within 5 s.
QString StartSim(QProcess& process, const QStringList& args)
{
    process.start(SimProgram(), args);
    if (!process.waitForStarted(5000))
        return {};
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < 5000)
        process.waitForReadyRead(100);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

QByteArray EchoOf(QSerialPort& port, const QByteArray& command)
{
    QByteArray back;
    for (char c : command) {
        port.write(&c, 1);
        port.waitForBytesWritten(1000);
        QElapsedTimer timer;
        timer.start();
        while (port.bytesAvailable() == 0 && timer.elapsed() < 3000)
            port.waitForReadyRead(50);
        back += port.read(1);
    }
    return back;
}

} // namespace

class TestSimTool : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatItDoesNotKnow_data();
    void refusesWhatItDoesNotKnow();
    void listsTheTubes();
    void servesUntilTheOtherSideCloses();
    void endsOnSigterm();
    void namesTheDrawnTube();
    void launchesBesideTheProgram();
    void launchRefusesAnUnknownTube();
};

void TestSimTool::refusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("strExpected");
    QTest::newRow("unknown tube") << QStringList{"--tube", "KT99"} << "12AU7";
    QTest::newRow("bad fault") << QStringList{"--no-echo", "3"} << "--no-echo";
    QTest::newRow("negative noise") << QStringList{"--noise", "-1"} << "--noise";
    QTest::newRow("tolerance beyond 50 %") << QStringList{"--tolerance", "60"} << "--tolerance";
    QTest::newRow("tolerance not a number") << QStringList{"--tolerance", "5%"} << "--tolerance";
    QTest::newRow("a lot without a tolerance") << QStringList{"--lot"} << "--lot";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "frobnicate";
}

void TestSimTool::refusesWhatItDoesNotKnow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, strExpected);
    QProcess process;
    process.start(SimProgram(), args);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    const QString strErr = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(strErr.contains(strExpected), qPrintable(strErr));
    if (args.contains("KT99"))
        for (const std::string& strName : TubeNames())
            QVERIFY(strErr.contains(QString::fromStdString(strName)));
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestSimTool::listsTheTubes()
{
    QProcess process;
    process.start(SimProgram(), {"--list-tubes"});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    QStringList expected;
    for (const std::string& strName : TubeNames())
        expected << QString::fromStdString(strName);
    QCOMPARE(
        QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
        expected);
    QCOMPARE(SimulatorTubes(), expected);
}

void TestSimTool::servesUntilTheOtherSideCloses()
{
    QProcess process;
    const QString strDevice = StartSim(process, {"--tube", "12AX7", "--wrong-echo", "1:3"});
    QVERIFY(!strDevice.isEmpty());
    QSerialPort port(strDevice);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(EchoOf(port, "400000000000000000"), QByteArray("401000000000000000"));
    QVERIFY(!process.waitForFinished(200));
    port.close();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void TestSimTool::endsOnSigterm()
{
    QProcess process;
    const QString strDevice = StartSim(process, {"--transcript"});
    QVERIFY(QFileInfo::exists(strDevice));
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(strDevice), 30000);
}

// With a tolerance the simulator says on standard error which tube it drew, so that a sort can
// be checked against the truth; without one it says nothing.
void TestSimTool::namesTheDrawnTube()
{
    auto Said = [](const QStringList& args) {
        QProcess process;
        const QString strDevice = StartSim(process, args);
        process.terminate();
        process.waitForFinished(5000);
        return strDevice.isEmpty() ? QStringLiteral("no device")
                                   : QString::fromLocal8Bit(process.readAllStandardError());
    };
    const TubeSpread spread = DrawSpread(5, 17);
    const QString strExpected =
        QStringLiteral("orvalo-sim: EL34 of seed 17: perveance %1 %, mu %2 %\n")
            .arg(QString::asprintf("%+.2f", 100 * spread.dblPerveance),
                 QString::asprintf("%+.2f", 100 * spread.dblMu));
    QCOMPARE(Said({"--tube", "el34", "--tolerance", "5", "--seed", "17"}), strExpected);
    QCOMPARE(Said({"--tube", "EL34", "--seed", "17"}), QString());
}

void TestSimTool::launchesBesideTheProgram()
{
    for (const QString& strTube : {QString(), QStringLiteral("12au7")}) {
        auto* parent = new QObject;
        QString strDevice, strError;
        QVERIFY2(LaunchSimulator(strTube, parent, strDevice, strError), qPrintable(strError));
        QVERIFY(strError.isEmpty());
        {
            QSerialPort port(strDevice);
            QVERIFY(port.open(QIODevice::ReadWrite));
            QCOMPARE(EchoOf(port, "340000000000000000"), QByteArray("340000000000000000"));
        }
        // The program closed the port: the simulator has ended or ends with its parent.
        delete parent;
        // The terminal goes once the kernel has released it, which may trail the end; under
        // the sanitizers the simulator's own end (the leak check) can take seconds on a busy
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(strDevice), 30000);
    }
    // Never opened: the parent's end stops it.
    auto* parent = new QObject;
    QString strDevice, strError;
    QVERIFY(LaunchSimulator("EL34", parent, strDevice, strError));
    QVERIFY(QFileInfo::exists(strDevice));
    // In a process group of its own, so that Ctrl+C in the terminal does not stop it before
    // the program has switched the filament off.
    const auto* process = parent->findChild<QProcess*>();
    QVERIFY(process);
    const pid_t pid = static_cast<pid_t>(process->processId());
    QCOMPARE(::getpgid(pid), pid);
    QVERIFY(::getpgid(pid) != ::getpgrp());
    delete parent;
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(strDevice), 30000);
}

void TestSimTool::launchRefusesAnUnknownTube()
{
    QObject parent;
    QString strDevice = "stale", strError;
    QVERIFY(!LaunchSimulator("KT99", &parent, strDevice, strError));
    QVERIFY(strDevice.isEmpty());
    QVERIFY2(strError.contains("KT99") && strError.contains("EL34"), qPrintable(strError));
    QVERIFY(parent.children().isEmpty());
}

QTEST_GUILESS_MAIN(TestSimTool)
#include "tst_simtool.moc"
