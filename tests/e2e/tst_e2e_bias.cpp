// Bias Test… through the real window against the simulated instrument: the target reached and
// gm as the tube's model gives it, with the window's Vf; refused while the instrument is not
// free for it.
#include "BiasTestDialog.h"
#include "CommandString.h"
#include "InstrumentCommands.h"
#include "InstrumentScale.h"
#include "ModalAnswer.h"
#include "SimWindow.h"
#include "TubeModel.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

class TstE2eBias : public QObject, private SimWindow
{
    Q_OBJECT

    // The action's dialog with the target typed in.
    BiasTestDialog* OpenDialog(const QString& strVa, const QString& strIa)
    {
        QAction* act = form->findChild<QAction*>(QStringLiteral("actBiasTest"));
        if (!act)
            return nullptr;
        act->trigger();
        auto* dialog = form->findChild<BiasTestDialog*>();
        if (!dialog)
            return nullptr;
        dialog->setProperty(DrivenProperty, true); // the test runs in it for seconds
        dialog->findChild<QLineEdit*>(QStringLiteral("txtBiasVa"))->setText(strVa);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtBiasIa"))->setText(strIa);
        return dialog;
    }
    static QString Label(BiasTestDialog* dialog, const char* strName)
    {
        return dialog->findChild<QLabel*>(QString::fromLatin1(strName))->text();
    }
    static double Figure(const QString& strText, const QString& strName)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1 (-?[0-9.]+) ").arg(strName),
                               QRegularExpression::MultilineOption)
                .match(strText);
        return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
    }
    // Commands the simulator received at the anode voltage dblVa.
    int CommandsAtVa(double dblVa) const
    {
        const std::string strVa = HexText(VaCode(dblVa)).toStdString();
        int n = 0;
        for (const SimCommandRecord& rec : server->Commands())
            n += rec.strReceived.rfind("10", 0) == 0 && rec.strReceived.substr(2, 4) == strVa;
        return n;
    }

private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
        SimOptions options;
        options.strTube = "12AU7";
        Start(options);
    }
    void cleanup() { Stop(); }

    // Va 250 V, Ia 10 mA: Ia within 1 % of the target, gm within 10 % of the model's slope at
    // the Vg found, a countdown while it settled, every point command with the Vf field's
    // voltage, and the idle last.
    void reachesTarget()
    {
        Type(Ctl::txtConst2, "6"); // the Vf field of the first type
        Click(Ctl::cmdMeasStart);  // filament on
        BiasTestDialog* dialog = OpenDialog("250", "10");
        QVERIFY(dialog);
        QVERIFY2(Label(dialog, "lblBiasVf").startsWith("6 V"),
                 qPrintable(Label(dialog, "lblBiasVf")));
        QStringList progress;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const QString str = Label(dialog, "lblBiasProgress");
            if (progress.isEmpty() || progress.last() != str)
                progress << str;
        });
        watch.start(200);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdBiasStart")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Running(), 60000);
        watch.stop();
        const QString strResult = Label(dialog, "lblBiasResult");
        QVERIFY2(!strResult.isEmpty(), qPrintable(Label(dialog, "lblBiasProgress")));
        QCOMPARE(form->warnings, QStringList());

        qInfo("%s", qPrintable(QString(strResult).replace('\n', "; ")));
        const double dblIa = Figure(strResult, "Ia"), dblVg = Figure(strResult, "Vg"),
                     dblGm = Figure(strResult, "gm");
        QVERIFY2(std::abs(dblIa - 10) <= 0.1, qPrintable(strResult));
        const TubeParams* tube = FindTube("12AU7");
        QVERIFY(tube);
        const double dblModelGm = (TubeModelCurrents(*tube, 250, 0, dblVg + 0.05, 6.3).dblIa -
                                   TubeModelCurrents(*tube, 250, 0, dblVg - 0.05, 6.3).dblIa) /
                                  0.1;
        QVERIFY2(
            std::abs(dblGm - dblModelGm) <= 0.1 * dblModelGm,
            qPrintable(QStringLiteral("%1 against the model's %2").arg(dblGm).arg(dblModelGm)));
        QVERIFY2(progress.filter(QRegularExpression("settling, \\d+ s left")).size() >= 3,
                 qPrintable(progress.join(" | ")));

        const std::vector<SimCommandRecord> all = server->Commands();
        const std::string strVf = HexText(VfCode(6.0)).toStdString();
        for (const SimCommandRecord& rec : all)
            if (rec.strReceived.rfind("10", 0) == 0)
                QCOMPARE(QString::fromStdString(rec.strReceived.substr(14, 4)),
                         QString::fromStdString(strVf));
        RunStatus idle;
        idle.blnRangeRelais = true;
        idle.dblFilamentVf = 6.0;
        QCOMPARE(QString::fromStdString(all.back().strReceived), IdleCommand(idle));
        QCOMPARE(form->State().run.intRunState, static_cast<int16_t>(RunFilamentOn));
        QVERIFY(form->Widget(Ctl::cmdMeasStart)->isEnabled());
    }

    // Closed while the test runs, by any path (done() as well as reject()): the test stops at
    // its next reading and sends the idle, and only then does the dialog close and go.
    void closedWhileRunning()
    {
        Type(Ctl::txtConst2, "6");
        Click(Ctl::cmdMeasStart);
        QPointer<BiasTestDialog> dialog = OpenDialog("250", "10");
        QVERIFY(dialog);
        QTimer::singleShot(1000, dialog, [dialog] { dialog->done(QDialog::Rejected); });
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdBiasStart")),
                          Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        const std::vector<SimCommandRecord> all = server->Commands();
        QVERIFY(!all.empty());
        RunStatus idle;
        idle.blnRangeRelais = true;
        idle.dblFilamentVf = 6.0;
        QCOMPARE(QString::fromStdString(all.back().strReceived), IdleCommand(idle));
    }

    // With the filament off, and while a run measures, Start says why and nothing of the test
    // reaches the instrument.
    void refusedWhenNotFree_data()
    {
        QTest::addColumn<bool>("duringRun");
        QTest::addColumn<QString>("why");
        QTest::newRow("filament off") << false << "Turn on the filament";
        QTest::newRow("run in progress") << true << "busy";
    }
    void refusedWhenNotFree()
    {
        QFETCH(bool, duringRun);
        QFETCH(QString, why);
        QString strProgress;
        bool blnMeasuring = false;
        const auto Try = [&] {
            blnMeasuring = form->State().run.intRunState == RunMeasuring;
            BiasTestDialog* dialog = OpenDialog("250", "10");
            if (!dialog)
                return;
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdBiasStart")),
                              Qt::LeftButton);
            strProgress = Label(dialog, "lblBiasProgress");
            dialog->reject();
        };
        if (duringRun) {
            Type(Ctl::txtMeasNintv, "4");
            Type(Ctl::txtDelay, "1");
            Click(Ctl::cmdMeasStart); // filament on
            QTimer::singleShot(1500, this, Try);
            Click(Ctl::cmdMeasStart);
            QVERIFY(blnMeasuring);
        } else {
            Try();
        }
        QVERIFY2(strProgress.contains(why), qPrintable(strProgress));
        QCOMPARE(CommandsAtVa(250), 0);
    }
};

QTEST_MAIN(TstE2eBias)
#include "tst_e2e_bias.moc"
