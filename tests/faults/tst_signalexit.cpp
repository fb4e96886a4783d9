#include "FreeSimServer.h"
#include "QtSerialPort.h"
#include "SerialLock.h"
#include "SignalWatch.h"
#include "SimServer.h"
#include "TestWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace
{

// The simulator on a terminal of its own until the test ends: a server that ended when the
// port closed would give its number to the next terminal made, and a lock file found then
// might be that one's.
std::unique_ptr<SimServer> StartSimulator(const SimOptions& options, std::string& strError)
{
    SimServer::Config config;
    config.blnEndOnClose = false;
    return StartFreeSimServer(options, config, strError);
}

// Under load the window takes its time to finish the point and switch off.
constexpr int EndTimeoutMs = 30000;

} // namespace

// A signal during a run ends the program as closing the window does: the point in progress
// is completed, the filament-off command goes out, the port is closed and its lock is gone.
class TstSignalExit : public QObject
{
    Q_OBJECT
private slots:
    void SignalDuringRun_data();
    void SignalDuringRun();
    void SignalWhileWarningShown();
};

void TstSignalExit::SignalDuringRun_data()
{
    QTest::addColumn<int>("intSignal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TstSignalExit::SignalDuringRun()
{
    QFETCH(int, intSignal);
    if (!SimServer::Available())
        QSKIP("no pseudo-terminals on this platform");
    std::string strError;
    const std::unique_ptr<SimServer> sim = StartSimulator(SimOptions{}, strError);
    QVERIFY2(sim, strError.c_str());
    SimServer& server = *sim;
    const QString strDevice = QString::fromStdString(server.DevicePath());
    TestWindow form(std::make_unique<QtSerialPort>(), {strDevice, QString(), QString(), QString()});
    form.Form_Load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const SignalWatch watch([&form](int) { form.EndOnSignal(); });
    QVERIFY(watch.IsWatching());

    auto* delay = qobject_cast<QLineEdit*>(form.Widget(Ctl::txtDelay));
    delay->setFocus(Qt::TabFocusReason);
    delay->selectAll();
    QTest::keyClicks(delay, "1");
    QTest::keyClick(delay, Qt::Key_Return);
    QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
    QCOMPARE(form.State().run.intRunState, RunFilamentOn);

    // The signal comes during the delay wait of the second point.
    bool blnLockHeld = false;
    QTimer timer;
    timer.setInterval(2);
    connect(&timer, &QTimer::timeout, &timer, [&] {
        int intSets = 0;
        for (const SimCommandRecord& rec : server.Commands())
            intSets += rec.strReceived.rfind("20", 0) == 0;
        if (intSets < 2)
            return;
        timer.stop();
        blnLockHeld = !FindSerialLock(strDevice).strPath.isEmpty();
        ::kill(::getpid(), intSignal);
    });
    timer.start();
    QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), EndTimeoutMs);

    QStringList codes;
    for (const SimCommandRecord& rec : server.Commands())
        codes << QString::fromStdString(rec.strReceived).left(2);
    // Filament, relays, the first point, the second completed, the idle, filament off.
    QCOMPARE(codes.size(), 8);
    QCOMPARE(codes.mid(2), (QStringList{"20", "10", "20", "10", "20", "40"}));
    QCOMPARE(server.Commands().back().strReceived, std::string("400000000000000000"));
    QVERIFY(!server.Settings().FilamentOn());
    QCOMPARE(form.State().run.intRunState, RunIdle);
    QVERIFY(form.warnings.isEmpty());
    QVERIFY(!form.Port().IsOpen());
    QVERIFY(blnLockHeld);
    QVERIFY(FindSerialLock(strDevice).strPath.isEmpty());
}

// A signal while a warning box of an exchange is open (a wrong echo of the filament command):
// the box is dismissed instead of waiting for a click, and the filament-off command follows
// once the exchange has returned.
void TstSignalExit::SignalWhileWarningShown()
{
    if (!SimServer::Available())
        QSKIP("no pseudo-terminals on this platform");
    SimOptions options;
    options.intWrongEchoCommand = 1;
    options.intWrongEchoChar = 1;
    std::string strError;
    const std::unique_ptr<SimServer> sim = StartSimulator(options, strError);
    QVERIFY2(sim, strError.c_str());
    SimServer& server = *sim;
    const QString strDevice = QString::fromStdString(server.DevicePath());
    Form1 form(std::make_unique<QtSerialPort>(), {strDevice, QString(), QString(), QString()});
    form.Form_Load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const SignalWatch watch([&form](int) { form.EndOnSignal(); });

    QString strShown;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, &timer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer.stop();
        strShown = box->text();
        ::kill(::getpid(), SIGTERM);
    });
    timer.start();
    QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), EndTimeoutMs);

    QCOMPARE(strShown, QStringLiteral("Error, Orvalo echoed the wrong character"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    std::string strReceived;
    for (const SimCommandRecord& rec : server.Commands())
        strReceived += rec.strReceived;
    QCOMPARE(strReceived, std::string("4") + "400000000000000000");
    QCOMPARE(form.State().run.intRunState, RunIdle);
    QVERIFY(!form.Port().IsOpen());
    QVERIFY(FindSerialLock(strDevice).strPath.isEmpty());
}

QTEST_MAIN(TstSignalExit)
#include "tst_signalexit.moc"
