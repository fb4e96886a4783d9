// Closing the window with the filament on, against the simulated instrument: what each answer
// of the question puts on the wire, and a close during a run, which first ends the run at the
// point in progress. The real window and its real question box; the box is answered by
// pressing its buttons.
#include "Form1.h"
#include "FreeSimServer.h"
#include "ModalAnswer.h"
#include "QtSerialPort.h"
#include "SessionWait.h"
#include "SimServer.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class TstE2eClose : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
        std::string strError;
        server = StartFreeSimServer(SimOptions{}, {}, strError);
        QVERIFY2(server, strError.c_str());
        form = new Form1(
            std::make_unique<QtSerialPort>(),
            {QString::fromStdString(server->DevicePath()), QString(), QString(), QString()});
        form->Form_Load();
        form->ShowWindow();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    void cleanup()
    {
        qDeleteAll(findChildren<QTimer*>());
        if (server && QTest::currentTestFailed()) {
            QString strName = QStringLiteral("%1/transcript-%2")
                                  .arg(QT_TESTCASE_BUILDDIR, QTest::currentTestFunction());
            if (QTest::currentDataTag())
                strName +=
                    QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag())
                                           .replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
            QFile f(strName + QStringLiteral(".txt"));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::fromStdString(server->TranscriptText()));
            qWarning("wire transcript written to %s", qPrintable(f.fileName()));
        }
        delete form;
        form = nullptr;
        if (server)
            server->Stop();
        server.reset();
    }

    // Each answer, with the filament switched on and no run: the commands the instrument got,
    // whether the window closed, and whether the filament is on at the instrument afterwards.
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("filamentOn");
        const QString strOn = "40000000000000006A";
        const QString strOff = "400000000000000000";
        QTest::newRow("Switch Off and Close")
            << "Switch Off and Close" << QStringList{strOn, strOff} << true << false;
        QTest::newRow("Leave On and Close")
            << "Leave On and Close" << QStringList{strOn} << true << true;
        QTest::newRow("Cancel") << "Cancel" << QStringList{strOn} << false << true;
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, received);
        QFETCH(bool, closed);
        QFETCH(bool, filamentOn);
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QVERIFY(WaitForRest(*form));
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QTRY_VERIFY(server->Settings().FilamentOn());

        QString strQuestion, strDefault;
        WhenModal(this, [&](QDialog* box) {
            auto* msg = qobject_cast<QMessageBox*>(box);
            QVERIFY(msg);
            strQuestion = msg->text();
            strDefault = msg->defaultButton() ? msg->defaultButton()->text() : QString();
            QVERIFY(ClickButton(box, answer));
        });
        // Switch Off closes once the filament-off has gone out.
        QCOMPARE(form->close(), closed && answer != "Switch Off and Close");
        QTRY_COMPARE(form->isVisible(), !closed);
        QCOMPARE(strQuestion, QStringLiteral("The filament is on. Switch it off before closing?"));
        QCOMPARE(strDefault, QStringLiteral("Switch Off and Close"));
        QCOMPARE(Received(), received);
        QCOMPARE(form->isVisible(), !closed);
        QCOMPARE(form->Port().IsOpen(), !closed);
        QCOMPARE(server->Settings().FilamentOn(), filamentOn);
        if (!closed)
            QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    }

    // Closed during a run: the point in progress is completed, the tube left idle, then the
    // question; Switch Off sends the filament-off command after that and nothing else.
    void duringRun()
    {
        auto* txtDelay = qobject_cast<QLineEdit*>(form->Widget(Ctl::txtDelay));
        txtDelay->setFocus(Qt::TabFocusReason);
        txtDelay->selectAll();
        QTest::keyClicks(txtDelay, "1");
        QTest::keyClick(txtDelay, Qt::Key_Return);
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // filament on
        QVERIFY(WaitForRest(*form));
        QTimer poll;
        poll.setInterval(2);
        bool blnClosed = true;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (Received().size() < 3) // filament, relays, the first point's set-points
                return;
            poll.stop();
            blnClosed = form->close();
            WhenModal(this,
                      [](QDialog* box) { QVERIFY(ClickButton(box, "Switch Off and Close")); });
        });
        poll.start();
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // the run
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), 60000);                  // closed during the run
        QVERIFY(!blnClosed); // held until the run has ended
        QTRY_VERIFY(!form->isVisible());
        QStringList codes;
        for (const QString& s : Received())
            codes << s.left(2);
        QCOMPARE(codes, (QStringList{"40", "34", "20", "10", "20", "40"}));
        QCOMPARE(Received().constLast(), QStringLiteral("400000000000000000"));
        QCOMPARE(form->State().tables.dblMatrix.Curve(0), 1);
        QVERIFY(form->State().tables.dblMatrix.Curve(1) < 0);
        QVERIFY(!form->Port().IsOpen());
        QVERIFY(!server->Settings().FilamentOn());
    }

private:
    QStringList Received() const
    {
        QStringList out;
        for (const SimCommandRecord& rec : server->Commands())
            out << QString::fromStdString(rec.strReceived);
        return out;
    }

    std::unique_ptr<SimServer> server;
    Form1* form = nullptr;
};

QTEST_MAIN(TstE2eClose)
#include "tst_e2e_close.moc"
