// orvalo-analyse --fit --stage --swing run as scripts run them: the "stage" member of the JSON
// on the model fitted to a measured 12AX7, its text lines, and the refusals (one line on
// standard error, status 2, nothing on standard output).
#include "AnalyseOptions.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "ProgramRun.h"
#include "Stage.h"
#include "TestFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Runs the program whose path the build puts in ORVALO_ANALYSE and judges nothing itself: each
// caller checks exit status, output and errors.
ProgramRun Analyse(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_ANALYSE), strArgs);
}

// The stage on the tube the file was made from (KorenFamily.h's 12AX7): a fit of its curves
// must give nearly the same.
StageResult TrueStage(const QString& strSpec, double dblSwing)
{
    // The constants go in by position, so their order has to follow the params member of
    // StageTube; the fourth is 0 here.
    const KorenTriode t;
    StageTube tube;
    tube.params = {t.MU, t.EX, t.KG1, 0, t.KP, t.KVB};
    QString strError;
    // The circuit text goes through the argument parser, not a hand-built StageCircuit, so a row's
    // text is written once and serves both the program run and this reference.
    const AnalyseArguments args =
        ParseAnalyseArguments({"--fit", "triode", "--stage", strSpec, "x.ovd"});
    return SolveStage(tube, args.options.stage.value_or(StageCircuit{}), dblSwing);
}

} // namespace

// The tests share one curve file, written before them and only read afterwards. Qt Test calls each
// _data slot first, then runs the slot of the same name once per row.
class TstAnalyseStage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString strTube;

private slots:
    // If a check fails here, Qt Test runs none of the other tests, so they can rely on strTube
    // naming a written file.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Grid voltages run from -3 to 0 V and anode voltages from 40 to 400 V. That upper end
        // matters to the 700 V row of stageJson, which expects a note. The C locale fixes the
        // number format whatever the machine's settings.
        strTube = WriteTestFile(dir, "12ax7.ovd",
                                DataFileBytes(MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5),
                                                                           Steps(40, 400, 20))),
                                              QLocale::c()));
    }

    void stageJson_data()
    {
        QTest::addColumn<QString>("strSpec");
        QTest::addColumn<double>("dblSwing"); // -1: --swing not given
        QTest::addColumn<bool>("blnNote");
        QTest::newRow("bypassed, default swing") << "Bplus=250,Ra=100k,Rk=1.5k" << -1.0 << false;
        QTest::newRow("unbypassed, loaded")
            << "Bplus=250,Ra=100k,Rk=1.5k,RL=220k,unbypassed" << 10.0 << false;
        QTest::newRow("fixed bias") << "Bplus=250,Ra=100k,Vg=-1.5" << 20.0 << false;
        QTest::newRow("beyond the measured anode voltage")
            << "Bplus=700,Ra=100k,Rk=1.5k" << 5.0 << true;
    }
    // Compares two routes to the same stage: the program's, through the file and the fit, and
    // TrueStage's, straight from the tube's constants.
    void stageJson()
    {
        QFETCH(QString, strSpec);
        QFETCH(double, dblSwing);
        QFETCH(bool, blnNote);
        QStringList strArgs{"--json", "--fit", "triode", "--stage", strSpec};
        if (dblSwing >= 0)
            strArgs << "--swing" << QString::number(dblSwing);
        const ProgramRun r = Analyse(strArgs << strTube);
        // Checked before the exit status so that a failing run shows its message in the test log.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        // A missing "stage" turns into an empty object here and then fails at the comparison of
        // keys.
        const QJsonObject stage = QJsonDocument::fromJson(r.out)
                                      .object()
                                      .value("files")
                                      .toArray()[0]
                                      .toObject()
                                      .value("stage")
                                      .toObject();
        QStringList keys = stage.keys();
        keys.sort();
        QStringList expected{"Va",         "Vg",           "Ia_mA",     "gain",
                             "gain_db",    "headroom_Vpk", "swing_Vpk", "thd_percent",
                             "h2_percent", "h3_percent",   "note"};
        expected.sort();
        // The match is exact: a member added to or dropped from the JSON fails here until the list
        // is changed too.
        QCOMPARE(keys, expected);

        // Pins the program's default swing at 1 V peak: a row with -1 passes no --swing, yet is
        // compared with the stage solved for 1.0.
        const double dblAsked = dblSwing >= 0 ? dblSwing : 1.0;
        const StageResult truth = TrueStage(strSpec, dblAsked);
        QVERIFY2(truth.blnOk, truth.strError.c_str());
        // The tolerance is a fraction of the true value's size, so it works for the negative gain
        // and bias too: a true gain of -60 with 0.01 allows 0.6 either way. A member that is
        // missing or not a number becomes NAN, which fails the comparison.
        auto near = [&](const char* strKey, double dblTrue, double dblRelative) {
            const double dbl = stage.value(strKey).toDouble(NAN);
            const bool blnOk = std::fabs(dbl - dblTrue) <= dblRelative * std::fabs(dblTrue);
            if (!blnOk)
                qWarning("%s: %g from the fit, %g on the tube itself", strKey, dbl, dblTrue);
            return blnOk;
        };
        // The file keeps the currents to 0.01 mA: the fitted model is that close to the tube.
        QVERIFY(near("Va", truth.dblVa, 0.005));
        QVERIFY(near("Vg", truth.dblVg, 0.01));
        QVERIFY(near("Ia_mA", truth.dblIa, 0.01));
        QVERIFY(near("gain", truth.dblGain, 0.01));
        // Tested apart from the truth, since a sign lost on both routes would still pass near().
        QVERIFY(stage.value("gain").toDouble() < 0);
        QVERIFY(near("gain_db", truth.dblGainDb, 0.01));
        QVERIFY(near("headroom_Vpk", truth.dblHeadroom, 0.02));
        // Exact, because the swing asked for is reported back, not fitted.
        QCOMPARE(stage.value("swing_Vpk").toDouble(), dblAsked);
        QVERIFY(near("thd_percent", truth.dblThd, 0.05));
        QVERIFY(near("h2_percent", truth.dblH2, 0.05));
        // Only the type is checked for the third harmonic; its value is held to no tolerance.
        QVERIFY(stage.value("h3_percent").isDouble());
        // The note member is present in every row: a string when there is something to say,
        // otherwise null.
        QCOMPARE(stage.value("note").isString(), blnNote);
        if (blnNote)
            QVERIFY(stage.value("note").toString().contains("outside the measured curves"));
        else
            QVERIFY(stage.value("note").isNull());
    }

    // Also covers the joined form --swing=5, where stageJson passes the option and its value
    // separately.
    void textReport()
    {
        const ProgramRun r = Analyse(
            {"--fit", "triode", "--stage", "Bplus=250,Ra=100k,Rk=1.5k", "--swing=5", strTube});
        QCOMPARE(r.intExit, 0);
        const QString strOut = QString::fromUtf8(r.out);
        // The fragments leave out the figures that depend on the fit. A leading line break and two
        // spaces pin the start and indent of a line, and "gain -" pins the sign.
        for (const char* strLine :
             {"\n  stage (B+ 250 V, Ra 100k, Rk 1.5k bypassed): Va ", "\n  stage gain -",
              " V peak (the tube cuts off)\n", "\n  stage at 5 V peak out ("})
            QVERIFY2(strOut.contains(strLine), qPrintable(strOut));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        QTest::newRow("resistor 0")
            << QStringList{"--fit", "triode", "--stage", "Bplus=250,Ra=0,Rk=1.5k"}
            << "--stage Bplus=250,Ra=0,Rk=1.5k: Ra 0: a resistor must be above 0 ohm";
        QTest::newRow("stage without fit") << QStringList{"--stage", "Bplus=250,Ra=100k,Rk=1k"}
                                           << "--stage is solved on the fitted model";
        QTest::newRow("swing without stage") << QStringList{"--fit", "triode", "--swing", "2"}
                                             << "--swing is the output peak of --stage CIRCUIT";
        QTest::newRow("negative swing")
            << QStringList{"--fit", "triode", "--stage", "Bplus=250,Ra=100k,Rk=1k", "--swing", "-1"}
            << "--swing -1: the output's peak in volts, 0 or more";
        QTest::newRow("B+ beyond 1000 V")
            << QStringList{"--fit", "triode", "--stage", "Bplus=1200,Ra=100k,Rk=1k"}
            << "stage: B+ 1200 V lies outside 1 to 1000 V";
        // The expected text stops before the headroom figure, which comes from the fit.
        QTest::newRow("swing beyond the headroom")
            << QStringList{"--fit",   "triode", "--stage", "Bplus=250,Ra=100k,Rk=1.5k",
                           "--swing", "200"}
            << "stage: The swing 200 V peak is beyond the headroom of ";
        // A 12AX7 amplifies about 100 times, so -9 V on the grid would need roughly 900 V on the
        // anode before current flows, far above the 250 V supply.
        QTest::newRow("no operating point")
            << QStringList{"--fit", "triode", "--stage", "Bplus=250,Ra=100k,Vg=-9"}
            << "stage: The stage has no operating point: the tube is cut off";
    }
    void refusals()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        // With --json given, the empty output checked below also shows that no partial JSON is
        // written before a refusal.
        const ProgramRun r = Analyse(QStringList{"--json"} + strArgs + QStringList{strTube});
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        const QString strErr = QString::fromUtf8(r.err);
        QVERIFY2(strErr.contains(strError), qPrintable(strErr));
        // One line break in all, so neither a second message nor a usage text may follow.
        QCOMPARE(strErr.count('\n'), 1);
    }
};

// The guiless main needs no display. The .moc include below is required because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstAnalyseStage)
#include "tst_analysestage.moc"
