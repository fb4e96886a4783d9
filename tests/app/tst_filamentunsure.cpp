// A filament-off command that failed leaves the filament possibly on: closing asks about it, and
// the ways of ending without a question (a signal, the display gone) switch it off once more.
#include "ClosePrompt.h"
#include "DisplayWatch.h"
#include "FakeClock.h"
#include "FakeInstrument.h"
#include "FakeSerialPort.h"
#include "ModalAnswer.h"
#include "ShownWindow.h"
#include "TestWindow.h"

#include <QMessageBox>
#include <QtTest>

namespace
{
const QByteArray FilamentOff = "400000000000000000";
}

class TstFilamentUnsure : public QObject
{
    Q_OBJECT

    FakeClock clock;

private slots:
    void failedSwitchOffIsSwitchedOffAtTheEnd_data()
    {
        QTest::addColumn<QString>("strEnd");
        QTest::newRow("closed, switch off") << "switch off";
        QTest::newRow("signal") << "signal";
        QTest::newRow("display gone") << "display";
    }
    void failedSwitchOffIsSwitchedOffAtTheEnd()
    {
        QFETCH(QString, strEnd);
        auto fake = std::make_unique<FakeSerialPort>(clock);
        FakeSerialPort* port = fake.get();
        ActLikeInstrument(*port);
        TestWindow form(std::move(fake), {"/dev/fake1", QString(), QString(), QString()});
        QVERIFY(LoadAndShow(form));
        QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QCOMPARE(form.State().run.intRunState, RunFilamentOn);

        port->onWrite = nullptr; // the instrument stops answering: Abort's filament-off fails
        QTest::mouseClick(form.Widget(Ctl::cmdMeasStop), Qt::LeftButton);
        QVERIFY2(form.warnings.join('|').contains("not turned off"),
                 qPrintable(form.warnings.join('|')));
        QCOMPARE(form.State().run.intRunState, RunIdle);
        QVERIFY(FilamentIsOn(form.State().run));

        ActLikeInstrument(*port);
        const qsizetype intBefore = port->written.size();
        QStringList strAsked;
        if (strEnd == "switch off") {
            WhenModal(this, [&](QDialog* box) {
                strAsked << qobject_cast<QMessageBox*>(box)->text();
                QVERIFY(ClickButton(box, "Switch Off and Close"));
            });
            QVERIFY(!form.close()); // once the filament-off has gone out
            QTRY_VERIFY(!form.isVisible());
        } else if (strEnd == "signal") {
            form.EndOnSignal();
            QTRY_VERIFY(!form.isVisible());
        } else {
            const DisplayWatch watch([&form] { form.EndOnDisplayLost(); });
            qWarning("This plugin does not support raise()"); // any other warning: nothing
            QCOMPARE(port->written.size(), intBefore);
            qWarning("The X11 connection broke (error 1). Did the X11 server die?");
            qWarning("The X11 connection broke (error 1). Did the X11 server die?"); // once
        }
        QCOMPARE(port->written.mid(intBefore), FilamentOff);
        QVERIFY(!port->IsOpen());
        QVERIFY(!FilamentIsOn(form.State().run));
        if (strEnd == "switch off")
            QCOMPARE(strAsked, QStringList{"The filament may be on: the command to switch it off "
                                           "failed. Switch it off before closing?"});
    }

    // The display gone during a run: esc switches everything off at once, as the run will not
    // get back to the event loop, and nothing goes out after it.
    void displayGoneDuringRun()
    {
        auto fake = std::make_unique<FakeSerialPort>(clock);
        FakeSerialPort* port = fake.get();
        ActLikeInstrument(*port);
        TestWindow form(std::move(fake), {"/dev/fake1", QString(), QString(), QString()});
        QVERIFY(LoadAndShow(form));
        QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        const DisplayWatch watch([&form] { form.EndOnDisplayLost(); });
        const qsizetype intAt = port->written.size() + 4 * 18; // relays and three points
        qsizetype intSeen = -1; // what had gone out when the loss was seen
        port->onWrite = [&, echo = port->onWrite](char c) {
            echo(c);
            if (port->written.size() == intAt) // seen at the next event processing
                QTimer::singleShot(0, [&] {
                    intSeen = port->written.size();
                    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
                });
        };
        QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QVERIFY(port->written.size() > intAt);
        QVERIFY(intSeen >= intAt && intSeen < intAt + 18); // within the fourth point's command
        QCOMPARE(port->written.indexOf('\''), intSeen);    // esc at once
        QCOMPARE(port->written.size(), intSeen + 1);       // and nothing after it
    }
};

QTEST_MAIN(TstFilamentUnsure)
#include "tst_filamentunsure.moc"
