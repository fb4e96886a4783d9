// The communication faults through the real window against the simulated instrument: after
// each kind the line is left quiet, the idle command goes out, and only then come the
// warnings; an idle without an echo names the voltages the tube may still be at.
#include "SimWindow.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace
{

const QString WarnNoEcho =
    QStringLiteral("Error, Orvalo failed to echo character in reasonable time");
const QString WarnWrongEcho = QStringLiteral("Error, Orvalo echoed the wrong character");
const QString WarnInterrupted =
    QStringLiteral("Error, The result string from the Orvalo was interrupted");
const QString WarnAborted =
    QStringLiteral("The measurement was aborted due to a communication problem with the Orvalo");
// The idle of the first measurement type's grid sweep: Vg 0 V in the narrow range, Vf 6.3 V.
const std::string IdleCommand = "2000000000030E006A";

enum class Kind { LostEcho, NoEchoForGood, WrongEcho, CutResult, NoResult, Garbled };

} // namespace

class TstE2eFaults : public QObject, private SimWindow
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
    }
    void cleanup() { Stop(); }

    // The 12AU7 in the first type, Vg -10 to -2 V in 3 intervals at Va 200 V; the fault on the
    // second point (the simulator's command 4: filament, relays, then the points).
    void IdleBeforeWarnings_data()
    {
        QTest::addColumn<int>("intKind");
        QTest::addColumn<QStringList>("warnings"); // a last entry "^..." is a pattern
        QTest::addColumn<double>("dblDetectS");    // s from the fault's command to its detection
        // Whether the idle gets through; without echoes only its first character goes out.
        QTest::addColumn<bool>("blnIdleTaken");
        QTest::newRow("echo lost once, from character 5")
            << int(Kind::LostEcho) << QStringList{WarnNoEcho, WarnAborted} << 3.0 << true;
        QTest::newRow("no echo for good, from character 5")
            << int(Kind::NoEchoForGood)
            << QStringList{WarnNoEcho, WarnAborted,
                           "^The Orvalo did not take the idle command: the tube may still be at "
                           "the last point's voltages, Va 200 V, Vs \\S+ V, Vg -10 V, with the "
                           "filament on\\. Switch the Orvalo off\\.$"}
            << 3.0 << false;
        QTest::newRow("wrong echo")
            << int(Kind::WrongEcho) << QStringList{WarnWrongEcho, WarnAborted} << 0.0 << true;
        QTest::newRow("result cut after 20 characters")
            << int(Kind::CutResult) << QStringList{WarnInterrupted, WarnAborted} << 30.0 << true;
        QTest::newRow("no result")
            << int(Kind::NoResult) << QStringList{WarnInterrupted, WarnAborted} << 30.0 << true;
    }
    void IdleBeforeWarnings()
    {
        QFETCH(int, intKind);
        QFETCH(QStringList, warnings);
        QFETCH(double, dblDetectS);
        QFETCH(bool, blnIdleTaken);
        SimOptions options;
        options.strTube = "12AU7";
        switch (static_cast<Kind>(intKind)) {
        case Kind::LostEcho:
            options.intLoseEchoCommand = 4;
            options.intLoseEchoChar = 5;
            break;
        case Kind::NoEchoForGood:
            options.intNoEchoCommand = 4;
            options.intNoEchoChar = 5;
            break;
        case Kind::WrongEcho:
            options.intWrongEchoCommand = 4;
            options.intWrongEchoChar = 5;
            break;
        case Kind::CutResult:
            options.intCutResultCommand = 4;
            options.intCutResultAfter = 20;
            break;
        default:
            options.intCutResultCommand = 4;
            options.intCutResultAfter = 0;
            break;
        }
        Start(options);
        Type(Ctl::txtMeasStop, "-2");
        Type(Ctl::txtMeasNintv, "3");
        Click(Ctl::cmdMeasStart); // filament on
        size_t intSentAtWarning = 0;
        form->onWarning = [&](const QString&) {
            if (intSentAtWarning == 0)
                intSentAtWarning = server->Commands().size();
        };
        Click(Ctl::cmdMeasStart);

        const QRegularExpression rxLast(warnings.last());
        QCOMPARE(form->warnings.size(), warnings.size());
        for (qsizetype k = 0; k < warnings.size(); ++k) {
            if (warnings[k].startsWith('^'))
                QVERIFY2(rxLast.match(form->warnings[k]).hasMatch(), qPrintable(form->warnings[k]));
            else
                QCOMPARE(form->warnings[k], warnings[k]);
        }
        // The faulted command, then the idle, then nothing: the warnings came after it.
        const std::vector<SimCommandRecord> cmds = server->Commands();
        QCOMPARE(cmds.size(), size_t(5));
        QCOMPARE(cmds[4].strReceived, blnIdleTaken ? IdleCommand : IdleCommand.substr(0, 1));
        QCOMPARE(intSentAtWarning, cmds.size());
        // The idle waited for the fault to be seen and then for 1.5 s of quiet.
        const double dblApartS = (cmds[4].dblStartMs - cmds[3].dblStartMs) / 1000.0;
        QVERIFY2(dblApartS >= dblDetectS + 1.5 && dblApartS < dblDetectS + 3.0,
                 qPrintable(QString::number(dblApartS)));
        // The instrument took it: the anode and screen supplies are at 0.
        if (blnIdleTaken) {
            QCOMPARE(server->Settings().intVaCode, 0);
            QCOMPARE(server->Settings().intVsCode, 0);
        }
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
    }

    // A garbled result is kept and counted in the end note; the run goes on and ends with the
    // idle before the note.
    void GarbledResultThenIdle()
    {
        SimOptions options;
        options.strTube = "12AU7";
        options.intGarbleResultCommand = 4;
        Start(options);
        Type(Ctl::txtMeasStop, "-2");
        Type(Ctl::txtMeasNintv, "3");
        Click(Ctl::cmdMeasStart);
        size_t intSentAtWarning = 0;
        form->onWarning = [&](const QString&) {
            if (intSentAtWarning == 0)
                intSentAtWarning = server->Commands().size();
        };
        Click(Ctl::cmdMeasStart);
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].startsWith("Communication fault at 1 of 4 measured points"),
                 qPrintable(form->warnings[0]));
        const std::vector<SimCommandRecord> cmds = server->Commands();
        QCOMPARE(cmds.size(), size_t(7));
        QCOMPARE(cmds.back().strReceived, IdleCommand);
        QCOMPARE(intSentAtWarning, cmds.size());
    }
};

QTEST_MAIN(TstE2eFaults)
#include "tst_e2e_faults.moc"
