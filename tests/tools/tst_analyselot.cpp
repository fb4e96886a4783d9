/*
 * Runs orvalo-analyse on lots of computed tubes and checks how it groups them, compares them with
 * a reference and writes its CSV and PDF outputs. The tubes are one triode model with its currents
 * scaled, and in some tests its grid voltage shifted, by known amounts, so the expected groups,
 * spreads and percentages follow from arithmetic or a closed form. A lot of five files is written
 * once and shared, which means that no test may change it and that its order matters to the
 * expected results. Argument errors are checked by calling the parser in this process, while the
 * other tests start the program and read its JSON, text or output files. The PDF tests also need
 * the poppler tools pdftoppm and pdftotext on the machine.
 */
#include "AnalyseOptions.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "InstrumentScale.h"
#include "KorenFamily.h"
#include "ProgramRun.h"
#include "TestFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Returns the exit status and both output streams of one run; a refusal is thus checked by the
// caller like any other result.
ProgramRun Analyse(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_ANALYSE), strArgs);
}

// The triode model with currents scaled by dblScale (Ia and gm scale alike), a screen current
// of a fifth of Ia; Ia(Va) per Vg, or Ia(Vg) per Va.
QByteArray TubeFile(double dblScale, bool blnAnodeSwept = true)
{
    // Swept by anode voltage there are seven curves 0.5 V of grid voltage apart; swept by grid
    // voltage there is a curve for each 40 V of Va with points 0.25 V apart. The bytes must be the
    // same on each call with the same arguments, since Refused() compares a file with a second
    // call's result.
    const CurveFamily f =
        blnAnodeSwept ? KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, dblScale)
                      : KorenFamily(false, Steps(40, 400, 40), Steps(-3, 0, 0.25), 0.2, dblScale);
    return DataFileBytes(MatrixFromFamily(f), QLocale::c());
}

// The triode model as an individual tube: its currents dblScale times the model's and reached
// dblShift volts more positive in grid voltage; written at the voltages the instrument applies.
QByteArray IndividualTube(double dblScale, double dblShift)
{
    const SetPointReadback applied = AppliedReadback(false);
    // The curves lie 0.25 V apart, half the spacing of TubeFile(), so gm read across neighbouring
    // curves comes closer to the model's slope.
    CurveFamily f =
        KorenFamily(true, Steps(-3, 0, 0.25), Steps(40, 400, 20), 0, dblScale, &applied);
    // The currents from KorenFamily are replaced. Taking dblShift off the grid voltage means that
    // a tube shifted by 0.06 draws at -1.00 V what the model draws at -1.06 V, and so needs a grid
    // 60 mV more positive for the same current.
    for (Curve& c : f.curves)
        for (CurvePoint& p : c.points)
            p.dblIa =
                KorenTriode{}.At(applied.va(p.dblVa), applied.vg(p.dblVg) - dblShift).ia * dblScale;
    return DataFileBytes(MatrixFromFamily(f), QLocale::c());
}

// Of that tube, in closed form: the grid voltage at which it draws dblIa (mA) at va, from
// Ia = 2 E1^EX / KG1 solved for E1 and E1's law for Vg; and gm there.
double GridVoltageFor(double dblScale, double dblShift, double va, double dblIa)
{
    // Needs dblIa and va above 0. Example for scale 1, no shift, 250 V and 1.5 mA, with KG1 1060,
    // EX 1.4, KP 600, KVB 300 and MU 100: e1 = 0.795^(1/1.4) = 0.849, r = 250.6, and the result is
    // 250.6 * (ln(e^2.037 - 1) / 600 - 0.01) = -1.71 V.
    const KorenTriode m;
    const double e1 = std::pow(dblIa / dblScale * m.KG1 / 2000, 1 / m.EX);
    const double r = std::sqrt(m.KVB + va * va);
    // Undoes E1 = va / KP * ln(1 + exp(KP * (1 / MU + Vg / r))) step by step; expm1 keeps its
    // precision when the exponent is small. The shift is added last because it moves the whole
    // curve along the grid voltage.
    return r * (std::log(std::expm1(e1 * m.KP / va)) / m.KP - 1 / m.MU) + dblShift;
}
double GmFor(double dblScale, double dblShift, double va, double dblIa)
{
    // KorenTriode knows neither shift nor scale, so the shift is taken off again before the slope
    // is read, and the slope is scaled like the current.
    return KorenTriode{}.At(va, GridVoltageFor(dblScale, dblShift, va, dblIa) - dblShift).dVg *
           dblScale;
}

QJsonObject JsonOf(const ProgramRun& r, const char* strKey)
{
    // Output that is not JSON gives an empty object, so the caller's comparisons fail with
    // ordinary messages instead of the test stopping here.
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &e);
    if (e.error != QJsonParseError::NoError)
        return {};
    return doc.object().value(QLatin1String(strKey)).toObject();
}

// A value that is missing or not an array gives an empty list, which then differs from the
// expected names.
QStringList Strings(const QJsonValue& v)
{
    QStringList s;
    for (const QJsonValue& x : v.toArray())
        s << x.toString();
    return s;
}

} // namespace

// The lot in dir is shared by the tests, which refer to its tubes by index and compare paths
// exactly as they were passed. Files a single test needs are written to the same directory under
// names of their own.
class TstAnalyseLot : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // By index the factors are 1.129, 1.0, 1.3, 1.08 and 1.048, in the files t1.ovd to t5.ovd. The
    // expected results use these indexes, so a change of order changes most of the tests.
    QStringList strLot; // scaled 1, 1.048, 1.08, 1.129, 1.3
    QString strCrosswise, strNoScreen;

    QString File(const QString& strName, const QByteArray& bytes)
    {
        return WriteTestFile(dir, strName, bytes);
    }

private slots:
    // A failed check here keeps Qt Test from running the tests, which depend on these files.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        int k = 0;
        // The factors are neither rising nor falling, so a grouping that took neighbours on the
        // command line would give other pairs than Pairs() expects. The counter is raised before
        // use, hence t1 for the first.
        for (double dblScale : {1.129, 1.0, 1.3, 1.08, 1.048})
            strLot << File(QStringLiteral("t%1.ovd").arg(++k), TubeFile(dblScale));
        strCrosswise = File(QStringLiteral("crosswise.ovd"), TubeFile(1.0, false));
        // KorenFamily is called without a screen current, unlike TubeFile(); Refused() uses this
        // file to show that --cathode cannot work without one.
        strNoScreen = File(QStringLiteral("noscreen.ovd"),
                           DataFileBytes(MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5),
                                                                      Steps(40, 400, 20))),
                                         QLocale::c()));
    }

    void Arguments_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        // Takes the message as a plain literal and reads it as UTF-8, so the rows below stay
        // short. An empty message stands for arguments that must be accepted.
        auto row = [](const char* name, const QStringList& a, const char* e) {
            QTest::newRow(name) << a << QString::fromUtf8(e);
        };
        // The start shared by many rows: a point given by its grid voltage. With it in place, a
        // row is refused for its own mistake and not for a missing point.
        const QStringList p{"--point", "Va=250,Vg=-1"};
        // The one accepted row. It mixes "--metric=curve" with options separated by a space, and
        // --cathode, being a flag, must not take the file name "a" as its value.
        row("group", p + QStringList{"--group", "quads", "--metric=curve", "--cathode", "a"}, "");
        row("group size", p + QStringList{"--group", "triples", "a"},
            "--group triples: pairs or quads is expected");
        row("negative tolerance", p + QStringList{"--group", "pairs", "--tolerance", "-1", "a"},
            "--tolerance -1: a percentage above 0 is expected, for example --tolerance 5");
        row("group without point", {"--group", "pairs", "a"},
            "--group reads the tubes at one operating point; give --point too, for example "
            "--point Va=250,Vg=-2");
        // A point may be given by Vg and Ia in general, but matching tubes needs them compared at
        // one anode voltage, so --group refuses this form.
        row("group at a grid voltage and a current",
            {"--group", "pairs", "--point", "Vg=-2,Ia=2", "a"},
            "--group matches the tubes at one bias: give the point as Va and Vg or Va and Ia, "
            "for example --point Va=250,Vg=-2 or --point Va=250,Ia=40");
        // The same start with the point given by its current, for the options whose meaning
        // depends on how the point is given.
        const QStringList c{"--point", "Va=250,Ia=2"};
        // At such a point Ia is fixed and the grid voltage is what is looked for, while --cathode
        // sums two currents at a given grid voltage, so the two cannot be combined.
        row("cathode at a current", c + QStringList{"--group", "pairs", "--cathode", "a"},
            "--cathode reads Ia + Is at a grid voltage; a point given by its current is read at "
            "Ia: give Va and Vg");
        // At a fixed grid voltage the tubes have no Vg spread to limit, so the tolerance would
        // have no effect and is refused instead of being ignored.
        row("Vg tolerance at a grid voltage",
            p + QStringList{"--group", "pairs", "--vg-tolerance", "50", "a"},
            "--vg-tolerance is the grid voltage tolerance of --group at a current; give --group "
            "and --point Va=...,Ia=...");
        row("Vg tolerance not above 0",
            c + QStringList{"--group", "pairs", "--vg-tolerance", "0", "a"},
            "--vg-tolerance 0: millivolts above 0 are expected, for example --vg-tolerance 100");
        row("range without the curve metric",
            p + QStringList{"--group", "pairs", "--range", "Va=50..300,Ia=0..60", "a"},
            "--range is the window of --metric curve; give --metric curve too");
        // The order of the two limits is checked, not silently swapped; the message names the
        // quantity that is wrong, here Va.
        row("range upside down",
            p + QStringList{"--group", "pairs", "--metric", "curve", "--range",
                            "Va=300..50,Ia=0..60", "a"},
            "--range Va=300..50,Ia=0..60: Va needs LOW..HIGH, from 0 up, low below high (for "
            "example --range Va=50..300,Ia=0..60)");
        row("range without Ia",
            p + QStringList{"--group", "pairs", "--metric", "curve", "--range", "Va=50..300", "a"},
            "--range Va=50..300: both Va and Ia are needed (for example --range "
            "Va=50..300,Ia=0..60)");
        // Refused from the arguments alone, as 900 V is beyond what the instrument can set. A
        // voltage that it can set but that the file was not measured at is found later, in
        // Refused().
        row("Vs not held", {"--point", "Va=250,Ia=2,Vs=900", "a"},
            "--point Va=250,Ia=2,Vs=900: Vs lies beyond the instrument's 0 to 400 V");
        row("metric", p + QStringList{"--group", "pairs", "--metric", "shape", "a"},
            "--metric shape: point or curve is expected");
        row("metric alone", p + QStringList{"--metric", "curve", "a"},
            "--metric is the metric of --group; give --group too");
        // The reports exclude one another, so two selections in one run are refused even though
        // each would be valid alone.
        row("group and match", p + QStringList{"--group", "pairs", "--match", "a", "b"},
            "--group is a report of its own; leave out --match and --fit");
        row("group and reference", p + QStringList{"--group", "pairs", "--reference", "r", "a"},
            "--group and --reference are separate reports; give one");
        row("cathode alone", p + QStringList{"--cathode", "a"},
            "--cathode matches on Ia + Is for --group or --reference; give one of them");
        row("thresholds alone", p + QStringList{"--good-from", "80", "a"},
            "--good-from and --weak-from set the verdicts of --reference; give --reference too");
        // Both thresholds are valid percentages; only together are they wrong, since between 60
        // and 65 a tube would be good and replaceable at once.
        row("weak above good",
            p + QStringList{"--reference", "r", "--good-from", "60", "--weak-from", "65", "a"},
            "--weak-from 65 lies above --good-from 60");
        row("threshold not a number", p + QStringList{"--reference", "r", "--weak-from", "x", "a"},
            "--weak-from x: a percentage of the reference is expected, for example --weak-from "
            "70");
        // This and the next rows cover outputs that have nothing to show without a point or
        // groups; they are refused before any file is read or written.
        row("csv without point", {"--lot-csv", "out.csv", "a"},
            "--lot-csv writes the tubes at an operating point; give --point too");
        row("certificates without groups", p + QStringList{"--certificates", "c.pdf", "a"},
            "--certificates is a page per matched group: give --group and --point too");
        row("labels without a point", {"--labels", "l.pdf", "a"},
            "--labels shows each tube's reading at the point: give --point too");
        row("unknown label sheet", p + QStringList{"--labels", "l.pdf", "--label-sheet", "b5", "a"},
            "--label-sheet b5: a4 (3 x 8 labels of 70 x 37 mm) or roll62 (62 mm roll, 29 mm a "
            "label) is expected");
        row("label sheet without labels", p + QStringList{"--label-sheet", "a4", "a"},
            "--label-sheet is for --labels");
    }
    void Arguments()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        // The parser does not open the files, so the names a, b and r need not exist.
        const AnalyseArguments a = ParseAnalyseArguments(strArgs);
        QCOMPARE(a.strError, strError);
        // The options are looked at for the accepted row alone; in the other rows the message is
        // the whole result.
        if (strError.isEmpty()) {
            QCOMPARE(a.options.group, std::optional<GroupSize>(GroupSize::Quads));
            QVERIFY(a.options.metric == GroupMetric::Curve && a.options.blnCathode);
        }
    }

    // Tubes scaled by known factors at 5 %: 1 with 1.048 and 1.08 with 1.129 (closest two
    // first would pair 1.048 with 1.08 and leave two alone), 1.3 alone.
    void Pairs()
    {
        // No --tolerance is given, so the 5 % checked below is the default.
        const ProgramRun r =
            Analyse(QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "--json"} + strLot);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject g = JsonOf(r, "group");
        QCOMPARE(g.value("by").toString(), QStringLiteral("pairs"));
        QCOMPARE(g.value("tolerance_percent").toDouble(), 5.0);
        QCOMPARE(g.value("point").toObject().value("Va").toDouble(), 250.0);
        QCOMPARE(g.value("point").toObject().value("Vg").toDouble(), -1.0);
        // The spread is the difference over the pair's mean. 1.08 and 1.129 differ by 4.44 %, 1
        // and 1.048 by 4.69 %, and 1.048 and 1.08 by just 3.01 %. Taking that last pair first
        // would leave one pair where two are possible.
        const QJsonArray groups = g.value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        // The closest pair first; the file holds currents to a few decimals, so gm read from
        // them is a little off the factor.
        QCOMPARE(Strings(groups[0].toObject().value("files")), QStringList({strLot[0], strLot[3]}));
        // Within a group the files keep the order in which they were given, here t2 before t5,
        // whatever their currents are.
        QCOMPARE(Strings(groups[1].toObject().value("files")), QStringList({strLot[1], strLot[4]}));
        const QJsonObject second = groups[1].toObject();
        // 1 and 1.048 have the mean 1.024, so the spread is 4.8 / 1.024 = 4.69 %. The current gets
        // the tighter limit because it is read directly, while gm is a difference between curves.
        QVERIFY(std::fabs(second.value("dIa_percent").toDouble() - 4.8 / 1.024) < 0.1);
        QVERIFY(std::fabs(second.value("dgm_percent").toDouble() - 4.8 / 1.024) < 0.5);
        QVERIFY(second.value("within_tolerance").toBool());
        // The tube scaled 1.3 is 14.1 % from its nearest neighbour, 1.129, far outside the
        // tolerance.
        QCOMPARE(Strings(g.value("unmatched")), QStringList({strLot[2]}));

        // The text form: a line per group.
        const ProgramRun text =
            Analyse(QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1"} + strLot);
        QCOMPARE(text.intExit, 0);
        const QStringList lines = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
        // Blank lines are dropped by the split, so the count covers lines with text: the first
        // pair is the third of them and the unmatched tube the last.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[2].contains(strLot[0] + ", " + strLot[3]));
        QCOMPARE(lines[4], QStringLiteral("Unmatched: ") + strLot[2]);
    }

    // One measurement given twice, by the same name, a link or a copy, is never paired with
    // itself: without that, it and its twin would be the closest pair (0 %).
    void SameMeasurementNeverPaired_data()
    {
        // The three rows differ in what the two names have in common: the path, the file behind a
        // link, or nothing but the content.
        QTest::addColumn<QString>("twin");
        QTest::newRow("the same file twice") << "same";
        QTest::newRow("a link and its target") << "link";
        QTest::newRow("two copies") << "copy";
    }
    void SameMeasurementNeverPaired()
    {
        QFETCH(QString, twin);
        const QString strTube = strLot[1]; // scaled 1.0
        QString strTwin = strTube;
        if (twin == QLatin1String("link")) {
            strTwin = dir.filePath(QStringLiteral("twin-link.ovd"));
            // QFile::link and QFile::copy fail when the new name exists already, so a file of that
            // name is removed first.
            QFile::remove(strTwin);
            QVERIFY(QFile::link(strTube, strTwin));
        } else if (twin == QLatin1String("copy")) {
            strTwin = dir.filePath(QStringLiteral("twin-copy.ovd"));
            QFile::remove(strTwin);
            QVERIFY(QFile::copy(strTube, strTwin));
        }
        // 1.0 and its twin, 1.048 and 1.08: the pair within 5 % is the last two.
        const ProgramRun r = Analyse({"--group", "pairs", "--point", "Va=250,Vg=-1", "--json",
                                      strTube, strTwin, strLot[4], strLot[3]});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject g = JsonOf(r, "group");
        const QJsonArray groups = g.value("groups").toArray();
        // The tube scaled 1.0 and its twin may not pair, so one pair is the most that fits. 1.048
        // with 1.08 is 3.0 % apart and 1.0 with 1.048 is 4.7 %: the closer two are taken.
        QCOMPARE(groups.size(), 1);
        QCOMPARE(Strings(groups[0].toObject().value("files")), QStringList({strLot[4], strLot[3]}));
        // Both names are listed, in the row with the same file twice as the same path two times;
        // no entry is merged or dropped.
        QCOMPARE(Strings(g.value("unmatched")), QStringList({strTube, strTwin}));
    }

    // Quads of the scaled tubes: at 14 % the four lowest, at 2 % none; --cathode reads Ia + Is
    // (the same factors); the curve metric reports a distance per quad.
    void Quads_data()
    {
        QTest::addColumn<QStringList>("strExtra");
        QTest::addColumn<int>("intGroups");
        // The four lowest factors span 12.1 % of their mean, so 14 % admits them. A quad with 1.3
        // in it spans at least 22 %, from 1.048 to 1.3, and stays out.
        QTest::newRow("14 %") << QStringList{"--tolerance", "14"} << 1;
        QTest::newRow("2 %") << QStringList{"--tolerance", "2"} << 0;
        QTest::newRow("cathode") << QStringList{"--tolerance", "14", "--cathode"} << 1;
        QTest::newRow("curve") << QStringList{"--tolerance", "14", "--metric", "curve"} << 1;
    }
    void Quads()
    {
        QFETCH(QStringList, strExtra);
        QFETCH(int, intGroups);
        const ProgramRun r =
            Analyse(QStringList{"--group", "quads", "--point", "Va=250,Vg=-1", "--json"} +
                    strExtra + strLot);
        QCOMPARE(r.err, QByteArray());
        const QJsonObject g = JsonOf(r, "group");
        const QJsonArray groups = g.value("groups").toArray();
        QCOMPARE(groups.size(), intGroups);
        // One quad of the five tubes leaves one over; no quad leaves all five.
        QCOMPARE(g.value("unmatched").toArray().size(), 5 - 4 * intGroups);
        QCOMPARE(g.value("current").toString(),
                 strExtra.contains("--cathode") ? QStringLiteral("Ia+Is") : QStringLiteral("Ia"));
        if (intGroups == 1) {
            QCOMPARE(Strings(groups[0].toObject().value("files")),
                     QStringList({strLot[0], strLot[1], strLot[3], strLot[4]}));
            // The mean of 1, 1.048, 1.08 and 1.129 is 1.06425, so the spread from lowest to
            // highest is 12.9 / 1.06425 = 12.12 %. It is taken over the whole group and not
            // between neighbours.
            QVERIFY(std::fabs(groups[0].toObject().value("dIa_percent").toDouble() -
                              12.9 / 1.06425) < 0.1);
        }
        // contains() on the list looks for an element equal to "curve", the value of --metric. The
        // distance must be reported with that metric and be absent without it.
        const bool blnCurve = strExtra.contains("curve");
        for (const QJsonValue& v : groups) {
            QCOMPARE(v.toObject().contains("curve_rms_V"), blnCurve);
            if (blnCurve)
                QVERIFY(v.toObject().value("curve_rms_V").toDouble() > 0);
        }
    }

    // Files kept without their families (no output but the lot's reads them) are read again for
    // each pass of the curve metric: the same groups and distances as from the families held
    // for --pdf, over the whole curves and over a window.
    void CurveMetricReadAgain_data()
    {
        QTest::addColumn<QStringList>("strExtra");
        QTest::newRow("whole curves") << QStringList{"--metric", "curve"};
        QTest::newRow("window") << QStringList{"--metric", "curve", "--range",
                                               "Va=150..300,Ia=0.5..2"};
    }
    void CurveMetricReadAgain()
    {
        QFETCH(QStringList, strExtra);
        const QStringList strArgs = QStringList{"--group", "pairs",        "--tolerance", "14",
                                                "--point", "Va=250,Vg=-1", "--json"} +
                                    strExtra + strLot;
        // The two runs differ in --pdf alone. It makes the program hold the families in memory,
        // where the first run has to read the files again.
        const ProgramRun lean = Analyse(strArgs);
        const ProgramRun held =
            Analyse(QStringList{"--pdf", dir.filePath(QStringLiteral("held.pdf"))} + strArgs);
        QVERIFY2(lean.intExit == 0 && held.intExit == 0, lean.err + held.err);
        const QJsonArray groups = JsonOf(lean, "group").value("groups").toArray();
        // Checked before the two outputs are compared, as two reports without groups would be
        // equal as well.
        QCOMPARE(groups.size(), 2);
        for (const QJsonValue& v : groups)
            QVERIFY(v.toObject().value("curve_rms_V").toDouble() > 0);
        // Compared byte for byte: the way the curves are obtained must not show in a single digit
        // or in the order of the groups.
        QCOMPARE(lean.out, held.out);
    }

    // At a current: each tube at the grid voltage that gives it, against the closed form; the
    // groups within 5 % of gm and --vg-tolerance of Vg. A and B alike 60 mV apart, C and D (30 %
    // more current, so 20 % more gm at it) 40 mV apart, E like A but 300 mV away.
    void AtACurrent_data()
    {
        QTest::addColumn<QStringList>("strExtra");
        QTest::addColumn<QList<QStringList>>("groups"); // members by letter
        // No tolerance is given, so the default of 100 mV applies and admits both pairs. The
        // closer pair is listed first, C and D at 40 mV before A and B at 60 mV.
        QTest::newRow("100 mV") << QStringList{} << QList<QStringList>{{"C", "D"}, {"A", "B"}};
        // 50 mV lies between the two distances, so C and D remain a pair and A and B do not; 20 mV
        // in the next row rules out both.
        QTest::newRow("50 mV") << QStringList{"--vg-tolerance", "50"}
                               << QList<QStringList>{{"C", "D"}};
        QTest::newRow("20 mV") << QStringList{"--vg-tolerance", "20"} << QList<QStringList>{};
        // Over a window of the curves: a tube's distance to its mate is their grid voltage shift.
        QTest::newRow("curves over a window")
            << QStringList{"--metric", "curve", "--range", "Va=150..300,Ia=0.5..2"}
            << QList<QStringList>{{"C", "D"}, {"A", "B"}};
        // The row brings its own --point with Vs 0, the screen voltage the files were measured at,
        // and must give the same groups as the point without Vs.
        QTest::newRow("Vs as held") << QStringList{"--point", "Va=250,Ia=1.5,Vs=0"}
                                    << QList<QStringList>{{"C", "D"}, {"A", "B"}};
    }
    void AtACurrent()
    {
        QFETCH(QStringList, strExtra);
        QFETCH(QList<QStringList>, groups);
        const QStringList strLetters{"A", "B", "C", "D", "E"};
        // Both arrays go by the index of strLetters: tube C, for example, has scale 1.3 and shift
        // 0.
        const double dblScale[] = {1, 1, 1.3, 1.3, 1};
        const double dblShift[] = {0, 0.06, 0, 0.04, 0.3};
        QStringList strFiles;
        for (int k = 0; k < 5; ++k)
            strFiles << File(QStringLiteral("%1.ovd").arg(strLetters[k]),
                             IndividualTube(dblScale[k], dblShift[k]));
        // Turns a reported path back into its letter. It relies on the program repeating the paths
        // exactly as given, since an unknown path has no index.
        const auto letter = [&](const QJsonValue& v) {
            return strLetters[static_cast<int>(strFiles.indexOf(v.toString()))];
        };
        // --point may be given just once, so the default point is left out when the row has its
        // own.
        const QStringList strPoint =
            strExtra.contains("--point") ? QStringList{} : QStringList{"--point", "Va=250,Ia=1.5"};
        const QString strCsv = dir.filePath(QStringLiteral("atcurrent.csv"));
        const ProgramRun r =
            Analyse(QStringList{"--group", "pairs", "--json", "--lot-csv", strCsv} + strPoint +
                    strExtra + strFiles);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject g = JsonOf(r, "group");
        QCOMPARE(g.value("point").toObject().value("Ia").toDouble(), 1.5);
        // The point was given by its current, so there is no common grid voltage: the member is
        // present and null.
        QVERIFY(g.value("point").toObject().value("Vg").isNull());
        const QJsonArray found = g.value("groups").toArray();
        QCOMPARE(found.size(), groups.size());
        for (qsizetype k = 0; k < found.size(); ++k) {
            const QJsonObject o = found[k].toObject();
            QStringList members;
            double dblLow = INFINITY, dblHigh = -INFINITY, dblSum = 0;
            for (const QJsonValue& v : o.value("files").toArray()) {
                members << letter(v);
                const int t = static_cast<int>(strLetters.indexOf(members.back()));
                // For C and D the closed form gives -1.886 and -1.846 V, so their mean must be
                // reported as about -1.866 V and their distance as 40 mV; for A and B it is -1.683
                // V and 60 mV.
                const double vg = GridVoltageFor(dblScale[t], dblShift[t], 250, 1.5);
                dblLow = std::min(dblLow, vg);
                dblHigh = std::max(dblHigh, vg);
                dblSum += vg;
            }
            QCOMPARE(members, groups[k]);
            // The sum is divided by 2 because each group here is a pair. The limit of 5 mV is
            // small against the 40 and 60 mV that tell the pairs apart.
            QVERIFY2(std::fabs(o.value("Vg_V").toDouble() - dblSum / 2) < 0.005,
                     qPrintable(QString::number(o.value("Vg_V").toDouble() - dblSum / 2)));
            QVERIFY2(std::fabs(o.value("dVg_mV").toDouble() - (dblHigh - dblLow) * 1000) < 5,
                     qPrintable(QString::number(o.value("dVg_mV").toDouble())));
            QVERIFY(o.value("within_tolerance").toBool());
            // The two tubes of a pair have the same scale, so their curves differ by a constant
            // grid voltage, and the RMS distance over any window equals the distance at the point.
            if (strExtra.contains("--range"))
                QVERIFY2(std::fabs(o.value("curve_rms_V").toDouble() - (dblHigh - dblLow)) < 0.005,
                         qPrintable(QString::number(o.value("curve_rms_V").toDouble())));
        }
        // The PDF's lot page says where the lot was read and by which tolerances.
        if (strExtra.isEmpty()) {
            const QString strPdf = dir.filePath(QStringLiteral("atcurrent.pdf"));
            QCOMPARE(Analyse(QStringList{"--group", "pairs", "--pdf", strPdf} + strPoint + strFiles)
                         .intExit,
                     0);
            QProcess text;
            // The "-" sends the text to standard output and -raw keeps it in the order in which
            // the page was drawn. If pdftotext is not installed, the process does not start and
            // the check below fails.
            text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                       {QStringLiteral("-raw"), strPdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000) && text.exitCode() == 0);
            const QString strText = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(strText.contains(QStringLiteral(
                         "Pairs within 5 % of gm and 100 mV of Vg at Va 250 V, Ia 1.5 mA")),
                     qPrintable(strText.left(400)));
            QVERIFY(strText.contains(QStringLiteral("dVg mV")));
        }
        // Each tube's grid voltage and gm at the current, as the CSV has them.
        QFile f(strCsv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = f.readAll().split('\n');
        QVERIFY(rows[0].contains(",group,Vg_V,"));
        for (int k = 0; k < 5; ++k) {
            // The cut removes the carriage return at the end of the row. Splitting at each comma
            // works because no field here contains one. Cells 3, 4, 8 and 9 are Ia, gm, the group
            // and the grid voltage.
            const QList<QByteArray> cells = rows[k + 1].chopped(1).split(',');
            QVERIFY2(std::fabs(cells[3].toDouble() - 1.5) < 1e-3, cells[3].constData());
            // The rows follow the order of the files, and tube E has one too although it belongs
            // to no group, so all five are compared with the closed form.
            const double gm = GmFor(dblScale[k], dblShift[k], 250, 1.5);
            QVERIFY2(std::fabs(cells[4].toDouble() / gm - 1) < 0.02, cells[4].constData());
            const double vg = GridVoltageFor(dblScale[k], dblShift[k], 250, 1.5);
            QVERIFY2(std::fabs(cells[9].toDouble() - vg) < 0.005,
                     qPrintable(QStringLiteral("%1: Vg %2, closed form %3")
                                    .arg(strLetters[k], cells[9])
                                    .arg(vg)));
        }
        // The reference at the current: each file's Vg against A's.
        if (strExtra.contains("--vg-tolerance") || strExtra.contains("--metric")) // of --group
            return;
        const ProgramRun ref = Analyse(QStringList{"--reference", strFiles[0], "--json"} +
                                       strPoint + strExtra + strFiles);
        QCOMPARE(ref.err, QByteArray());
        const QJsonArray files = JsonOf(ref, "reference").value("files").toArray();
        const double vgA = GridVoltageFor(1, 0, 250, 1.5);
        for (int k = 0; k < 5; ++k) {
            const QJsonObject o = files[k].toObject();
            // A is compared with itself and must give 0, E gives its full shift of 300 mV. C comes
            // out at about -172 mV although its shift is 0, as a stronger tube needs a more
            // negative grid for the same current.
            const double dVg = (GridVoltageFor(dblScale[k], dblShift[k], 250, 1.5) - vgA) * 1000;
            QVERIFY2(std::fabs(o.value("dVg_mV").toDouble() - dVg) < 5,
                     qPrintable(QString::number(o.value("dVg_mV").toDouble() - dVg)));
            const double dblGmPercent =
                GmFor(dblScale[k], dblShift[k], 250, 1.5) / GmFor(1, 0, 250, 1.5) * 100;
            // gm read across curves 0.25 V apart, from currents cut to the file's decimals.
            QVERIFY2(std::fabs(o.value("gm_percent").toDouble() / dblGmPercent - 1) < 0.02,
                     qPrintable(QStringLiteral("%1: gm %2 % of A's, closed form %3 %")
                                    .arg(strLetters[k])
                                    .arg(o.value("gm_percent").toDouble())
                                    .arg(dblGmPercent)));
        }
    }

    // A refusal is one line on standard error, status 2, nothing on standard output.
    void Refused_data()
    {
        // Names starting with @ stand for files in the temporary directory; Refused() puts the
        // real paths into both the arguments and the message.
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        // The limits in the message are the anode voltages as the file has them, 39.737 and
        // 399.782 V, not the 40 and 400 V that were set.
        QTest::newRow("point outside a file")
            << QStringList{"--group", "pairs", "--point", "Va=30,Vg=-1", "@A"}
            << "@A: The operating point Va 30 V lies outside the measured 39.737 to 399.782 V";
        // One unreadable file refuses the whole run, even though the other one is good: no lot is
        // reported with a tube silently left out.
        QTest::newRow("missing file")
            << QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "@A", "missing.ovd"}
            << "missing.ovd: cannot be read";
        QTest::newRow("malformed file")
            << QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "@A", "@BAD"}
            << "@BAD: line 1: not the header of a data file";
        QTest::newRow("cathode without a screen current")
            << QStringList{"--group",      "pairs", "--cathode", "--point",
                           "Va=250,Vg=-1", "@A",    "@NOSCREEN"}
            << "@NOSCREEN: --cathode matches on Ia + Is, but no screen current was measured";
        QTest::newRow("reference outside")
            << QStringList{"--reference", "@A", "--point", "Va=30,Vg=-1", "@A"}
            << "@A: The operating point Va 30 V lies outside the measured 39.737 to 399.782 V";
        // 250 V is a voltage the instrument can set, so the parser accepts it. The conflict shows
        // when the file is read, since its curves were measured with Vs 0 V.
        QTest::newRow("Vs not the one held")
            << QStringList{"--group", "pairs", "--point", "Va=250,Ia=1,Vs=250", "@A"}
            << "@A: The operating point Vs 250 V differs from the measured Vs 0 V";
        // In this row and the next the output path is also an input. It must be refused before the
        // output is opened, or the measurement would be lost.
        QTest::newRow("csv over an input")
            << QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "--lot-csv", "@A", "@A"}
            << "--lot-csv @A: that is the data file @A; give another name";
        QTest::newRow("labels over an input")
            << QStringList{"--point", "Va=250,Vg=-1", "--labels", "@A", "@A"}
            << "--labels @A: that is the data file @A; give another name";
        // The second document would replace the first, so the clash is refused although the file
        // is not an input.
        QTest::newRow("one file for two outputs")
            << QStringList{"--group",        "pairs",    "--point",
                           "Va=250,Vg=-1",   "--pdf",    "same.pdf",
                           "--certificates", "same.pdf", "@A"}
            << "--pdf and --certificates name the same file same.pdf";
    }
    void Refused()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const QString strBad = File(QStringLiteral("bad.ovd"), QByteArray("not a data file\r\n"));
        // TubeFile(1.0) gives the bytes strLot[1] was written with, so this is its content before
        // the run without reading it.
        const QByteArray before = TubeFile(1.0);
        // strArgs is this call's own copy of the row, so it can be changed freely. An argument is
        // replaced when it equals the name as a whole, whereas in the message the names stand
        // within a sentence.
        for (QString& a : strArgs) {
            if (a == QLatin1String("@A"))
                a = strLot[1];
            else if (a == QLatin1String("@BAD"))
                a = strBad;
            else if (a == QLatin1String("@NOSCREEN"))
                a = strNoScreen;
        }
        strError.replace(QLatin1String("@BAD"), strBad)
            .replace(QLatin1String("@NOSCREEN"), strNoScreen)
            .replace(QLatin1String("@A"), strLot[1]);
        const ProgramRun r = Analyse(strArgs);
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        // Exactly one line end: a refusal is neither spread over several lines nor followed by a
        // hint on usage.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(strError), r.err.constData());
        QFile f(strLot[1]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // an input is never written over
    }

    // In % of the reference: good from 90, weak from 70, replace below, by the lower of Ia and
    // gm; the thresholds settable; a point given by its current is read at the reference's Vg.
    void Reference_data()
    {
        QTest::addColumn<QStringList>("strExtra");
        QTest::addColumn<QStringList>("strVerdicts");
        // The factors 1.02, 0.8, 0.6 and 0.93 are 102, 80, 60 and 93 % of the reference in both Ia
        // and gm. Against 90 and 70 this makes them good, weak, replace and good.
        QTest::newRow("defaults") << QStringList{"--point", "Va=250,Vg=-1"}
                                  << QStringList{"good", "weak", "replace", "good"};
        QTest::newRow("thresholds")
            << QStringList{"--point", "Va=250,Vg=-1", "--good-from", "95", "--weak-from", "50"}
            << QStringList{"good", "weak", "weak", "weak"};
        // At a current each at its own grid voltage: the currents the same, gm of the tubes
        // scaled 1.02, 0.8, 0.6 and 0.93 at 1.5 mA is 101, 89, 75.6 and 96.4 % of the
        // reference's (the model in closed form).
        QTest::newRow("point by current")
            << QStringList{"--point", "Va=250,Ia=1.5", "--good-from", "99", "--weak-from", "85"}
            << QStringList{"good", "weak", "replace", "weak"};
        // The screen current is the same share of Ia in each file, so Ia + Is gives the same
        // percentages and verdicts as Ia alone.
        QTest::newRow("cathode") << QStringList{"--point", "Va=250,Vg=-1", "--cathode"}
                                 << QStringList{"good", "weak", "replace", "good"};
    }
    void Reference()
    {
        QFETCH(QStringList, strExtra);
        QFETCH(QStringList, strVerdicts);
        const QString strRef = File(QStringLiteral("ref.ovd"), TubeFile(1.0));
        QStringList strFiles;
        int k = 0;
        // The order of the factors is that of the expected verdicts, as the report lists the files
        // in the order given.
        for (double dblScale : {1.02, 0.8, 0.6, 0.93})
            strFiles << File(QStringLiteral("r%1.ovd").arg(++k), TubeFile(dblScale));
        const ProgramRun r =
            Analyse(QStringList{"--reference", strRef, "--json"} + strExtra + strFiles);
        QCOMPARE(r.err, QByteArray());
        const QJsonObject o = JsonOf(r, "reference");
        QCOMPARE(o.value("file").toString(), strRef);
        const QJsonArray files = o.value("files").toArray();
        QCOMPARE(files.size(), 4);
        QStringList got;
        for (const QJsonValue& v : files)
            got << v.toObject().value("verdict").toString();
        QCOMPARE(got, strVerdicts);
        const QJsonObject second = files[1].toObject();
        // The second tube is the one scaled 0.8. At equal current its Ia says nothing about its
        // condition, so the verdict rests on gm.
        if (strExtra.contains("Va=250,Ia=1.5")) { // at the same current, with 89 % of gm
            QVERIFY(std::fabs(second.value("Ia_percent").toDouble() - 100) < 0.05);
            // Curves 0.5 V apart: gm is read to a percent or two.
            QVERIFY(std::fabs(second.value("gm_percent").toDouble() - 89.06) < 2);
            // By the closed form a tube of scale 0.8 needs about -1.55 V for 1.5 mA where the
            // reference needs -1.71 V, a difference of some 165 mV. The early return skips the
            // percentages for a point given by its grid voltage.
            QVERIFY(second.value("dVg_mV").toDouble() > 100);
            return;
        }
        QVERIFY(std::fabs(second.value("Ia_percent").toDouble() - 80) < 0.05);
        QVERIFY(std::fabs(second.value("gm_percent").toDouble() - 80) < 1);
        // At a given grid voltage the tubes are all read at the same Vg, so the member is left out
        // altogether, not set to 0 or null.
        QVERIFY(!second.contains("dVg_mV"));
    }

    // The PDF: a page for the lot and one per file, rendered back by pdftoppm; written over
    // an input it is refused.
    void Pdf()
    {
        const QString strPdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        // A missing tool fails the test instead of skipping it, with a message that names the
        // package to install.
        QVERIFY2(!strPdftoppm.isEmpty(), "pdftoppm (poppler-utils) is needed");
        const QString strPdf = dir.filePath(QStringLiteral("lot.pdf"));
        const ProgramRun r = Analyse(QStringList{"--group", "quads", "--tolerance", "14", "--point",
                                                 "Va=250,Vg=-1", "--pdf", strPdf} +
                                     strLot);
        QCOMPARE(r.intExit, 0);
        QVERIFY(r.out.contains("Unmatched: " + strLot[2].toUtf8()));
        QProcess p;
        // The pages are counted and not looked at, so a resolution of 20 dpi is enough. pdftoppm
        // writes one image a page, its name starting with the prefix given last.
        p.start(strPdftoppm, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                              strPdf, dir.filePath(QStringLiteral("lotpage"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("lotpage*.png")}, QDir::Files).size(),
                 1 + 5);
        // The first tube of the lot is named as the output. The run must refuse it, not least
        // because the tests that follow read that file again.
        const ProgramRun over =
            Analyse(QStringList{"--point", "Va=250,Vg=-1", "--pdf", strLot[0]} + strLot);
        QCOMPARE(over.intExit, 2);
        QVERIFY(over.err.contains("--pdf " + strLot[0].toUtf8() + ": that is the data file"));
    }

    // Certificates of the groups and labels of the files: a page a pair naming its files, the
    // conditions in words; a label a file with its reading at the point and its group.
    void CertificatesAndLabels()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed");
        const QString strCertificates = dir.filePath(QStringLiteral("pairs.pdf"));
        const QString strLabels = dir.filePath(QStringLiteral("boxes.pdf"));
        const ProgramRun r =
            Analyse(QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "--certificates",
                                strCertificates, "--labels", strLabels, "--label-sheet", "roll62"} +
                    strLot);
        QVERIFY2(r.intExit == 0, r.err.constData());
        // Gives the text of a PDF page by page. pdftotext ends each page with a form feed, so the
        // list has one more entry than there are pages, the last one empty. If the tool fails, the
        // list holds no page text and the checks that follow fail.
        const auto text = [](const QString& strPdf) {
            QProcess p;
            p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                    {QStringLiteral("-raw"), strPdf, QStringLiteral("-")});
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        };
        // The pairs of Pairs(): t4 with t1 (1.08, 1.129) and t2 with t5 (1, 1.048).
        const QStringList certificates = text(strCertificates);
        QVERIFY(certificates.size() >= 2);
        for (const auto& [strA, strB] : {std::pair{"t1", "t4"}, std::pair{"t2", "t5"}}) {
            // The page is searched for by its two tubes, so the order of the certificates does not
            // matter. Each name must begin a line and be followed by a grid voltage starting with
            // -1.0, which ties the match to the table of readings and not to a title.
            const auto page =
                std::find_if(certificates.begin(), certificates.end(), [&](const QString& s) {
                    return s.contains(QStringLiteral("\n%1 -1.0").arg(strA)) &&
                           s.contains(QStringLiteral("\n%1 -1.0").arg(strB));
                });
            QVERIFY2(page != certificates.end(), qPrintable(certificates.join("\n---\n")));
            // The fixture's stand-in screen current (a fifth of Ia) at Vs 0 V names Vs too.
            QVERIFY2(page->contains(QStringLiteral("Va 250 V, Vs 0 V, Vf 12.6 V, Vg -1 V")),
                     qPrintable(*page));
            QVERIFY(page->contains(QStringLiteral("Matched within 5 %: Ia ")));
            // The pair's curves, its files read again for its page.
            QVERIFY(page->contains(QStringLiteral("Anode voltage Va (V)")));
        }
        // t3 belongs to no pair, so it must not begin a row on any certificate.
        QVERIFY(!certificates.join(QString()).contains(QStringLiteral("\nt3 ")));
        const QStringList labels = text(strLabels);
        QCOMPARE(labels.size() - 1, 5); // a page a file, the text ends with a form feed
        // The labels follow the order of the files, so the third is t3, named without its
        // extension. It has no group and says Unmatched in that place, followed by a date, of
        // which just the form is checked.
        QVERIFY2(labels[2].contains(QRegularExpression(QStringLiteral(
                     "^t3\\nIa [0-9.]+ mA at Vg -1 V\\nVa 250 V, Vs 0 V\\ngm [0-9.]+ "
                     "mA/V\\nUnmatched \\d{4}-\\d\\d-\\d\\d"))),
                 qPrintable(labels[2]));
        // The first label is t1, which is in a pair.
        QVERIFY(labels[0].contains(QStringLiteral("Pair ")));
    }

    // The CSV: a row a tube in the order given, its group's number, written whole.
    void Csv()
    {
        const QString strCsv = dir.filePath(QStringLiteral("lot.csv"));
        const ProgramRun r = Analyse(
            QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "--lot-csv", strCsv} +
            strLot);
        QCOMPARE(r.intExit, 0);
        QFile f(strCsv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Rows end with a carriage return and a line feed. Splitting at the line feed leaves the
        // carriage return on each row, as the header below shows, and an empty entry after the
        // last.
        const QList<QByteArray> rows = f.readAll().split('\n');
        QCOMPARE(rows.size(), 7); // header, five tubes, the empty end
        QCOMPARE(rows[0], QByteArray("file,type,label,Ia_mA,gm_mA_per_V,Ia_percent_of_reference,"
                                     "gm_percent_of_reference,verdict,group,Vg_V,ra_kohm,mu,"
                                     "ra_mu_note\r"));
        // In the order t1 to t5: t1 and t4 are group 1, the closest pair, t2 and t5 group 2, the
        // numbering following the order of groups in Pairs(). The unmatched t3 keeps its row with
        // an empty cell.
        const QList<QByteArray> groups{"1", "2", "", "1", "2"};
        for (int k = 0; k < 5; ++k) {
            const QList<QByteArray> cells = rows[k + 1].chopped(1).split(',');
            // The count shows that empty cells keep their commas, so the columns line up in rows
            // with no reference, verdict or group.
            QCOMPARE(cells.size(), 13);
            QCOMPARE(QString::fromUtf8(cells[0]), strLot[k]);
            QVERIFY(cells[3].toDouble() > 0 && cells[4].toDouble() > 0);
            QCOMPARE(cells[8], groups[k]);
            // The grid voltage read at, the top curve's as applied; the triode's ra and mu
            // there, each a value without a note.
            QVERIFY(cells[9].toDouble() < -1 && cells[9].toDouble() > -1.1);
            QVERIFY(cells[10].toDouble() > 10 && cells[11].toDouble() > 10);
            QCOMPARE(cells[12], QByteArray());
        }
    }
};

// Creates an application object without a graphical interface, so these tests run on a machine
// without a display.
QTEST_GUILESS_MAIN(TstAnalyseLot)
#include "tst_analyselot.moc"
