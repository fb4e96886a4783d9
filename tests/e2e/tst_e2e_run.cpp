#include "DataFile.h"
#include "DrawPicture.h"
#include "FreeSimServer.h"
#include "ImageSurface.h"
#include "Library.h"
#include "LibraryKeep.h"
#include "PlotView.h"
#include "QtSerialPort.h"
#include "SimServer.h"
#include "TestWindow.h"
#include "TypeField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

namespace
{

const QString WarnAborted =
    QStringLiteral("The measurement was aborted due to a communication problem with the Orvalo");

// The one tube kept in the library at strStore: its listing and what is kept of it.
void OnlyKeptTube(const QString& strStore, KeptSummary& listed, KeptMeasurement& kept)
{
    QString strError;
    std::unique_ptr<Library> library = Library::Open(strStore, strError);
    QVERIFY2(library, qPrintable(strError));
    std::vector<KeptSummary> tubes;
    QVERIFY(library->List({}, tubes, strError));
    QCOMPARE(tubes.size(), size_t(1));
    listed = tubes[0];
    QVERIFY2(library->Fetch(listed.intId, kept, strError), qPrintable(strError));
}

// The shared test window, checking after every drawing that picScreen shows what a full
// DrawPicture of the state paints, though the window draws only what a new point adds.
class CheckedWindow : public TestWindow
{
public:
    using TestWindow::TestWindow;
    int intPictureDiffers = 0; // drawings after which picScreen showed another picture

    void RedrawPlot() override
    {
        TestWindow::RedrawPlot();
        const QImage& imgShown = qobject_cast<PlotView*>(Widget(Ctl::picScreen))->Image();
        ImageSurface fresh(imgShown.size());
        DrawPicture(State(), fresh);
        if (fresh.Image() != imgShown)
            ++intPictureDiffers;
    }
};

// A command as the simulator saw it: its code and, for a measure command, the result sent.
struct Seen {
    QString strReceived;
    QString strResult;
};

// The simulator with the 12AU7, whose anode current stays inside the low range over the first
// measurement type's default sweep up to a grid of -2 V at 200 V, so that a run ends without
// the overload warning.
SimOptions InRange()
{
    SimOptions options;
    options.strTube = "12AU7";
    return options;
}

// The result fields read as the instrument means them: four hexadecimal digits, two's
// complement.
double Field(const QString& strResult, int k)
{
    const QString strField = strResult.mid(4 * k - 2, 4);
    bool blnOk = false;
    const int intValue = strField.toInt(&blnOk, 16);
    if (!blnOk)
        return 0;
    return intValue >= 0x8000 ? intValue - 0x10000 : intValue;
}

// Ia and Is in mA from a full result, both low ranges.
void Currents(const QString& strResult, double& dblIa, double& dblIs)
{
    auto sense = [&](int k) { return Field(strResult, k) * (5.0 / 1024) * (5420.0 / 3920); };
    dblIa = (sense(1) - 0.5 * sense(2)) / 296.1 * 1000;
    dblIs = (sense(3) - 0.5 * sense(4)) / 1331 * 1000;
}

// One number item of the data file: blank or minus, the magnitude cut to two decimals in its
// shortest form, a blank.
QByteArray Item(double dblValue)
{
    const double dblCut = std::floor(dblValue * 100) / 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", std::fabs(dblCut));
    return QByteArray(dblCut < 0 ? "-" : " ") + buf + " ";
}

// The scenarios are laid out for the currents of a power tube.
SimOptions PowerTube()
{
    SimOptions options;
    options.strTube = "EL34";
    return options;
}

QByteArray Padded(QByteArray line, int intPos)
{
    while (line.size() < intPos - 1)
        line += ' ';
    return line;
}

} // namespace

class TstE2eRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void FilamentMeasureSave();
    void AbortDuringDelay();
    void EscDuringRun();
    void CommunicationFaults_data();
    void CommunicationFaults();
    void StoreAndRecallDuringRun();
    void SaveDuringRun();
    void TwoHundredPointCap();
    void OverloadWarning();
    void KeepEveryFinishedRun();
    void ChangesDuringRunApplyNext();

private:
    void StartSimulator(const SimOptions& options);
    QWidget* W(Ctl ctl) const { return form->Widget(ctl); }
    void Type(Ctl ctl, const QString& strText);
    void Click(Ctl ctl) { QTest::mouseClick(W(ctl), Qt::LeftButton); }
    // Ia against Va from 20 to 400 V at Vg -4 and -20 V, Vs 200 V, no delay; filament on.
    void SetUpAnodeSweep();
    // Runs action once, from inside the run's event processing, as soon as when() holds.
    void During(std::function<bool()> when, std::function<void()> action);
    QList<Seen> Commands() const;
    QStringList Codes() const;
    int Measured() const;
    int Pending() const;
    bool StartShown(const QString& strCaption) const;
    QByteArray ExpectedFile(double dblVgStart, double dblVgStop, int intIntervals,
                            const QList<double>& steps, double dblVs, double dblVf) const;

    std::unique_ptr<SimServer> server;
    CheckedWindow* form = nullptr;
    QList<QTimer*> timers;
    QTemporaryDir dir;
};

void TstE2eRun::init()
{
    if (!SimServer::Available())
        QSKIP("no pseudo-terminals on this platform");
}

void TstE2eRun::StartSimulator(const SimOptions& options)
{
    std::string strError;
    server = StartFreeSimServer(options, {}, strError);
    QVERIFY2(server, strError.c_str());
    const QString strDevice = QString::fromStdString(server->DevicePath());
    form = new CheckedWindow(std::make_unique<QtSerialPort>(),
                             {strDevice, QString(), QString(), QString()});
    form->Form_Load();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TstE2eRun::cleanup()
{
    qDeleteAll(timers);
    timers.clear();
    if (server && QTest::currentTestFailed()) {
        QString strName = QStringLiteral("%1/transcript-%2")
                              .arg(QT_TESTCASE_BUILDDIR, QTest::currentTestFunction());
        if (QTest::currentDataTag())
            strName += QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag())
                                              .replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
        strName += QStringLiteral(".txt");
        QFile f(strName);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::fromStdString(server->TranscriptText()));
        qWarning("wire transcript written to %s", qPrintable(strName));
    }
    const int intPictureDiffers = form ? form->intPictureDiffers : 0;
    delete form;
    form = nullptr;
    if (server)
        server->Stop();
    server.reset();
    QCOMPARE(intPictureDiffers, 0);
}

void TstE2eRun::SetUpAnodeSweep()
{
    qobject_cast<QComboBox*>(W(Ctl::cboMeasType))->setCurrentIndex(2); // Ia against Va
    Type(Ctl::txtMeasStart, "20");
    Type(Ctl::txtMeasStop, "400");
    Type(Ctl::txtMeasNintv, "9");
    Type(Ctl::txtVar2, "-4 -20");
    Type(Ctl::txtConst1, "200");
    Type(Ctl::txtDelay, "0");
    Click(Ctl::cmdMeasStart); // filament on
}

void TstE2eRun::Type(Ctl ctl, const QString& strText)
{
    auto* edit = qobject_cast<QLineEdit*>(W(ctl));
    QVERIFY(edit);
    TypeAndEnter(edit, strText);
}

void TstE2eRun::During(std::function<bool()> when, std::function<void()> action)
{
    auto* timer = new QTimer;
    timers << timer;
    timer->setInterval(2);
    connect(timer, &QTimer::timeout, timer, [timer, when, action] {
        if (!when())
            return;
        timer->stop();
        action();
    });
    timer->start();
}

QList<Seen> TstE2eRun::Commands() const
{
    QList<Seen> out;
    for (const SimCommandRecord& rec : server->Commands()) {
        Seen seen;
        seen.strReceived = QString::fromStdString(rec.strReceived);
        const QString strSent = QString::fromStdString(rec.strSent);
        if (seen.strReceived.startsWith("10") && strSent.size() > 18)
            seen.strResult = strSent.mid(18);
        out << seen;
    }
    return out;
}

// Command codes in the order received; "'" for the escape character.
QStringList TstE2eRun::Codes() const
{
    QStringList out;
    for (const Seen& seen : Commands())
        out << seen.strReceived.left(2);
    return out;
}

int TstE2eRun::Measured() const
{
    int n = 0;
    while (form->State().tables.dblMatrix.Curve(n) > 0)
        ++n;
    return n;
}

int TstE2eRun::Pending() const
{
    int n = 0;
    for (int k = 0; k < MeasMatrix::Rows; ++k)
        n += form->State().tables.dblMatrix.Curve(k) < 0;
    return n;
}

bool TstE2eRun::StartShown(const QString& strCaption) const
{
    const auto* start = qobject_cast<QPushButton*>(W(Ctl::cmdMeasStart));
    return start->text() == strCaption && !start->isHidden() && start->isEnabled() &&
           W(Ctl::lblInProgress)->isHidden() && W(Ctl::cmdMeasStop)->isEnabled();
}

// The data file computed from the planned sweep (type 0: Vg swept, Va stepped) and the
// results the simulator sent, in the order of its measure commands.
QByteArray TstE2eRun::ExpectedFile(double dblVgStart, double dblVgStop, int intIntervals,
                                   const QList<double>& steps, double dblVs, double dblVf) const
{
    QByteArray bytes = "Point    Curve     Ia (mA)        Is (mA)       Vg (V)          Va (V)"
                       "         Vs (V)         Vf (V)\r\n";
    QStringList results;
    for (const Seen& seen : Commands())
        if (!seen.strResult.isEmpty())
            results << seen.strResult;
    int n = 0;
    for (int c = 0; c < steps.size(); ++c) {
        for (int k = 0; k <= intIntervals && n < results.size(); ++k, ++n) {
            const double dblVg = k * ((dblVgStop - dblVgStart) / intIntervals) + dblVgStart;
            double dblIa = 0, dblIs = 0;
            Currents(results[n], dblIa, dblIs);
            QByteArray line = QByteArray::number(k + 1);
            line = Padded(line, 10) + QByteArray::number(c + 1);
            line = Padded(line, 20) + Item(dblIa);
            line = Padded(line, 35) + Item(dblIs);
            line = Padded(line, 50) + Item(dblVg);
            line = Padded(line, 65) + Item(steps[c]);
            line = Padded(line, 80) + Item(dblVs);
            line = Padded(line, 95) + Item(dblVf);
            bytes += line + "\r\n";
        }
    }
    return bytes;
}

// Filament on, a run at delay 0 over two curves, every point measured and drawn, then Save:
// the file holds exactly what the simulator's results and the planned set-points give.
void TstE2eRun::FilamentMeasureSave()
{
    StartSimulator(PowerTube());
    // A grid sweep where the tube's currents stay inside the low ranges.
    Type(Ctl::txtMeasStart, "-40");
    Type(Ctl::txtMeasStop, "-20");
    Type(Ctl::txtMeasNintv, "4");
    Type(Ctl::txtVar2, "150 200");
    QCOMPARE(form->State().setup.intVar2Count, int16_t(2));
    QCOMPARE(form->State().setup.dblVar1Start, -40.0);
    QCOMPARE(form->State().setup.dblVar1Stop, -20.0);

    Click(Ctl::cmdMeasStart);
    QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    QVERIFY(StartShown("Measure Curve"));
    QCOMPARE(Commands().value(0).strReceived, QStringLiteral("40000000000000006A"));

    bool blnShownMeasuring = false;
    During([] { return true; },
           [&] {
               blnShownMeasuring = W(Ctl::cmdMeasStart)->isHidden() &&
                                   !W(Ctl::lblInProgress)->isHidden() &&
                                   form->State().run.intRunState == RunMeasuring;
           });
    const int intDrawsBefore = form->intDraws;
    Click(Ctl::cmdMeasStart);
    QVERIFY(blnShownMeasuring);
    QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join('\n')));
    QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    QVERIFY(StartShown("Measure Curve"));
    // Grid voltages below -15 V: the wide grid range.
    QCOMPARE(Codes(), (QStringList{"40", "30", "10", "10", "10", "10", "10", "10", "10", "10", "10",
                                   "10", "20"}));
    // The idle: Va = Vs = 0 V, Vg = 0 V in the wide grid range, the filament as switched on.
    QCOMPARE(Commands().last().strReceived, QStringLiteral("200000000003B1006A"));
    QCOMPARE(Measured(), 10);
    QCOMPARE(form->intDraws - intDrawsBefore, 10);

    const QString strPath = dir.filePath("run.ovd");
    form->strSavePath = strPath;
    Click(Ctl::cmdSave);
    QCOMPARE(form->strAskedFolder, QDir::currentPath());
    QCOMPARE(form->strAskedFilter, QStringLiteral("Orvalo datafile (*.ovd)|*.ovd"));
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), ExpectedFile(-40, -20, 4, {150, 200}, 200, 6.3));
    QVERIFY(form->warnings.isEmpty());
    // The readings differ from point to point and none is an overload (status bit 01).
    QSet<QString> results;
    for (const Seen& seen : Commands()) {
        if (seen.strResult.isEmpty())
            continue;
        results << seen.strResult;
        QCOMPARE(seen.strResult.left(2), QStringLiteral("00"));
    }
    QCOMPARE(results.size(), 10);
}

// Abort during the delay wait of the second point: that point is still measured, the tube is
// left idle, no warning; during the rest of the point the buttons are locked.
void TstE2eRun::AbortDuringDelay()
{
    StartSimulator(InRange());
    Type(Ctl::txtMeasNintv, "3");
    Type(Ctl::txtDelay, "2");
    Click(Ctl::cmdMeasStart);
    bool blnLocked = false;
    During([&] { return Codes().count("20") == 2; },
           [&] {
               Click(Ctl::cmdMeasStop);
               blnLocked = !W(Ctl::cmdMeasStart)->isEnabled() && !W(Ctl::cmdMeasStop)->isEnabled();
               Click(Ctl::cmdMeasStop); // locked: does not switch the filament off
           });
    Click(Ctl::cmdMeasStart);
    QVERIFY(blnLocked);
    QCOMPARE(Codes(), (QStringList{"40", "34", "20", "10", "20", "10", "20"}));
    QVERIFY(form->warnings.isEmpty());
    QCOMPARE(Measured(), 2);
    QCOMPARE(Pending(), 2);
    QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    QVERIFY(StartShown("Measure Curve"));
    // Now Abort switches the filament off.
    Click(Ctl::cmdMeasStop);
    QCOMPARE(Commands().last().strReceived, QStringLiteral("400000000000000000"));
    QVERIFY(StartShown("Turn on Filament"));
}

// esc during the delay wait: the escape character goes out at once and nothing after it, not
// the point's measure command nor the idle; the run ends in idle without a filament command.
void TstE2eRun::EscDuringRun()
{
    StartSimulator(InRange());
    Type(Ctl::txtMeasNintv, "3");
    Type(Ctl::txtDelay, "1");
    Click(Ctl::cmdMeasStart);
    During([&] { return Codes().count("20") == 1; }, [&] { Click(Ctl::cmdEsc); });
    Click(Ctl::cmdMeasStart);
    // Nothing waits for the instrument after the escape character: it arrives on its own time.
    QTRY_COMPARE(Codes(), (QStringList{"40", "34", "20", "'"}));
    QTest::qWait(50);
    QCOMPARE(Codes().size(), 4);
    QCOMPARE(Measured(), 0);
    QVERIFY(form->warnings.isEmpty());
    QCOMPARE(form->State().run.intRunState, RunIdle);
    QVERIFY(StartShown("Turn on Filament"));
}

// The three communication faults on a real line: the link's warning, then the run's, in
// order (and, when the idle after it gets no echo either, that warning); rows measured before
// the fault stay measured, the rest pending.
void TstE2eRun::CommunicationFaults_data()
{
    QTest::addColumn<int>("intFault"); // 1 no echo, 2 wrong echo, 3 result cut
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<int>("intMeasured");
    // The simulator counts commands from 1: filament, relays, then the points. Its missing
    // echo is for good: no point went out whole, so the tube is only known not to be idle.
    QTest::newRow("no echo on point 1")
        << 1
        << QStringList{"Error, Orvalo failed to echo character in reasonable time", WarnAborted,
                       "The tube may not have been left idle (no anode and screen voltage) due "
                       "to a communication error with the Orvalo"}
        << 0;
    QTest::newRow("wrong echo on point 2")
        << 2 << QStringList{"Error, Orvalo echoed the wrong character", WarnAborted} << 1;
    // Cut after 10 characters: the screen current fields are missing, so point 2 stays
    // pending rather than counting as measured with made-up currents.
    QTest::newRow("result of point 2 cut")
        << 3 << QStringList{"Error, The result string from the Orvalo was interrupted", WarnAborted}
        << 1;
}

void TstE2eRun::CommunicationFaults()
{
    QFETCH(int, intFault);
    QFETCH(QStringList, warnings);
    QFETCH(int, intMeasured);
    SimOptions options = InRange();
    if (intFault == 1) {
        options.intNoEchoCommand = 3;
        options.intNoEchoChar = 1;
    } else if (intFault == 2) {
        options.intWrongEchoCommand = 4;
        options.intWrongEchoChar = 5;
    } else {
        options.intCutResultCommand = 4;
        options.intCutResultAfter = 10;
    }
    StartSimulator(options);
    Type(Ctl::txtMeasNintv, "3");
    Click(Ctl::cmdMeasStart);
    Click(Ctl::cmdMeasStart);
    QCOMPARE(form->warnings, warnings);
    QCOMPARE(Measured(), intMeasured);
    QCOMPARE(Pending(), 4 - intMeasured);
    QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    QVERIFY(StartShown("Measure Curve"));
    if (intFault == 3) {
        // The panel shows the ten characters that came; the row is not taken as measured.
        const QString strPartial = Commands().value(3).strResult;
        QCOMPARE(strPartial.size(), 10);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblStr1"))->text(), strPartial.mid(2, 4));
        QVERIFY(form->State().tables.dblMatrix(1, ColCurve) < 0);
    }
}

// Store and Recall during a run: they act on the tables between two points, the run goes on
// to its end and nothing extra reaches the instrument.
void TstE2eRun::StoreAndRecallDuringRun()
{
    StartSimulator(InRange());
    Type(Ctl::txtMeasStop, "-2");
    Type(Ctl::txtMeasNintv, "3");
    Type(Ctl::txtDelay, "1");
    Click(Ctl::cmdMeasStart);
    int intMeasuredAtStore = -1;
    During([&] { return Measured() == 2 && Codes().count("20") == 3; },
           [&] {
               Click(Ctl::cmdStore);
               intMeasuredAtStore = Measured();
               Click(Ctl::cmdRecall);
           });
    Click(Ctl::cmdMeasStart);
    QCOMPARE(intMeasuredAtStore, 2);
    QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join(QLatin1Char(10))));
    QCOMPARE(Measured(), 4);
    QCOMPARE(Codes(),
             (QStringList{"40", "34", "20", "10", "20", "10", "20", "10", "20", "10", "20"}));
    const MeasMatrix& stored = form->State().tables.dblMatrixStored;
    QCOMPARE(stored.Curve(1), 1);
    QCOMPARE(stored.Curve(2), -1); // the copy was taken between points 2 and 3
    QVERIFY(form->State().tables.blnRecall);
    QCOMPARE(qobject_cast<QPushButton*>(W(Ctl::cmdRecall))->text(), QStringLiteral("Dismiss"));
}

// Save during a run: the file holds the points measured up to the click; the run completes.
void TstE2eRun::SaveDuringRun()
{
    StartSimulator(InRange());
    Type(Ctl::txtMeasStop, "-2");
    Type(Ctl::txtMeasNintv, "3");
    Type(Ctl::txtDelay, "1");
    Click(Ctl::cmdMeasStart);
    const QString strPath = dir.filePath("during.ovd");
    form->strSavePath = strPath;
    QByteArray expected;
    During([&] { return Measured() == 1 && Codes().count("20") == 2; },
           [&] {
               expected = ExpectedFile(-10, -2, 3, {200}, 200, 6.3);
               Click(Ctl::cmdSave);
           });
    Click(Ctl::cmdMeasStart);
    QVERIFY(form->warnings.isEmpty());
    QCOMPARE(Measured(), 4);
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.count('\n'), 2); // header and the one point measured at the click
    QCOMPARE(bytes, expected);
}

// A set-up of 4 curves of 51 points: 200 points are measured, then the run ends.
void TstE2eRun::TwoHundredPointCap()
{
    StartSimulator(InRange());
    Type(Ctl::txtMeasStop, "-2");
    Type(Ctl::txtMeasNintv, "50");
    Type(Ctl::txtVar2, "100 125 150 200");
    Click(Ctl::cmdMeasStart);
    Click(Ctl::cmdMeasStart);
    QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join(QLatin1Char(10))));
    QCOMPARE(Codes().count("10"), 200);
    QCOMPARE(Measured(), 200);
    QCOMPARE(form->State().tables.dblMatrix.Curve(200), 0);
    QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    QVERIFY(StartShown("Measure Curve"));
}

// An EL34 in the pentode type with the anode swept from 20 V: the simulator's readings clip at
// the converter's limit, which it flags with status bit 01. The program does not read that
// bit, yet its one warning at the end counts exactly those points; with the low ranges it
// names the boxes to tick, with both high ranges ticked it says the high range is exceeded.
void TstE2eRun::OverloadWarning()
{
    StartSimulator(PowerTube());
    SetUpAnodeSweep();

    const QRegularExpression rxFirst(
        QStringLiteral("^Overload at (\\d+) of 20 measured points: a current's reading sat at the "
                       "limit of the converter, where a larger current reads the same\\.$"));
    for (const bool blnHigh : {false, true}) {
        qobject_cast<QCheckBox*>(W(Ctl::chkIa20mA))->setChecked(blnHigh);
        qobject_cast<QCheckBox*>(W(Ctl::chkIs5mA))->setChecked(blnHigh);
        const qsizetype intBefore = Commands().size();
        form->warnings.clear();
        Click(Ctl::cmdMeasStart);
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QCOMPARE(Measured(), 20);

        int intFlagged = 0;
        for (const Seen& seen : Commands().mid(intBefore))
            if (!seen.strResult.isEmpty())
                intFlagged += (seen.strResult.left(2).toInt(nullptr, 16) & 0x01) != 0;
        QVERIFY(intFlagged > 0); // the sweep does reach beyond the ranges
        QCOMPARE(form->warnings.size(), 1);
        const QStringList strLines = form->warnings[0].split('\n');
        const QRegularExpressionMatch m = rxFirst.match(strLines.value(0));
        QVERIFY2(m.hasMatch(), qPrintable(form->warnings[0]));
        QCOMPARE(m.captured(1).toInt(), intFlagged);
        QVERIFY(strLines.size() >= 2);
        for (const QString& strLine : strLines.mid(1)) {
            const QRegularExpression rxLine(
                blnHigh ? QStringLiteral("^(Ia|Is) at \\d+ points?: the (anode|screen-grid) "
                                         "current exceeds even the high range "
                                         "\\(\"(Ia > 20|Is > 5) mA\" is ticked\\)\\.$")
                        : QStringLiteral("^(Ia|Is) at \\d+ points?: tick \"(Ia > 20|Is > 5) mA\" "
                                         "and measure again\\.$"));
            QVERIFY2(rxLine.match(strLine).hasMatch(), qPrintable(strLine));
        }
        // The panel still shows the status byte of the last point as received (the idle
        // after it has no result).
        QCOMPARE(Commands().last().strReceived.left(2), QStringLiteral("20"));
        QCOMPARE(qobject_cast<QLabel*>(W(Ctl::lblStat))->text(),
                 Commands()[Commands().size() - 2].strResult.left(2));
    }
}

// With "Keep every finished run", the run is kept as it ends: the bytes Save Data writes, the
// set-up it ran with and a flag for each point whose reading sat at the converter's limit;
// the next tube gets the next label. A run aborted early is not kept.
void TstE2eRun::KeepEveryFinishedRun()
{
    StartSimulator(PowerTube());
    const QString strStore = dir.filePath(QStringLiteral("kept.sqlite"));
    form->UseLibraryOption(strStore);
    // Keep every finished run on, its type given in this session.
    form->LibraryUse().memory = {QStringLiteral("EL34"), QStringLiteral("EL34-07"), true, true};
    SetUpAnodeSweep();
    Click(Ctl::cmdMeasStart);
    QCOMPARE(Measured(), 20);
    const AppState& st = form->State();
    std::vector<PointFlag> flags;
    for (int k = 0; k < 20; ++k)
        if (st.tables.rowSense[size_t(k)].blnIaAtLimit ||
            st.tables.rowSense[size_t(k)].blnIsAtLimit)
            flags.push_back({k + 1, st.tables.rowSense[size_t(k)].blnIaAtLimit,
                             st.tables.rowSense[size_t(k)].blnIsAtLimit});
    QVERIFY(!flags.empty()); // the sweep reaches beyond the low ranges
    const QByteArray finished = DataFileBytes(st.tables.dblMatrix);

    // Aborted at its third point: not kept.
    During([this] { return Measured() >= 2; }, [this] { Click(Ctl::cmdMeasStop); });
    Click(Ctl::cmdMeasStart);
    QVERIFY(Pending() > 0);

    KeptSummary listed;
    KeptMeasurement kept;
    OnlyKeptTube(strStore, listed, kept);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(kept.strType, QStringLiteral("EL34"));
    QCOMPARE(kept.strLabel, QStringLiteral("EL34-07"));
    QCOMPARE(listed.intPoints, 20);
    QVERIFY(kept.flags == flags);
    QVERIFY(kept.setup.has_value());
    QCOMPARE(kept.setup->intMeasType, 2);
    QCOMPARE(kept.setup->dblVar1Start, 20.0);
    QCOMPARE(kept.setup->dblVar1Stop, 400.0);
    QCOMPARE(kept.setup->intNintervals, 9);
    QVERIFY((kept.setup->dblVar2 == std::vector<double>{-4, -20}));
    QCOMPARE(kept.setup->dblConst1, 200.0);
    QCOMPARE(kept.setup->dblDelay, 0.0);
    QCOMPARE(form->LibraryUse().memory.strLabel, QStringLiteral("EL34-08"));
    QCOMPARE(kept.bytes, finished);
}

// A range box ticked and a set-up field changed during a run: the run goes on in the range
// its relay command set and decodes its readings in it, the window says so once, the run is
// kept with what it measured with, and the next run takes the changes.
void TstE2eRun::ChangesDuringRunApplyNext()
{
    StartSimulator(InRange());
    const QString strStore = dir.filePath(QStringLiteral("changed.sqlite"));
    form->UseLibraryOption(strStore);
    form->LibraryUse().memory = {QStringLiteral("12AU7"), QStringLiteral("A-01"), true, true};
    Type(Ctl::txtMeasStop, "-2");
    Type(Ctl::txtMeasNintv, "3");
    Type(Ctl::txtDelay, "1"); // the run's waits let the changes through
    Click(Ctl::cmdMeasStart);
    During([this] { return Measured() == 2 && Codes().count("20") == 3; },
           [this] {
               Click(Ctl::chkIa20mA);
               Type(Ctl::txtMeasStop, "-4");
           });
    Click(Ctl::cmdMeasStart);
    QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join(QLatin1Char(10))));
    QCOMPARE(form->notices,
             QStringList{"Changed during the run: Ia > 20 mA. This run goes on as it started; "
                         "the change applies from the next run."});
    QCOMPARE(Codes(),
             (QStringList{"40", "34", "20", "10", "20", "10", "20", "10", "20", "10", "20"}));
    const AppState& st = form->State();
    const QList<Seen> seen = Commands();
    for (int k = 0; k < 4; ++k) {
        double dblIa = 0, dblIs = 0;
        Currents(seen[3 + 2 * k].strResult, dblIa, dblIs);
        QVERIFY2(std::fabs(st.tables.dblMatrix(k, ColIa) - dblIa) < 1e-9,
                 qPrintable(QString::number(k)));
    }
    QCOMPARE(st.tables.dblMatrix(3, ColVg), -2.0);

    KeptSummary listed;
    KeptMeasurement kept;
    OnlyKeptTube(strStore, listed, kept);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(kept.setup.has_value());
    QCOMPARE(kept.setup->dblVar1Stop, -2.0);
    QVERIFY(!kept.setup->blnIa20mA);

    // The next run: the high range's relay command, the new stop, no notice.
    form->notices.clear();
    Type(Ctl::txtDelay, "0");
    const qsizetype intBefore = Commands().size();
    Click(Ctl::cmdMeasStart);
    QVERIFY(form->notices.isEmpty());
    QCOMPARE(Commands()[intBefore].strReceived.left(2), QStringLiteral("35"));
    QCOMPARE(st.tables.dblMatrix(3, ColVg), -4.0);
    QVERIFY(st.tables.rowSense[0].blnIaHigh);
}

QTEST_MAIN(TstE2eRun)
#include "tst_e2e_run.moc"
