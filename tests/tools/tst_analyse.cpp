/*
 * Checks the analysing program in two ways: its argument parser is called directly, and the built
 * program is run with its exit code, standard output and standard error compared. initTestCase
 * first writes the input files into one temporary folder, and the later tests use them by path.
 * Expected figures are not typed in where they can be computed: the same bytes go through
 * ReadDataFile in the test process, and the program's JSON or CSV has to agree with that. Refused
 * runs have to end with code 2, an empty standard output and a single line on standard error.
 */
#include "AnalyseOptions.h"
#include "CsvReader.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FamilyBuild.h"
#include "InstrumentScale.h"
#include "KorenFamily.h"
#include "ProgramRun.h"
#include "Readings.h"
#include "TestFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <sys/stat.h>

namespace
{

ProgramRun Analyse(const QStringList& strArgs)
{
    // ORVALO_ANALYSE has to expand to a string literal, since QStringLiteral accepts nothing else.
    return RunProgram(QStringLiteral(ORVALO_ANALYSE), strArgs);
}

// A data file of the triode model as the writer writes it, currents scaled by dblScale.
QByteArray TubeFile(double dblScale)
{
    // The same readback, with false for the narrow grid range, has to be used by JsonOfAMatch when
    // it works out its expected values. The steps give 7 curves (-3 to 0 V by 0.5) of 19 points
    // (40 to 400 V by 20), and Text and JsonOfAMatch rely on these counts.
    const SetPointReadback applied = AppliedReadback(false);
    return DataFileBytes(MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20),
                                                      0, dblScale, &applied)),
                         QLocale::c());
}

} // namespace

class TstAnalyse : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Paths of the inputs made by initTestCase: the reference, the same tube with 3 % more
    // current, a file with a wrong curve number, and a named pipe. They live as long as dir, which
    // removes its folder when the test object goes.
    QString strRef, strMate, strBroken, strFifo;

private slots:
    // Qt Test runs this once before the other tests; if a check fails here, none of them is run.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        strRef = WriteTestFile(dir, QStringLiteral("ref.ovd"), TubeFile(1));
        strMate = WriteTestFile(dir, QStringLiteral("mate.ovd"), TubeFile(1.03));
        strBroken = WriteTestFile(dir, QStringLiteral("broken.ovd"),
                                  TubeFile(1).replace("\r\n3        1 ", "\r\n3        2 "));
        strFifo = dir.filePath(QStringLiteral("fifo.ovd"));
        // Nobody ever opens this pipe for writing, so a plain blocking open for reading would wait
        // without end.
        QCOMPARE(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
    }

    // Each row is a command line and the exact message expected for it. An empty message marks a
    // command line that has to be accepted, and Arguments then checks the parsed options too.
    void Arguments_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        auto row = [](const char* name, const QStringList& a, const char* e) {
            QTest::newRow(name) << a << QString::fromUtf8(e);
        };
        // Mixes both ways of giving a value, as the next argument and after an equals sign, so
        // both are covered by the one accepted row.
        row("point, match, tolerance, json",
            {"--point", "Va=250,Ia=1.2", "--match", "--tolerance=2.5", "--json", "a", "b"}, "");
        row("no file", {"--json"}, "no data file given (try --help)");
        row("match with one file", {"--match", "a"},
            "--match compares the files after the first with it; give two files or more");
        row("unknown option", {"--pointe", "a"}, "unknown option \"--pointe\" (try --help)");
        row("point without value", {"a", "--point"}, "--point needs a value");
        row("point with another name", {"--point", "Va=250,Vk=2", "a"},
            "--point Va=250,Vk=2: \"Vk\" is not one of Va, Vg, Ia, Vs and Vf (for example --point "
            "Va=250,Vg=-2)");
        // The comma separates the parts of a point, so "-2,5" falls into Vg=-2 and a third part
        // "5", which is what the message has to name.
        row("point with a decimal comma", {"--point", "Va=250,Vg=-2,5", "a"},
            "--point Va=250,Vg=-2,5: \"5\" is not one of Va, Vg, Ia, Vs and Vf (for example "
            "--point "
            "Va=250,Vg=-2)");
        // Only the first equals sign ends the option's name; the rest, "Va=x,Vg=-2", is the value,
        // and the message shows it after a space.
        row("point value not a number", {"--point=Va=x,Vg=-2", "a"},
            "--point Va=x,Vg=-2: Va needs a number after \"=\" (with a decimal point)");
        row("point name twice", {"--point", "Va=1,Va=2", "a"},
            "--point Va=1,Va=2: Va is given twice");
        row("point with three values", {"--point", "Va=250,Vg=-2,Ia=1", "a"},
            "--point Va=250,Vg=-2,Ia=1: two of Va, Vg and Ia fix the point, not 3");
        // 1e308 is still a finite double, so it passes as a number and has to be caught by the
        // range check.
        row("point beyond the anode voltages", {"--point", "Va=1e308,Vg=-2", "a"},
            "--point Va=1e308,Vg=-2: Va lies beyond the instrument's 20 to 400 V");
        row("point below the anode voltages", {"--point", "Va=5,Vg=-2", "a"},
            "--point Va=5,Vg=-2: Va lies beyond the instrument's 20 to 400 V");
        row("point beyond the grid voltages", {"--point", "Va=250,Vg=-1e308", "a"},
            "--point Va=250,Vg=-1e308: Vg lies beyond the instrument's -60 to 0 V");
        row("point with a positive grid", {"--point", "Va=250,Vg=0.5", "a"},
            "--point Va=250,Vg=0.5: Vg lies beyond the instrument's -60 to 0 V");
        // Only one of Va, Vg and Ia is given here as well, yet the message expected is the one
        // about the range of Vf.
        row("point beyond the filament voltages", {"--point", "Vf=25,Vg=-2", "a"},
            "--point Vf=25,Vg=-2: Vf lies beyond the instrument's 0 to 19 V");
        row("point beyond the anode currents", {"--point", "Va=250,Ia=1e308", "a"},
            "--point Va=250,Ia=1e308: Ia lies beyond the instrument's 0 to 312.5 mA");
        row("point with a negative current", {"--point", "Va=250,Ia=-1", "a"},
            "--point Va=250,Ia=-1: Ia lies beyond the instrument's 0 to 312.5 mA");
        row("tolerance 0", {"--tolerance", "0", "a"},
            "--tolerance 0: a percentage above 0 is expected, for example --tolerance 5");
        row("csv of two files", {"--csv", "a", "b"},
            "--csv writes the points of one file; give one file");
        // With --match there is also just one file, which alone would be refused with another
        // message; the conflict with --csv has to be the one reported.
        for (const char* strOther : {"--json", "--match", "--point=Va=250,Vg=-2", "--fit=triode"})
            QTest::addRow("csv with %s", strOther)
                << QStringList{"--csv", strOther, "a"}
                << QStringLiteral("--csv writes the points of the file and nothing else; give it "
                                  "without --point, --match, --json, --fit and --spice");
    }
    // Compares the message for every row, and the options only for the accepted one, whose values
    // are written out below.
    void Arguments()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const AnalyseArguments a = ParseAnalyseArguments(strArgs);
        QCOMPARE(a.strError, strError);
        if (strError.isEmpty()) {
            QCOMPARE(a.options.strFiles, QStringList({"a", "b"}));
            QVERIFY(a.options.blnMatch && a.options.blnJson);
            QCOMPARE(a.options.dblTolerance, 2.5);
            QCOMPARE(*a.options.point->dblVa, 250.0);
            QCOMPARE(*a.options.point->dblIa, 1.2);
            // A quantity that was not given has to stay unset rather than become 0, because 0 V is
            // a valid grid voltage.
            QVERIFY(!a.options.point->dblVg);
        }
    }

    // The JSON object of two files matched at a point: the numbers are the core's for the
    // file as read, the mate 3 % up is matched within 5 % and not within 2 %.
    void JsonOfAMatch()
    {
        for (const char* strTolerance : {"5", "2"}) {
            const ProgramRun r = Analyse({"--point", "Va=250,Vg=-1.75", "--match", "--tolerance",
                                          strTolerance, "--json", strRef, strMate});
            // The exit code is 0 for both tolerances: a pair that does not match is a result, not
            // a failure.
            QCOMPARE(r.intExit, 0);
            QCOMPARE(r.err, QByteArray());
            QJsonParseError e;
            const QJsonDocument doc = QJsonDocument::fromJson(r.out, &e);
            QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(e.errorString()));
            const QJsonArray files = doc.object().value("files").toArray();
            QCOMPARE(files.size(), 2);
            const QJsonObject first = files[0].toObject();
            QCOMPARE(first.value("file").toString(), strRef);
            QCOMPARE(first.value("swept").toString(), QStringLiteral("Va"));
            QCOMPARE(first.value("stepped").toString(), QStringLiteral("Vg"));
            QCOMPARE(first.value("curves").toInt(), 7);
            QCOMPARE(first.value("points").toInt(), 7 * 19);
            // The first file is the reference, so it carries no comparison with itself.
            QVERIFY(!first.contains("match"));

            CurveFamily f;
            std::string strError;
            // The expected figures take the path of the file's bytes, not of the model, because
            // the written currents are already cut to 0.01 mA. AsMeasured is then given the same
            // readback as TubeFile used.
            QVERIFY(ReadDataFile(TubeFile(1).toStdString(), "", f, strError));
            AsMeasured(f, AppliedReadback(false));
            OperatingPoint op;
            op.dblVa = 250;
            op.dblVg = -1.75;
            const Parameters p = ParametersAt(f, op);
            const QJsonObject point = first.value("point").toObject();
            QCOMPARE(point.value("Va").toDouble(), 250.0);
            QCOMPARE(point.value("Vg").toDouble(), -1.75);
            // QCOMPARE lets doubles differ by about one part in 10^12 only, so the JSON has to
            // carry practically full precision and not figures rounded for reading.
            QCOMPARE(point.value("Ia").toDouble(), p.anode.dblI);
            QCOMPARE(first.value("gm_mA_per_V").toDouble(), p.anode.dblGm);
            QCOMPARE(first.value("ra_kohm").toDouble(), p.anode.dblRa);
            QCOMPARE(first.value("mu").toDouble(), p.anode.dblMu);
            const QJsonObject spread = first.value("spread").toObject();
            QCOMPARE(spread.value("gm_mA_per_V").toDouble(), p.anode.dblSpreadGm);
            QCOMPARE(spread.value("ra_kohm").toDouble(), p.anode.dblSpreadRa);
            QCOMPARE(spread.value("mu").toDouble(), p.anode.dblSpreadMu);

            const QJsonObject match = files[1].toObject().value("match").toObject();
            // Currents are written cut to 0.01 mA: 3 % within what that allows at the point.
            QVERIFY(std::fabs(match.value("max_percent").toDouble() - 3) < 0.1);
            // Only a lower bound, to show that the difference over the curves is really computed
            // and not left at zero.
            QVERIFY(match.value("rms_percent").toDouble() > 0.3);
            // The bounds at a single point are wider than for the maximum, 2.2 to 3.8 % here and 2
            // to 4 % for gm, as the cut of the currents weighs more on small values and on slopes.
            QVERIFY(std::fabs(match.value("dIa_percent").toDouble() - 3) < 0.8);
            QVERIFY(std::fabs(match.value("dgm_percent").toDouble() - 3) < 1);
            QCOMPARE(match.value("matched").toBool(), strTolerance == QLatin1String("5"));
            // Each view says where it reads the mate: at the reference's Vg, at its current
            // (the mate 3 % up needs a more negative grid for it).
            const QJsonObject fixed = match.value("fixed_bias").toObject();
            QCOMPARE(fixed.value("Vg").toDouble(), -1.75);
            QCOMPARE(fixed.value("dIa_percent"), match.value("dIa_percent"));
            const QJsonObject self = match.value("self_bias").toObject();
            QCOMPARE(self.value("Ia").toDouble(), p.anode.dblI);
            QVERIFY(self.value("dVg_V").toDouble() < -0.005);
            QVERIFY(self.value("dgm_percent").isDouble());
        }
    }

    // --csv in a decimal-comma locale, of a file written with decimal commas: '.' decimals,
    // read back with a CSV reader, the file's numbering and values.
    void CsvUnderCommaLocale()
    {
        // Only asks whether the locale exists. Without it the program would quietly run with '.'
        // decimals and the test would pass without having tested anything, so it is skipped, or
        // fails where CI is "true".
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            if (qEnvironmentVariable("CI") != QLatin1String("true"))
                QSKIP("the locale de_DE.UTF-8 is not generated (scripts/install-deps does it)");
            QFAIL("the locale de_DE.UTF-8 is not generated");
        }
        // Puts the test process back to '.' decimals; only the program started below is to run
        // under the comma locale.
        std::setlocale(LC_ALL, "C");
        const MeasMatrix m =
            MatrixFromFamily(KorenFamily(true, Steps(-2, 0, 1), Steps(50, 150, 50), 0, 1));
        const QByteArray bytes = DataFileBytes(m, QLocale(QLocale::German, QLocale::Germany));
        // Makes sure the input really holds decimal commas, without which the test would show
        // little.
        QVERIFY(bytes.contains(','));
        const QString strFile = WriteTestFile(dir, QStringLiteral("comma.ovd"), bytes);
        const QByteArray strOld = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        const ProgramRun r = Analyse({"--csv", strFile});
        // Restored before the first check, since a failing QCOMPARE leaves the function at once
        // and would pass the German locale on to the tests that follow.
        qputenv("LC_ALL", strOld);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);

        CurveFamily f;
        std::string strError;
        QVERIFY(ReadDataFile(bytes.toStdString(), "", f, strError));
        QList<QStringList> records;
        QVERIFY(ReadCsv(r.out, records));
        QCOMPARE(records.value(0),
                 (QStringList{"point", "curve", "Ia_mA", "Is_mA", "Vg_V", "Vs_V", "Va_V", "Vf_V"}));
        // Index of the record expected next. It starts behind the heading and runs on across the
        // curves, while the point number in the record starts again at 1 for each curve.
        qsizetype n = 1;
        for (size_t j = 0; j < f.curves.size(); ++j) {
            for (size_t i = 0; i < f.curves[j].points.size(); ++i, ++n) {
                // value() gives an empty list past the end, so missing records fail the size check
                // below instead of being read out of bounds.
                const QStringList rec = records.value(n);
                QCOMPARE(rec.size(), 8);
                QCOMPARE(rec[0].toInt(), int(i + 1));
                QCOMPARE(rec[1].toInt(), int(j + 1));
                const CurvePoint& p = f.curves[j].points[i];
                // In the order of the heading's columns from the third on, as the first two hold
                // the point and curve numbers.
                const double dblWant[6] = {p.dblIa, p.dblIs, p.dblVg, p.dblVs, p.dblVa, p.dblVf};
                for (int c = 0; c < 6; ++c) {
                    bool blnOk = false;
                    QCOMPARE(QLocale::c().toDouble(rec[c + 2], &blnOk), dblWant[c]);
                    QVERIFY2(blnOk, qPrintable(rec[c + 2]));
                }
            }
        }
        // Neither a missing nor a surplus record gets past this: 3 curves of 3 points make 9
        // records, and n ends at 10 with the heading.
        QCOMPARE(records.size(), n);
        QCOMPARE(n - 1, qsizetype(9));
    }

    // Without --json: one line per family, more with a point.
    void Text()
    {
        const ProgramRun r = Analyse({strRef});
        QCOMPARE(r.intExit, 0);
        QCOMPARE(r.out, strRef.toUtf8() + ": Ia(Va) per Vg, 7 curves, 133 points\n");
    }

    // REF, BROKEN, NOFILE and FIFO stand for paths in the temporary folder; Refused puts the real
    // ones into both the arguments and the expected message.
    void Refused_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        QTest::newRow("bad argument") << QStringList{"--tolerance", "x", "ref.ovd"}
                                      << "--tolerance x: a percentage above 0 is expected, for "
                                         "example --tolerance 5";
        // The first file is good and only the second fails, so the empty standard output checked
        // in Refused also means that no half-finished JSON is written.
        QTest::newRow("unreadable file") << QStringList{"--json", "REF", "NOFILE"}
                                         << "NOFILE: cannot be read: No such file or directory";
        // The program has to look at the kind of file before it reads, or the run would hang on
        // the pipe.
        QTest::newRow("fifo, nobody writing")
            << QStringList{"REF", "FIFO"} << "FIFO: cannot be read: Not a regular file";
        QTest::newRow("no name") << QStringList{""} << ": cannot be read: No file name given";
        QTest::newRow("malformed file")
            << QStringList{"--json", "BROKEN"}
            << "BROKEN: line 4: curve 2 starts with point 3; point 1 is expected";
        // 30 V is within the instrument's 20 to 400 V, so the parser accepts it and only the
        // file's data can refuse it. The lowest step was set to 40 V but stands in the file's
        // readback as 39.737 V.
        QTest::newRow("point outside")
            << QStringList{"--point", "Va=30,Vg=-2", "--json", "REF"}
            << "REF: The operating point Va 30 V lies outside the measured 39.737 to 399.782 V";
        QTest::newRow("current outside") << QStringList{"--point", "Va=250,Ia=90", "REF"}
                                         << "REF: The operating point Ia 90 mA lies outside the "
                                            "measured 0.081 to 6.77 mA at Va "
                                            "250 V";
    }
    void Refused()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const QString strNoFile = dir.filePath(QStringLiteral("none.ovd"));
        // An argument is exchanged only when it is the whole placeholder, so "ref.ovd" in the
        // first row stays as typed.
        for (QString& a : strArgs)
            a = a == "REF"      ? strRef
                : a == "BROKEN" ? strBroken
                : a == "NOFILE" ? strNoFile
                : a == "FIFO"   ? strFifo
                                : a;
        strError.replace("NOFILE", strNoFile)
            .replace("BROKEN", strBroken)
            .replace("FIFO", strFifo)
            .replace("REF", strRef);
        const ProgramRun r = Analyse(strArgs);
        // The three checks together fix what a refusal looks like to a calling script: code 2,
        // nothing on standard output, and one line beginning with the program's name.
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err), "orvalo-analyse: " + strError + "\n");
    }

    // No output lands on the tube library the window and orvalo-library work with, though
    // this program opens none: by its name, a relative path, a link or a companion file, from
    // ORVALO_LIBRARY or the default place. The library's bytes stay as they were.
    void LibraryNeverATarget_data()
    {
        QTest::addColumn<QString>("strOption");
        QTest::addColumn<QString>("strTarget");
        QTest::addColumn<bool>("blnFromEnvironment");
        QTest::addColumn<QString>("strRefusal");
        const QString strOwn = QStringLiteral("is the tube library's own file; give another name");
        QTest::newRow("pdf, by name") << "--pdf"
                                      << "LIB" << true << strOwn;
        // Resolved against the working directory set for the program, this leads to
        // shop/lib.sqlite in the temporary home, the library itself.
        QTest::newRow("lot csv, relative") << "--lot-csv"
                                           << "./shop/../shop/lib.sqlite" << true << strOwn;
        QTest::newRow("spice, through a link") << "--spice"
                                               << "LINK" << true << strOwn;
        // No such journal exists when the program starts, so the name has to be refused without a
        // file to compare with. The end of the test checks that none was created.
        QTest::newRow("labels, the journal")
            << "--labels"
            << "LIB-journal" << true << "is one of the tube library's own files; give another name";
        QTest::newRow("pdf, the default library") << "--pdf"
                                                  << "LIB" << false << strOwn;
    }
    // Builds a home of its own for each row, with a library in the place the row asks for, names
    // that library as an output and checks both the refusal and the library's bytes.
    void LibraryNeverATarget()
    {
        QFETCH(QString, strOption);
        QFETCH(QString, strTarget);
        QFETCH(bool, blnFromEnvironment);
        QFETCH(QString, strRefusal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString strShop = blnFromEnvironment ? home.filePath(QStringLiteral("shop"))
                                                   : home.filePath(QStringLiteral("data/Orvalo"));
        QVERIFY(QDir().mkpath(strShop));
        const QString strLibrary =
            strShop + (blnFromEnvironment ? QStringLiteral("/lib.sqlite")
                                          : QStringLiteral("/library.sqlite"));
        // Not a real database, only bytes that would show if something were written over them.
        const QByteArray bytesKept("every kept tube");
        {
            QFile f(strLibrary);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytesKept);
        }
        const QString strLink = home.filePath(QStringLiteral("link.cir"));
        QVERIFY(QFile::link(strLibrary, strLink));
        // The replacement is case-sensitive, so the "lib.sqlite" of the relative target is left
        // alone, while "LIB-journal" becomes the library's full path with "-journal" behind it.
        strTarget.replace("LINK", strLink).replace("LIB", strLibrary);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A library set in the environment of whoever runs the tests must not reach the program,
        // above all in the row that relies on the default place.
        env.remove(QStringLiteral("ORVALO_LIBRARY"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        if (blnFromEnvironment)
            env.insert(QStringLiteral("ORVALO_LIBRARY"), strLibrary);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        // Each kind of output is given the options that go with it, so that the target is what is
        // left to refuse.
        QStringList strArgs{strOption, strTarget};
        if (strOption == "--spice")
            strArgs << "--fit"
                    << "triode";
        else if (strOption == "--labels")
            strArgs << "--point"
                    << "Va=250,Vg=-2";
        else if (strOption == "--lot-csv")
            strArgs << "--reference" << strRef << "--point"
                    << "Va=250,Vg=-2";
        p.start(QStringLiteral(ORVALO_ANALYSE), strArgs << strMate);
        const ProgramRun r = WaitProgram(p);
        QCOMPARE(r.intExit, 2);
        // The message has to repeat the target as it was given, relative or through the link, and
        // not the path it resolves to.
        QCOMPARE(
            QString::fromUtf8(r.err),
            QStringLiteral("orvalo-analyse: %1 %2 %3\n").arg(strOption, strTarget, strRefusal));
        QFile f(strLibrary);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytesKept);
        QVERIFY(!QFileInfo::exists(strLibrary + QStringLiteral("-journal")));
    }

    // A point on a stepped value is that curve, in either grid range: the top curve set at
    // 0 V (the narrow range) runs at -0.010 V, set at -16 V (the wide range, chosen for the
    // -24 V curve) at -16.055 V; both are read there, not refused as beyond the curves.
    void PointOnAStepValue_data()
    {
        QTest::addColumn<double>("dblTop");
        QTest::newRow("narrow range, Vg 0") << 0.0;
        QTest::newRow("wide range, Vg -16") << -16.0;
    }
    void PointOnAStepValue()
    {
        QFETCH(double, dblTop);
        CurveFamily f;
        // Five curves, from -8 to 0 V or from -24 to -16 V. The lowest one decides the grid range
        // for the whole file, which is why the readback below is chosen from dblTop - 8.
        for (double vg : Steps(dblTop - 8, dblTop, 2)) {
            Curve c;
            c.dblStep = vg;
            for (double va : Steps(100, 300, 20)) {
                CurvePoint p;
                p.dblVa = va;
                p.dblVg = vg;
                p.dblVf = 6.3;
                // vg - dblTop runs from -8 to 0 in both rows, so both files hold the same
                // currents, rising with Va and Vg. On the top curve at 240 V it is 0.0005 * (24 +
                // 14)^2 = 0.722, cut down to 0.72 mA.
                p.dblIa = std::floor(100 * 0.0005 * std::pow(va / 10 + vg - dblTop + 14, 2)) / 100;
                c.points.push_back(p);
            }
            f.curves.push_back(c);
        }
        const QString strFile = WriteTestFile(dir, QStringLiteral("stepped.ovd"),
                                              DataFileBytes(MatrixFromFamily(f), QLocale::c()));
        // 240 V is one of the measured anode steps, so the point falls on a stored point of the
        // top curve in both directions.
        const QString strPoint = QStringLiteral("Va=240,Vg=%1").arg(dblTop);
        const ProgramRun r = Analyse({"--json", "--point", strPoint, strFile});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject point = QJsonDocument::fromJson(r.out)
                                      .object()
                                      .value("files")
                                      .toArray()
                                      .at(0)
                                      .toObject()
                                      .value("point")
                                      .toObject();
        const SetPointReadback applied = AppliedReadback(NeedsWideGridRange(dblTop - 8));
        // The reported grid voltage has to be the one the instrument really applies for the set
        // value, not the value typed in the argument.
        QCOMPARE(point.value("Vg").toDouble(), applied.vg(dblTop));
        // Guards the test itself: if the readback equalled the set value, the point would not lie
        // beyond the curves and nothing would be shown.
        QVERIFY(point.value("Vg").toDouble() < dblTop);
        QCOMPARE(point.value("Va").toDouble(), applied.va(240));
        QCOMPARE(point.value("interpolated").toBool(), false);
    }
};

// Creates a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TstAnalyse)
#include "tst_analyse.moc"
