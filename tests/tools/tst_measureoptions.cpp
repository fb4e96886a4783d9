// orvalo-measure's command line read in process: the set-up it gives, from the fields or from a
// set-up file, with the protection options over the file's, and the type's defaults where the
// bias test leaves fields out.
#include "MeasTypeTable.h"
#include "MeasureOptions.h"
#include "SetupFile.h"
#include "TestFile.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{

// The set-up that the argument list in Setup_data spells out and SetupFileUnderOptions writes to a
// file. It is returned by value, so a test can alter its copy without touching another row's.
SetupFile AnodeSweep()
{
    SetupFile f;
    // Counted from 0, where the command line counts from 1: 2 here is --type 3 there.
    f.intMeasType = 2;
    f.dblVar1Start = 20;
    f.dblVar1Stop = 300;
    f.intNintervals = 14;
    f.dblVar2 = {-4, -8.5, -12};
    f.dblConst1 = 250;
    f.dblConst2 = 6.3;
    f.dblDelay = 2;
    return f;
}

} // namespace

class TstMeasureOptions : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs an argument list with the set-up it has to end in.
    void Setup_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<SetupFile>("expected");
        // --var1 packs three fields into one value: "20,300,14" gives Start 20, Stop 300 and 14
        // intervals. The spaces before, between and after the --var2 values are deliberate: the
        // list still has to come out as -4, -8.5, -12.
        const QStringList fields = {
            "--port",   "/dev/ttyUSB0", "--out",     "a.ovd",  "--type",
            "3",        "--var1",       "20,300,14", "--var2", " -4  -8.5 -12 ",
            "--const1", "250",          "--const2",  "6.3",    "--delay",
            "2"};
        QTest::newRow("fields") << fields << AnodeSweep();

        SetupFile guarded = AnodeSweep();
        guarded.protection.dblPaMax = 25;
        guarded.protection.dblPg2Max = 8;
        guarded.protection.dblIaMax = 100;
        guarded.protection.dblSoftStart = 10;
        guarded.protection.dblWarmUp = 60;
        guarded.protection.blnAutoRange = true;
        guarded.protection.blnSafeIdle = false;
        // Covers both ways of giving a value, joined as in --pa-max=25 and as the next argument,
        // and two switches that take none. The list is copied first because << appends in place
        // and fields is const.
        QTest::newRow("protection") << (QStringList(fields) << "--pa-max=25"
                                                            << "--pg2-max"
                                                            << "8"
                                                            << "--ia-max"
                                                            << "100"
                                                            << "--soft-start"
                                                            << "10"
                                                            << "--warm-up"
                                                            << "60"
                                                            << "--auto-range"
                                                            << "--no-safe-idle")
                                    << guarded;

        // Type 4 has no Const2; the bias test takes the type's defaults for the sweep.
        SetupFile bias;
        // The table is indexed from 0 like intMeasType, so type 4 is row 3.
        const MeasTypeRow& row = MeasTypeRows[3];
        bias.intMeasType = 3;
        bias.dblVar1Start = row.dblVar1StartDefault;
        bias.dblVar1Stop = row.dblVar1StopDefault;
        bias.intNintervals = row.intNintervalsDefault;
        // The default is a single stepping value, so the list has one entry.
        bias.dblVar2 = {row.dblVar2Default};
        bias.dblConst1 = 6.3;
        bias.dblDelay = row.dblDelayDefault;
        QTest::newRow("bias test on the type's defaults")
            << QStringList{"--port",   "p",   "--type",      "4",
                           "--const1", "6.3", "--bias-test", "Va=250,Ia=40"}
            << bias;
    }
    // Two steps in a fixed order: the arguments are parsed, then ReadMeasureSetup works on the
    // parsed options in place, which is why parsed is not const here. The set-up is compared only
    // after both report no error.
    void Setup()
    {
        QFETCH(QStringList, args);
        QFETCH(SetupFile, expected);
        MeasureArguments parsed = ParseMeasureArguments(args);
        QCOMPARE(parsed.strError, QString());
        QString strError;
        QVERIFY2(ReadMeasureSetup(parsed.options, strError), qPrintable(strError));
        QCOMPARE(parsed.options.setup, expected);
    }

    // The file's set-up, its protection where the command line gives none.
    void SetupFileUnderOptions()
    {
        // The folder is deleted with this object, so it has to live until the set-up file has been
        // read.
        QTemporaryDir dir;
        SetupFile file = AnodeSweep();
        file.blnLog = true;
        file.blnIaHigh = true;
        // Lower than the 25 given on the command line: the option replaces the file's limit, even
        // upwards, rather than the stricter of the two winning. Ia max 30 has no option against it
        // and has to survive.
        file.protection.dblPaMax = 1.5;
        file.protection.dblIaMax = 30;
        file.protection.blnSafeIdle = true;
        const QString strPath = WriteTestFile(dir, "s.json", SetupFileBytes(file));
        MeasureArguments parsed =
            ParseMeasureArguments({"--port", "p", "--setup", strPath, "--out", "a.ovd", "--pa-max",
                                   "25", "--no-safe-idle"});
        QCOMPARE(parsed.strError, QString());
        QString strError;
        QVERIFY2(ReadMeasureSetup(parsed.options, strError), qPrintable(strError));
        SetupFile expected = file;
        expected.protection.dblPaMax = 25;
        expected.protection.blnSafeIdle = false;
        QCOMPARE(parsed.options.setup, expected);
    }

    // The bias target as given.
    void BiasTarget_data()
    {
        QTest::addColumn<QString>("strTarget");
        QTest::addColumn<double>("dblVa");
        QTest::addColumn<double>("dblIa");
        QTest::addColumn<double>("dblVs");
        QTest::newRow("triode") << "Va=250,Ia=10" << 250.0 << 10.0 << 0.0;
        // Ia comes first and Va last, so the values have to be matched by name and not by
        // position. In the row above, a target without Vs is expected to read as 0.
        QTest::newRow("with the screen") << "Ia=40.5,Vs=200,Va=250" << 250.0 << 40.5 << 200.0;
    }
    // Only the parsing step runs here; the target is there without ReadMeasureSetup.
    void BiasTarget()
    {
        QFETCH(QString, strTarget);
        QFETCH(double, dblVa);
        QFETCH(double, dblIa);
        QFETCH(double, dblVs);
        const MeasureArguments parsed =
            ParseMeasureArguments({"--port", "p", "--type", "3", "--const1", "250", "--const2",
                                   "6.3", "--bias-test", strTarget});
        QCOMPARE(parsed.strError, QString());
        // Checked before the lines below dereference it; a failed QVERIFY leaves the function.
        QVERIFY(parsed.options.bias);
        QCOMPARE(parsed.options.bias->dblVa, dblVa);
        QCOMPARE(parsed.options.bias->dblIa, dblIa);
        QCOMPARE(parsed.options.bias->dblVs, dblVs);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstMeasureOptions)
#include "tst_measureoptions.moc"
