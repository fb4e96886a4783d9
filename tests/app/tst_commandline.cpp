// The command line: ports, the simulator, help, Qt's own options, and the bad arguments.
#include "CommandLine.h"

#include <QtTest>

using Devices = QStringList; // COM1..COM4

// Hands argument lists, without the program's name, to ParseCommandLine and compares what comes
// back. The slots ending in _data run first and fill a table; the slot of the same stem then runs
// once per row. The good rows demand an empty error text and check devices, simulator, tube and
// help, while the bad rows demand an error. The protection values, the data file and the usage
// text are checked by direct calls, so each of those slots stands alone.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void good_data()
    {
        // The columns' names and types must match the QFETCH lines in good(), and each row streams
        // its values in this order.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QString>("tube");
        QTest::addColumn<bool>("help");

        // A port that no --port names keeps its entry here; COM1 is index 0 and COM4 index 3.
        const Devices defaults = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
        QTest::newRow("nothing") << QStringList{} << defaults << false << "" << false;
        QTest::newRow("port, separate value")
            << QStringList{"--port", "COM1=/dev/ttyUSB0"}
            << Devices{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"} << false << ""
            << false;
        // The first equals sign ends the option's name, the second ends the port's: com4 sets
        // index 3 to /dev/pts/7.
        QTest::newRow("port, joined value, lower case")
            << QStringList{"--port=com4=/dev/pts/7"}
            << Devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/pts/7"} << false << ""
            << false;
        // The later value wins per port: COM2 goes from /dev/a to /dev/c, and COM3, given between
        // them, stays.
        QTest::newRow("two ports, the later one wins")
            << QStringList{"--port",      "COM2=/dev/a", "--port",
                           "COM3=/dev/b", "--port",      "COM2=/dev/c"}
            << Devices{"/dev/ttyS0", "/dev/c", "/dev/b", "/dev/ttyS3"} << false << "" << false;
        // Only the first equals sign after the port's name splits, so the device keeps its own:
        // /tmp/x=y.
        QTest::newRow("device with an equals sign")
            << QStringList{"--port", "COM1=/tmp/x=y"}
            << Devices{"/tmp/x=y", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"} << false << ""
            << false;
        // The tube stays empty when none is named; the parser does not fill in a default.
        QTest::newRow("simulate, default tube")
            << QStringList{"--simulate"} << defaults << true << "" << false;
        QTest::newRow("simulate a tube beside another port")
            << QStringList{"--simulate=EL34", "--port", "COM2=/dev/ttyUSB1"}
            << Devices{"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyS3"} << true << "EL34"
            << false;
        QTest::newRow("help") << QStringList{"--help"} << defaults << false << "" << true;
        // If offscreen and fusion were not consumed as values, they would count as two data files,
        // and the second is an error.
        QTest::newRow("Qt options with their values are passed over")
            << QStringList{"-platform", "offscreen",         "--style", "fusion",
                           "-reverse",  "-stylesheet=a.qss", "--port",  "COM3=/dev/x"}
            << Devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/x", "/dev/ttyS3"} << false << "" << false;
    }
    void good()
    {
        QFETCH(QStringList, args);
        QFETCH(Devices, devices);
        QFETCH(bool, simulate);
        QFETCH(QString, tube);
        QFETCH(bool, help);
        const CommandLineResult r = ParseCommandLine(args);
        QCOMPARE(r.strError, QString());
        // The four entries are gathered into one list so a single comparison covers them. The
        // extra parentheses keep the macro from splitting at the commas.
        const auto& d = r.options.strDevices;
        QCOMPARE((Devices{d[0], d[1], d[2], d[3]}), devices);
        QCOMPARE(r.options.blnSimulate, simulate);
        QCOMPARE(r.options.strTube, tube);
        QCOMPARE(r.options.blnHelp, help);
    }

    // Each bad argument gives one line that names it.
    void bad_data()
    {
        // The second column is a fragment the message must contain, not the whole message.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("COM5") << QStringList{"--port", "COM5=/dev/ttyS4"} << "COM5";
        QTest::newRow("COM0") << QStringList{"--port=COM0=/dev/ttyS0"} << "COM0";
        QTest::newRow("no port name") << QStringList{"--port", "=/dev/ttyS0"} << "=/dev/ttyS0";
        QTest::newRow("no equals sign") << QStringList{"--port", "COM1"} << "COM1";
        QTest::newRow("empty device") << QStringList{"--port", "COM2="} << "COM2=";
        QTest::newRow("blank device") << QStringList{"--port", "COM2= "} << "empty";
        QTest::newRow("port without value") << QStringList{"--port"} << "--port";
        QTest::newRow("unknown option") << QStringList{"--baud", "9600"} << "--baud";
        QTest::newRow("unknown short option") << QStringList{"-x"} << "-x";
        // The first plain argument is taken as the data file, so the error names the second.
        QTest::newRow("a second data file") << QStringList{"tube.ovd", "COM1"} << "COM1";
        QTest::newRow("empty tube") << QStringList{"--simulate="} << "--simulate=";
        // The simulator excludes a device for COM1 only; good_data() accepts it beside COM2.
        QTest::newRow("simulate and COM1")
            << QStringList{"--simulate", "--port", "COM1=/dev/ttyUSB0"} << "COM1";
        QTest::newRow("Qt option without its value") << QStringList{"-platform"} << "-platform";
        QTest::newRow("bad after good")
            << QStringList{"--port", "COM1=/dev/a", "--bogus"} << "--bogus";
        // The protection's values: out of range or no number, each named with its range.
        QTest::newRow("Pa max 0") << QStringList{"--pa-max", "0"} << "0.1 to 1000 W";
        // A value given in joined form is still reported with a space between option and value.
        QTest::newRow("Pa max too high") << QStringList{"--pa-max=1000.5"} << "--pa-max 1000.5";
        QTest::newRow("Pg2 max too low") << QStringList{"--pg2-max", "0.05"} << "0.1 to 1000 W";
        QTest::newRow("Ia max too high") << QStringList{"--ia-max", "501"} << "0.1 to 500 mA";
        // The argument after --ia-max is its value even with a leading minus, so -5 fails on range
        // and not as an unknown option.
        QTest::newRow("Ia max negative") << QStringList{"--ia-max", "-5"} << "--ia-max -5";
        QTest::newRow("soft start too long") << QStringList{"--soft-start", "121"} << "0 to 120 s";
        QTest::newRow("warm-up not a number") << QStringList{"--warm-up", "ten"} << "0 to 3600 s";
        QTest::newRow("warm-up with a comma") << QStringList{"--warm-up=1,5"} << "--warm-up 1,5";
        QTest::newRow("Pa max without value") << QStringList{"--pa-max"} << "needs a value";
        // Infinity is refused even though common number readers accept the word.
        QTest::newRow("Pa max infinite") << QStringList{"--pa-max", "inf"} << "--pa-max inf";
    }
    void bad()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const CommandLineResult r = ParseCommandLine(args);
        QVERIFY(!r.strError.isEmpty());
        QVERIFY2(r.strError.contains(named), qPrintable(r.strError));
        QVERIFY(!r.strError.contains(QLatin1Char('\n')));
    }

    // The protection for one start: each value taken as given, separate or joined, with a
    // point as the decimal separator whatever the locale; the two switches.
    void protection()
    {
        // German writes decimals with a comma, so a parser following the default locale would
        // misread 25.5.
        QLocale::setDefault(QLocale(QLocale::German));
        const CommandLineResult r = ParseCommandLine(
            {"--pa-max", "25.5", "--ia-max=0.1", "--soft-start", "0", "--warm-up=3600",
             "--auto-range", "--no-safe-idle", "--pg2-max=8.5", "el34.ovd"});
        // Reset before the first check, because a failing check returns at once and would leave
        // German set for the later slots.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(r.strError.isEmpty(), qPrintable(r.strError));
        QCOMPARE(r.options.dblPaMax, std::optional<double>(25.5));
        QCOMPARE(r.options.dblIaMax, std::optional<double>(0.1));
        QCOMPARE(r.options.dblPg2Max, std::optional<double>(8.5));
        // Zero is a given value, distinct from an option left out, which stays without a value as
        // checked below.
        QCOMPARE(r.options.dblSoftStart, std::optional<double>(0));
        QCOMPARE(r.options.dblWarmUp, std::optional<double>(3600));
        QVERIFY(r.options.blnAutoRange);
        QVERIFY(r.options.blnNoSafeIdle);
        QCOMPARE(r.options.strDataFile, QStringLiteral("el34.ovd"));
        const CommandLineOptions none = ParseCommandLine({}).options;
        QVERIFY(!none.dblPaMax && !none.dblIaMax && !none.dblSoftStart && !none.dblWarmUp &&
                !none.dblPg2Max);
        QVERIFY(!none.blnAutoRange && !none.blnNoSafeIdle);
    }

    // One argument that is no option is the data file to open; a Qt option's value is not.
    void dataFile()
    {
        // --simulate takes a tube only in joined form, so the separate argument after it is the
        // file.
        QCOMPARE(ParseCommandLine({"--simulate", "el34.ovd"}).options.strDataFile,
                 QStringLiteral("el34.ovd"));
        QCOMPARE(ParseCommandLine({"-style", "fusion", "el34.ovd"}).options.strDataFile,
                 QStringLiteral("el34.ovd"));
        QCOMPARE(ParseCommandLine({"-style", "fusion"}).options.strDataFile, QString());
    }

    void helpExplainsPortAndSimulate()
    {
        // The program's name and the tube passed in must turn up in the examples of the text.
        const QString strText = UsageText(QStringLiteral("orvalo"), {QStringLiteral("ECC83")});
        QVERIFY(strText.contains(QStringLiteral("orvalo --port COM1=")));
        QVERIFY(strText.contains(QStringLiteral("orvalo --simulate=ECC83")));
        QVERIFY(strText.contains(QStringLiteral("/dev/ttyS0")));
    }
};

// Runs with a QCoreApplication, so no display is needed; -platform and -style are only test data
// here.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
