#include "AnalyseOptions.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "ProgramRun.h"
#include "TestFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

ProgramRun Analyse(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_ANALYSE), strArgs);
}

// The triode model with currents scaled by dblScale (Ia and gm scale alike), a screen current
// of a fifth of Ia; Ia(Va) per Vg, or Ia(Vg) per Va.
QByteArray TubeFile(double dblScale, bool blnAnodeSwept = true)
{
    const CurveFamily f =
        blnAnodeSwept ? KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, dblScale)
                      : KorenFamily(false, Steps(40, 400, 40), Steps(-3, 0, 0.25), 0.2, dblScale);
    return DataFileBytes(MatrixFromFamily(f), QLocale::c());
}

QJsonObject JsonOf(const ProgramRun& r, const char* strKey)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &e);
    if (e.error != QJsonParseError::NoError)
        return {};
    return doc.object().value(QLatin1String(strKey)).toObject();
}

QStringList Strings(const QJsonValue& v)
{
    QStringList s;
    for (const QJsonValue& x : v.toArray())
        s << x.toString();
    return s;
}

} // namespace

class TstAnalyseLot : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QStringList strLot; // scaled 1, 1.048, 1.08, 1.129, 1.3
    QString strCrosswise, strNoScreen;

    QString File(const QString& strName, const QByteArray& bytes)
    {
        return WriteTestFile(dir, strName, bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        int k = 0;
        for (double dblScale : {1.129, 1.0, 1.3, 1.08, 1.048})
            strLot << File(QStringLiteral("t%1.ovd").arg(++k), TubeFile(dblScale));
        strCrosswise = File(QStringLiteral("crosswise.ovd"), TubeFile(1.0, false));
        strNoScreen = File(QStringLiteral("noscreen.ovd"),
                           DataFileBytes(MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5),
                                                                      Steps(40, 400, 20))),
                                         QLocale::c()));
    }

    void Arguments_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        auto row = [](const char* name, const QStringList& a, const char* e) {
            QTest::newRow(name) << a << QString::fromUtf8(e);
        };
        const QStringList p{"--point", "Va=250,Vg=-1"};
        row("group", p + QStringList{"--group", "quads", "--metric=curve", "--cathode", "a"}, "");
        row("group size", p + QStringList{"--group", "triples", "a"},
            "--group triples: pairs or quads is expected");
        row("negative tolerance", p + QStringList{"--group", "pairs", "--tolerance", "-1", "a"},
            "--tolerance -1: a percentage above 0 is expected, for example --tolerance 5");
        row("group without point", {"--group", "pairs", "a"},
            "--group reads the tubes at one operating point; give --point too, for example "
            "--point Va=250,Vg=-2");
        row("group at a current", {"--group", "pairs", "--point", "Va=250,Ia=2", "a"},
            "--group matches the tubes at one bias: give the point as Va and Vg, for example "
            "--point Va=250,Vg=-2");
        row("metric", p + QStringList{"--group", "pairs", "--metric", "shape", "a"},
            "--metric shape: point or curve is expected");
        row("metric alone", p + QStringList{"--metric", "curve", "a"},
            "--metric is the metric of --group; give --group too");
        row("group and match", p + QStringList{"--group", "pairs", "--match", "a", "b"},
            "--group is a report of its own; leave out --match and --fit");
        row("group and reference", p + QStringList{"--group", "pairs", "--reference", "r", "a"},
            "--group and --reference are separate reports; give one");
        row("cathode alone", p + QStringList{"--cathode", "a"},
            "--cathode matches on Ia + Is for --group or --reference; give one of them");
        row("thresholds alone", p + QStringList{"--good-from", "80", "a"},
            "--good-from and --weak-from set the verdicts of --reference; give --reference too");
        row("weak above good",
            p + QStringList{"--reference", "r", "--good-from", "60", "--weak-from", "65", "a"},
            "--weak-from 65 lies above --good-from 60");
        row("threshold not a number", p + QStringList{"--reference", "r", "--weak-from", "x", "a"},
            "--weak-from x: a percentage of the reference is expected, for example --weak-from "
            "70");
        row("csv without point", {"--lot-csv", "out.csv", "a"},
            "--lot-csv writes the tubes at an operating point; give --point too");
    }
    void Arguments()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const AnalyseArguments a = ParseAnalyseArguments(strArgs);
        QCOMPARE(a.strError, strError);
        if (strError.isEmpty()) {
            QCOMPARE(a.options.group, std::optional<GroupSize>(GroupSize::Quads));
            QVERIFY(a.options.metric == GroupMetric::Curve && a.options.blnCathode);
        }
    }

    // Tubes scaled by known factors at 5 %: 1 with 1.048 and 1.08 with 1.129 (closest two
    // first would pair 1.048 with 1.08 and leave two alone), 1.3 alone.
    void Pairs()
    {
        const ProgramRun r =
            Analyse(QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "--json"} + strLot);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject g = JsonOf(r, "group");
        QCOMPARE(g.value("by").toString(), QStringLiteral("pairs"));
        QCOMPARE(g.value("tolerance_percent").toDouble(), 5.0);
        QCOMPARE(g.value("point").toObject().value("Va").toDouble(), 250.0);
        QCOMPARE(g.value("point").toObject().value("Vg").toDouble(), -1.0);
        const QJsonArray groups = g.value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        // The closest pair first; the file holds currents to a few decimals, so gm read from
        // them is a little off the factor.
        QCOMPARE(Strings(groups[0].toObject().value("files")), QStringList({strLot[0], strLot[3]}));
        QCOMPARE(Strings(groups[1].toObject().value("files")), QStringList({strLot[1], strLot[4]}));
        const QJsonObject second = groups[1].toObject();
        QVERIFY(std::fabs(second.value("dIa_percent").toDouble() - 4.8 / 1.024) < 0.1);
        QVERIFY(std::fabs(second.value("dgm_percent").toDouble() - 4.8 / 1.024) < 0.5);
        QVERIFY(second.value("within_tolerance").toBool());
        QCOMPARE(Strings(g.value("unmatched")), QStringList({strLot[2]}));

        // The text form: a line per group.
        const ProgramRun text =
            Analyse(QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1"} + strLot);
        QCOMPARE(text.intExit, 0);
        const QStringList lines = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[2].contains(strLot[0] + ", " + strLot[3]));
        QCOMPARE(lines[4], QStringLiteral("Unmatched: ") + strLot[2]);
    }

    // Quads of the scaled tubes: at 14 % the four lowest, at 2 % none; --cathode reads Ia + Is
    // (the same factors); the curve metric reports a distance per quad.
    void Quads_data()
    {
        QTest::addColumn<QStringList>("strExtra");
        QTest::addColumn<int>("intGroups");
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
        QCOMPARE(g.value("unmatched").toArray().size(), 5 - 4 * intGroups);
        QCOMPARE(g.value("current").toString(),
                 strExtra.contains("--cathode") ? QStringLiteral("Ia+Is") : QStringLiteral("Ia"));
        if (intGroups == 1) {
            QCOMPARE(Strings(groups[0].toObject().value("files")),
                     QStringList({strLot[0], strLot[1], strLot[3], strLot[4]}));
            QVERIFY(std::fabs(groups[0].toObject().value("dIa_percent").toDouble() -
                              12.9 / 1.06425) < 0.1);
        }
        const bool blnCurve = strExtra.contains("curve");
        for (const QJsonValue& v : groups) {
            QCOMPARE(v.toObject().contains("curve_rms_V"), blnCurve);
            if (blnCurve)
                QVERIFY(v.toObject().value("curve_rms_V").toDouble() > 0);
        }
    }

    // A refusal is one line on standard error, status 2, nothing on standard output.
    void Refused_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        QTest::newRow("point outside a file")
            << QStringList{"--group", "pairs", "--point", "Va=30,Vg=-1", "@A"}
            << "@A: The operating point Va 30 V lies outside the measured 39.737 to 399.782 V";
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
        QTest::newRow("csv over an input")
            << QStringList{"--group", "pairs", "--point", "Va=250,Vg=-1", "--lot-csv", "@A", "@A"}
            << "--lot-csv @A: that is the data file @A; give another name";
    }
    void Refused()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const QString strBad = File(QStringLiteral("bad.ovd"), QByteArray("not a data file\r\n"));
        const QByteArray before = TubeFile(1.0);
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
        QTest::newRow("defaults") << QStringList{"--point", "Va=250,Vg=-1"}
                                  << QStringList{"good", "weak", "replace", "good"};
        QTest::newRow("thresholds")
            << QStringList{"--point", "Va=250,Vg=-1", "--good-from", "95", "--weak-from", "50"}
            << QStringList{"good", "weak", "weak", "weak"};
        QTest::newRow("point by current") << QStringList{"--point", "Va=250,Ia=1.5"}
                                          << QStringList{"good", "weak", "replace", "good"};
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
        QVERIFY(std::fabs(files[1].toObject().value("Ia_percent").toDouble() - 80) < 0.05);
        QVERIFY(std::fabs(files[1].toObject().value("gm_percent").toDouble() - 80) < 1);
    }

    // The PDF: a page for the lot and one per file, rendered back by pdftoppm; written over
    // an input it is refused.
    void Pdf()
    {
        const QString strPdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        QVERIFY2(!strPdftoppm.isEmpty(), "pdftoppm (poppler-utils) is needed");
        const QString strPdf = dir.filePath(QStringLiteral("lot.pdf"));
        const ProgramRun r = Analyse(QStringList{"--group", "quads", "--tolerance", "14", "--point",
                                                 "Va=250,Vg=-1", "--pdf", strPdf} +
                                     strLot);
        QCOMPARE(r.intExit, 0);
        QVERIFY(r.out.contains("Unmatched: " + strLot[2].toUtf8()));
        QProcess p;
        p.start(strPdftoppm, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                              strPdf, dir.filePath(QStringLiteral("lotpage"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("lotpage*.png")}, QDir::Files).size(),
                 1 + 5);
        const ProgramRun over =
            Analyse(QStringList{"--point", "Va=250,Vg=-1", "--pdf", strLot[0]} + strLot);
        QCOMPARE(over.intExit, 2);
        QVERIFY(over.err.contains("--pdf " + strLot[0].toUtf8() + ": that is the data file"));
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
        const QList<QByteArray> rows = f.readAll().split('\n');
        QCOMPARE(rows.size(), 7); // header, five tubes, the empty end
        QCOMPARE(rows[0], QByteArray("file,type,label,Ia_mA,gm_mA_per_V,Ia_percent_of_reference,"
                                     "gm_percent_of_reference,verdict,group,ra_kohm,mu,"
                                     "ra_mu_note\r"));
        const QList<QByteArray> groups{"1", "2", "", "1", "2"};
        for (int k = 0; k < 5; ++k) {
            const QList<QByteArray> cells = rows[k + 1].chopped(1).split(',');
            QCOMPARE(cells.size(), 12);
            QCOMPARE(QString::fromUtf8(cells[0]), strLot[k]);
            QVERIFY(cells[3].toDouble() > 0 && cells[4].toDouble() > 0);
            QCOMPARE(cells[8], groups[k]);
            // The triode's ra and mu at the point, each a value without a note.
            QVERIFY(cells[9].toDouble() > 10 && cells[10].toDouble() > 10);
            QCOMPARE(cells[11], QByteArray());
        }
    }
};

QTEST_GUILESS_MAIN(TstAnalyseLot)
#include "tst_analyselot.moc"
