// orvalo-measure run as a script runs it, against the simulated instrument on a pseudo-terminal:
// the same wire and the same data file as the window's run of the same set-up, the run kept in
// a library, a signal leaving the tube idle with the filament off, bad input refused before the
// instrument hears anything, and the bias test against the simulator's tube.
#include "DataFile.h"
#include "FreeSimServer.h"
#include "InstrumentCommands.h"
#include "Library.h"
#include "ProgramRun.h"
#include "QtSerialPort.h"
#include "SimServer.h"
#include "TestFile.h"
#include "TestWindow.h"
#include "TubeModel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>

namespace
{

const QString Program = QStringLiteral(ORVALO_MEASURE);

// The set-up of the comparisons: Ia against Va on the 12AU7, two curves, no delay; at Pa max
// the first curve ends a point short (2.2 W at 155 V).
const QStringList SetupFields = {"--type",   "3",   "--var1",   "20,200,4", "--var2",  "-2 -4",
                                 "--const1", "200", "--const2", "6.3",      "--delay", "0"};
constexpr double PaMax = 1.5;

SimOptions Tube(const char* strTube)
{
    SimOptions options;
    options.strTube = strTube;
    return options;
}

std::unique_ptr<SimServer> StartSim(const SimOptions& options)
{
    std::string strError;
    std::unique_ptr<SimServer> server = StartFreeSimServer(options, {}, strError);
    if (!server)
        qWarning("%s", strError.c_str());
    return server;
}

QString Device(const SimServer& server)
{
    return QString::fromStdString(server.DevicePath());
}

// What the instrument received, a command a line.
QStringList Received(const SimServer& server)
{
    QStringList out;
    for (const SimCommandRecord& rec : server.Commands())
        out << QString::fromStdString(rec.strReceived);
    return out;
}

QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject JsonOf(const QByteArray& out)
{
    return QJsonDocument::fromJson(out).object();
}

// The lines of standard error.
QStringList Lines(const QByteArray& err)
{
    return QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TstMeasureTool : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
        QVERIFY(dir.isValid());
    }
    void cleanup()
    {
        if (server && QTest::currentTestFailed())
            qWarning("%s", server->TranscriptText().c_str());
        if (server)
            server->Stop();
        server.reset();
    }

    void SameAsTheWindow_data();
    void SameAsTheWindow();
    void KeptInTheLibrary();
    void SignalLeavesTubeIdle_data();
    void SignalLeavesTubeIdle();
    void BadInput_data();
    void BadInput();
    void BiasTest_data();
    void BiasTest();

private:
    // The window's run of the set-up on its own simulator: the wire, the data file Save Data
    // writes, the run's warnings; the set-up file Save Set-up… writes beside it.
    struct WindowRun {
        QStringList strWire;
        QByteArray file;
        QStringList strWarnings;
        QString strSetup;
    };
    WindowRun RunInWindow(double dblSoftStart);

    QTemporaryDir dir;
    std::unique_ptr<SimServer> server;
};

TstMeasureTool::WindowRun TstMeasureTool::RunInWindow(double dblSoftStart)
{
    WindowRun run;
    std::unique_ptr<SimServer> sim = StartSim(Tube("12AU7"));
    if (!sim)
        return run;
    TestWindow form(std::make_unique<QtSerialPort>(), ComDevices{Device(*sim)});
    form.Form_Load();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return run;
    qobject_cast<QComboBox*>(form.Widget(Ctl::cboMeasType))->setCurrentIndex(2);
    const auto type = [&form](Ctl ctl, const char* strText) {
        auto* edit = qobject_cast<QLineEdit*>(form.Widget(ctl));
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(strText));
        QTest::keyClick(edit, Qt::Key_Return);
    };
    type(Ctl::txtMeasStart, "20");
    type(Ctl::txtMeasStop, "200");
    type(Ctl::txtMeasNintv, "4");
    type(Ctl::txtVar2, "-2 -4");
    type(Ctl::txtConst1, "200");
    type(Ctl::txtConst2, "6.3");
    type(Ctl::txtDelay, "0");
    ProtectionState protection = form.State().protection;
    protection.dblPaMax = PaMax;
    protection.dblSoftStart = dblSoftStart;
    form.ApplyProtection(protection);

    run.strSetup = dir.filePath(QStringLiteral("window.json"));
    form.strSavePath = run.strSetup;
    form.findChild<QAction*>(QStringLiteral("actSaveSetup"))->trigger();

    // Each click, then until the start button offers the next step: at once where the click
    // itself waits for the instrument, later where the window waits in its event loop.
    const auto click = [&form](Ctl ctl, const char* strNext) {
        QTest::mouseClick(form.Widget(ctl), Qt::LeftButton);
        const QWidget* start = form.Widget(Ctl::cmdMeasStart);
        return QTest::qWaitFor(
            [&] {
                return start->isVisibleTo(&form) && start->isEnabled() &&
                       form.Text(Ctl::cmdMeasStart) == QLatin1String(strNext);
            },
            30000);
    };
    if (!click(Ctl::cmdMeasStart, "Measure Curve") || // filament on
        !click(Ctl::cmdMeasStart, "Measure Curve"))   // the run
        return run;
    run.strWarnings = form.warnings;
    const QString strFile = dir.filePath(QStringLiteral("window.ovd"));
    form.strSavePath = strFile;
    QTest::mouseClick(form.Widget(Ctl::cmdSave), Qt::LeftButton);
    if (!click(Ctl::cmdMeasStop, "Turn on Filament")) // filament off
        return run;
    run.file = ReadAll(strFile);
    run.strWire = Received(*sim);
    form.close();
    sim->Stop();
    return run;
}

// The tool's run of the window's set-up, given as fields or as the file Save Set-up… wrote,
// with and without a soft start: command for command the window's wire (the soft start, the
// filament, relays, points, the curve cut at Pa max, the idle, the filament off), the window's
// data file byte for byte, the window's note.
void TstMeasureTool::SameAsTheWindow_data()
{
    QTest::addColumn<bool>("blnSetupFile");
    QTest::addColumn<double>("dblSoftStart");
    QTest::newRow("fields") << false << 0.0;
    QTest::newRow("set-up file") << true << 0.0;
    QTest::newRow("fields with a soft start") << false << 2.0;
    QTest::newRow("set-up file with a soft start") << true << 2.0;
}

void TstMeasureTool::SameAsTheWindow()
{
    QFETCH(bool, blnSetupFile);
    QFETCH(double, dblSoftStart);
    const WindowRun window = RunInWindow(dblSoftStart);
    QVERIFY(!window.strWire.isEmpty());
    QVERIFY2(window.strWarnings.size() == 1 && window.strWarnings[0].contains("Pa max"),
             qPrintable(window.strWarnings.join(" | ")));
    // The filament's command, after the soft start's rising "40" commands.
    QCOMPARE(window.strWire.filter(QRegularExpression("^40")).size(), dblSoftStart > 0 ? 4 : 2);
    QCOMPARE(window.strWire.filter(QRegularExpression("^40")).at(dblSoftStart > 0 ? 2 : 0),
             QStringLiteral("40000000000000006A"));
    QCOMPARE(window.strWire.last(), QStringLiteral("400000000000000000"));
    QCOMPARE(window.strWire.filter(QRegularExpression("^10")).size(), 9);

    server = StartSim(Tube("12AU7"));
    QVERIFY(server);
    const QString strOut = dir.filePath(QStringLiteral("tool.ovd"));
    QStringList args = {"--port", Device(*server), "--out", strOut, "--json"};
    if (blnSetupFile)
        args << "--setup" << window.strSetup;
    else
        args << SetupFields << "--pa-max" << QString::number(PaMax) << "--soft-start"
             << QString::number(dblSoftStart);
    const ProgramRun r = RunProgram(Program, args);
    QVERIFY2(r.intExit == 0, r.err.constData());
    QCOMPARE(Received(*server), window.strWire);
    QCOMPARE(ReadAll(strOut), window.file);
    const QJsonObject json = JsonOf(r.out);
    QCOMPARE(json.value("file").toString(), QFileInfo(strOut).absoluteFilePath());
    QCOMPARE(json.value("points").toInt(), int(window.file.count("\r\n")) - 1);
    QVERIFY(json.value("library_id").isNull());
    QCOMPARE(json.value("notes").toArray().toVariantList(), QVariant(window.strWarnings).toList());
    // Each point on standard error as it was measured.
    QCOMPARE(Lines(r.err).filter(QRegularExpression(": point \\d+ of \\d+: ")).size(),
             json.value("points").toInt());
}

// --keep: the run in a SQLite library with its type, label, set-up and the data file's bytes.
void TstMeasureTool::KeptInTheLibrary()
{
    server = StartSim(Tube("12AU7"));
    QVERIFY(server);
    const QString strOut = dir.filePath(QStringLiteral("kept.ovd"));
    const QString strLibrary = dir.filePath(QStringLiteral("lib.sqlite"));
    const ProgramRun r =
        RunProgram(Program, QStringList{"--port", Device(*server), "--out", strOut, "--library",
                                        strLibrary, "--keep", "12AU7", "--label", "T-01", "--json"}
                                << SetupFields);
    QVERIFY2(r.intExit == 0, r.err.constData());
    const QJsonValue id = JsonOf(r.out).value("library_id");
    QVERIFY2(id.isDouble(), r.out.constData());

    QString strError;
    std::unique_ptr<Library> library = Library::Open(strLibrary, strError);
    QVERIFY2(library, qPrintable(strError));
    KeptMeasurement item;
    QVERIFY2(library->Fetch(qint64(id.toDouble()), item, strError), qPrintable(strError));
    QCOMPARE(item.bytes, ReadAll(strOut));
    QCOMPARE(item.strType, QStringLiteral("12AU7"));
    QCOMPARE(item.strLabel, QStringLiteral("T-01"));
    QVERIFY(item.setup);
    QCOMPARE(item.setup->intMeasType, 2);
    QCOMPARE(item.setup->dblVar1Stop, 200.0);
    QCOMPARE(item.setup->dblVar2, (std::vector<double>{-2, -4}));
    QCOMPARE(item.setup->dblConst2, 6.3);
}

// A signal during the soft start or between points: the point in progress is finished, then
// the idle and the filament off are the last commands, no data file is written, and the status
// names the signal.
void TstMeasureTool::SignalLeavesTubeIdle_data()
{
    QTest::addColumn<int>("intSignal");
    QTest::addColumn<bool>("blnSoftStart");
    QTest::newRow("SIGTERM during the run") << int(SIGTERM) << false;
    QTest::newRow("SIGINT during the run") << int(SIGINT) << false;
    QTest::newRow("SIGTERM during the soft start") << int(SIGTERM) << true;
}

void TstMeasureTool::SignalLeavesTubeIdle()
{
    QFETCH(int, intSignal);
    QFETCH(bool, blnSoftStart);
    server = StartSim(Tube("12AU7"));
    QVERIFY(server);
    const QString strOut = dir.filePath(QStringLiteral("stopped.ovd"));
    QStringList args = {"--port",   Device(*server), "--out",    strOut,   "--type",
                        "3",        "--var1",        "20,200,9", "--var2", "-2 -4",
                        "--const1", "200",           "--const2", "6.3"};
    args << "--delay" << (blnSoftStart ? "0" : "1");
    if (blnSoftStart)
        args << "--soft-start"
             << "20";
    QProcess p;
    p.start(Program, args);
    QVERIFY(p.waitForStarted());
    // After the first point's result, or the second step of the filament's ramp.
    const auto reached = [&] {
        int intSteps = 0;
        for (const SimCommandRecord& rec : server->Commands()) {
            if (rec.strReceived.rfind("10", 0) == 0 && rec.strSent.size() > 18)
                return true;
            intSteps += rec.strReceived.rfind("40", 0) == 0;
        }
        return blnSoftStart && intSteps >= 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reached(), 10000);
    ::kill(pid_t(p.processId()), intSignal);
    const ProgramRun r = WaitProgram(p);
    QCOMPARE(r.intExit, 128 + intSignal);
    QVERIFY(!QFile::exists(strOut));

    const QStringList wire = Received(*server);
    QCOMPARE(wire.last(), QStringLiteral("400000000000000000"));
    if (blnSoftStart) {
        QVERIFY2(wire.filter(QRegularExpression("^[123]")).isEmpty(), qPrintable(wire.join(' ')));
    } else {
        RunStatus idle;
        idle.dblFilamentVf = 6.3;
        QCOMPARE(wire.at(wire.size() - 2), IdleCommand(idle));
        // Stopped after the point in progress: far fewer than the 20 points planned.
        QVERIFY2(wire.filter(QRegularExpression("^10")).size() <= 3, qPrintable(wire.join(' ')));
    }
    const SimSettings settings = server->Settings();
    QVERIFY(!settings.FilamentOn());
    QCOMPARE(settings.intVaCode, 0);
    QCOMPARE(settings.intVsCode, 0);
}

// Bad input: status 2, one line on standard error naming what is wrong, nothing on standard
// output, and nothing sent to the instrument.
void TstMeasureTool::BadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("strError");
    const QString strLib = dir.filePath(QStringLiteral("bad-lib.sqlite"));
    const QString strNotSetup =
        WriteTestFile(dir, QStringLiteral("not-setup.json"), QByteArray("{\"tubes\": []}"));
    const QStringList run = QStringList{"--out", dir.filePath(QStringLiteral("bad.ovd"))}
                            << SetupFields;
    const auto with = [&run](const QString& strOption, const QString& strValue) {
        QStringList a = run;
        a[a.indexOf(strOption) + 1] = strValue;
        return a;
    };
    QTest::newRow("unknown option")
        << (QStringList(run) << "--fast") << "unknown option \"--fast\"";
    QTest::newRow("plain argument") << (QStringList(run) << "x.ovd") << "unexpected argument";
    QTest::newRow("type 0") << with("--type", "0") << "--type 0";
    QTest::newRow("type 6") << with("--type", "6") << "--type 6";
    QTest::newRow("var1 of two parts") << with("--var1", "20,200") << "--var1 20,200";
    QTest::newRow("intervals not whole") << with("--var1", "20,200,4.5") << "--var1";
    QTest::newRow("stepping text") << with("--var2", "-2 x") << "--var2";
    QTest::newRow("delay not whole") << with("--delay", "0.5") << "--delay 0.5";
    QTest::newRow("no delay") << QStringList(run).mid(0, run.size() - 2) << "--delay";
    QTest::newRow("given twice") << (QStringList(run) << "--type"
                                                      << "3")
                                 << "given twice";
    QTest::newRow("no out") << QStringList(run).mid(2) << "--out";
    QTest::newRow("Const2 of a type without it") << (with("--type", "2") << "--pa-max"
                                                                         << "10")
                                                 << "type 2 has no Const2";
    QTest::newRow("set-up file and fields")
        << (QStringList(run) << "--setup" << strNotSetup) << "--setup";
    QTest::newRow("set-up file missing")
        << QStringList{"--out", "x.ovd", "--setup", dir.filePath("none.json")} << "none.json";
    QTest::newRow("not a set-up file")
        << QStringList{"--out", "x.ovd", "--setup", strNotSetup} << "not a set-up file";
    QTest::newRow("Start above Stop")
        << with("--var1", "200,20,4") << "the set-up is refused: Var1 Start has to less than Stop";
    QTest::newRow("stepping value out of range")
        << with("--var2", "-2 5") << "Stepping var has to be smaller than 0";
    QTest::newRow("Const1 beyond the type") << with("--const1", "450") << "Const1 has to be less";
    QTest::newRow("Pa max 0") << (QStringList(run) << "--pa-max"
                                                   << "0")
                              << "--pa-max 0: a number from 0.1 to 1000 W is expected";
    QTest::newRow("soft start beyond 120 s")
        << (QStringList(run) << "--soft-start=121") << "--soft-start 121";
    QTest::newRow("label without keep") << (QStringList(run) << "--label"
                                                             << "A")
                                        << "--keep";
    QTest::newRow("out over the library")
        << QStringList{"--out", strLib, "--library", strLib, "--keep", "EL34"} + SetupFields
        << "tube library's own file";
    QTest::newRow("out in a missing folder")
        << with("--out", dir.filePath("no/such/x.ovd")) << "does not exist";
    QTest::newRow("bias target without Ia")
        << QStringList{"--type",   "3",   "--const1",    "250",
                       "--const2", "6.3", "--bias-test", "Va=250,Vg=-10"}
        << "--bias-test Va=250,Vg=-10";
    QTest::newRow("bias test with out")
        << QStringList{"--type", "3",     "--const1", "250",         "--const2",
                       "6.3",    "--out", "x.ovd",    "--bias-test", "Va=250,Ia=10"}
        << "--out is for a run";
    QTest::newRow("bias target beyond Ia max")
        << QStringList{"--type", "3",        "--const1", "250",         "--const2",
                       "6.3",    "--ia-max", "5",        "--bias-test", "Va=250,Ia=10"}
        << "--bias-test: ";
    QTest::newRow("bias test on the Vf sweep")
        << QStringList{"--type",   "5",   "--const1",    "250",
                       "--const2", "250", "--bias-test", "Va=250,Ia=10"}
        << "sweeps the filament voltage";
}

void TstMeasureTool::BadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, strError);
    server = StartSim(Tube("12AU7"));
    QVERIFY(server);
    const ProgramRun r = RunProgram(Program, QStringList{"--port", Device(*server)} + args);
    QCOMPARE(r.intExit, 2);
    QCOMPARE(r.out, QByteArray());
    const QStringList lines = Lines(r.err);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("orvalo-measure: ") && lines[0].contains(strError),
             qPrintable(lines[0]));
    QVERIFY(!server->WasOpened());
    QCOMPARE(Received(*server), QStringList());
}

// --bias-test Va=250,Ia=10 on the 12AU7, its result as text and as JSON: Ia within 1 % of the
// target, the model's current at the grid voltage found within 3 % of it and gm within 10 % of
// the model's slope there; the idle and the filament off after it.
void TstMeasureTool::BiasTest_data()
{
    QTest::addColumn<bool>("blnJson");
    QTest::newRow("text") << false;
    QTest::newRow("JSON") << true;
}

void TstMeasureTool::BiasTest()
{
    QFETCH(bool, blnJson);
    server = StartSim(Tube("12AU7"));
    QVERIFY(server);
    QStringList args = {"--port", Device(*server), "--type", "3",           "--const1",
                        "250",    "--const2",      "6.3",    "--bias-test", "Va=250,Ia=10"};
    if (blnJson)
        args << "--json";
    const ProgramRun r = RunProgram(Program, args);
    QVERIFY2(r.intExit == 0, r.err.constData());
    double dblIa = 0, dblVg = 0, dblGm = 0;
    if (blnJson) {
        const QJsonObject bias = JsonOf(r.out).value("bias_test").toObject();
        dblIa = bias.value("Ia_mA").toDouble();
        dblVg = bias.value("Vg_V").toDouble();
        dblGm = bias.value("gm_mA_per_V").toDouble();
    } else {
        // "Vg -3.12 V at Ia 9.98 mA: gm 2.31 mA/V, ra ...", one line.
        static const QRegularExpression rx(
            "^Vg (-?[0-9.]+) V at Ia ([0-9.]+) mA: gm ([0-9.]+) mA/V, ra .*\\n$");
        const QRegularExpressionMatch m = rx.match(QString::fromUtf8(r.out));
        QVERIFY2(m.hasMatch(), r.out.constData());
        dblVg = m.captured(1).toDouble();
        dblIa = m.captured(2).toDouble();
        dblGm = m.captured(3).toDouble();
    }
    QVERIFY2(std::abs(dblIa - 10) <= 0.1, r.out.constData());
    const TubeParams* tube = FindTube("12AU7");
    QVERIFY(tube);
    const double dblModelIa = TubeModelCurrents(*tube, 250, 250, dblVg, 6.3).dblIa;
    QVERIFY2(
        std::abs(dblModelIa - 10) <= 0.3,
        qPrintable(QStringLiteral("the model gives %1 mA at Vg %2 V").arg(dblModelIa).arg(dblVg)));
    const double dblModelGm = (TubeModelCurrents(*tube, 250, 250, dblVg + 0.05, 6.3).dblIa -
                               TubeModelCurrents(*tube, 250, 250, dblVg - 0.05, 6.3).dblIa) /
                              0.1;
    QVERIFY2(std::abs(dblGm - dblModelGm) <= 0.1 * dblModelGm,
             qPrintable(QStringLiteral("%1 against the model's %2").arg(dblGm).arg(dblModelGm)));
    QVERIFY2(!Lines(r.err).filter(QRegularExpression("settling: .* s left")).isEmpty(),
             r.err.constData());

    const QStringList wire = Received(*server);
    QCOMPARE(wire.first(), QStringLiteral("40000000000000006A"));
    QCOMPARE(wire.last(), QStringLiteral("400000000000000000"));
    RunStatus idle;
    idle.dblFilamentVf = 6.3;
    idle.blnRangeRelais = true;
    QCOMPARE(wire.at(wire.size() - 2), IdleCommand(idle));
}

QTEST_MAIN(TstMeasureTool)
#include "tst_measuretool.moc"
