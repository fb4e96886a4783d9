/*
 * Runs the orvalo-library program as a separate process on tubes synthesised from a model, and
 * checks its pairing, quads, refusals and PDF reports through exit codes, JSON, text and rendered
 * pages. initTestCase writes five scaled tube files and adds them, plus one repeat under another
 * type, to a store whose path the test object shares with its slots. Ids follow the order of
 * adding, so the expected pairs can be worked out from the scales. Tests that need other tubes
 * build a store of their own in the same temporary directory, which keeps those six ids and their
 * contents fixed. One test compares the result with orvalo-analyse on the same files, and another
 * fills its store through the Library class to attach flags to a measurement.
 */
#include "DataFile.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Library.h"
#include "LibraryOptions.h"
#include "ProgramRun.h"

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

// Sets up no environment of its own for the program, so what separates a run from any other
// library is the --library argument that the callers put in strArgs.
ProgramRun LibraryRun(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_LIBRARY_PROGRAM), strArgs);
}

// The bytes depend on dblScale alone: grid and anode steps are fixed and the C locale keeps the
// number format independent of the machine. Equal scales therefore give equal files, and the ratio
// of two scales is the expected ratio of the tubes' currents, for example 1.048 / 1.0 for a
// difference of 4.8 %.
QByteArray TubeFile(double dblScale)
{
    return DataFileBytes(
        MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, dblScale)),
        QLocale::c());
}

// The report's reading at the point of one kept tube, from the PDF's text: Ia and gm.
bool ReportedIaGm(const QString& strLibrary, const QString& strDir, qint64 intId, double& dblIa,
                  double& dblGm)
{
    // The id is part of the file name, so reports of several tubes can share strDir without
    // overwriting each other.
    const QString strPdf = QStringLiteral("%1/tube%2.pdf").arg(strDir).arg(intId);
    const ProgramRun r = LibraryRun({"--library", strLibrary, "report", "--pdf", strPdf, "--ids",
                                     QString::number(intId), "--point", "Va=250,Vg=-1"});
    if (r.intExit != 0)
        return false;
    QProcess p;
    // The final "-" sends the text to standard output, where it is read below. If pdftotext is not
    // installed the path is empty, the process does not start, and the wait below returns false.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
            {QStringLiteral("-raw"), strPdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return false;
    // Takes the first match in the text. The groups accept digits and a point only, so a reading
    // printed with a sign or an exponent does not match and the function returns false.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Ia ([0-9.]+) mA, gm ([0-9.]+) mA/V"))
            .match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch())
        return false;
    // The outputs are written only here, after each step has succeeded; on a false return the
    // caller's values are unchanged.
    dblIa = m.captured(1).toDouble();
    dblGm = m.captured(2).toDouble();
    return true;
}

} // namespace

// orvalo-library group and report over kept tubes, on a SQLite library of the test's own.
class TstLibraryGroup : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase and then only read from: the later slots rely on ids 1 to 6 being
    // exactly the tubes added there.
    QString strLibrary;

private slots:
    // Qt Test calls this slot once before the others and runs none of them if it fails, so they
    // can take the store as filled.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        strLibrary = dir.filePath(QStringLiteral("tubes.sqlite"));
        // Ids 1 to 5: 12AX7 scaled 1.129, 1, 1.3, 1.08, 1.048; id 6 another type.
        QStringList strFiles;
        // Incremented before use, so the files are t1.ovd to t5.ovd and the number in the name
        // equals the id the tube gets. CurveMetricAsFiles builds the same names again from the
        // numbers.
        int k = 0;
        for (double dblScale : {1.129, 1.0, 1.3, 1.08, 1.048}) {
            const QString strFile = dir.filePath(QStringLiteral("t%1.ovd").arg(++k));
            QFile f(strFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(TubeFile(dblScale));
            strFiles << strFile;
        }
        // One label is given for five files; the tool counts it up from there, and later tests
        // expect L-02, L-04 and L-05 for ids 2, 4 and 5.
        QCOMPARE(LibraryRun(QStringList{"--library", strLibrary, "add", "--type", "12AX7",
                                        "--label", "L-01"} +
                            strFiles)
                     .intExit,
                 0);
        // The same bytes as id 1, hence --allow-duplicate. Its type keeps it out of the runs that
        // choose 12AX7, which must see five tubes and not six.
        QCOMPARE(LibraryRun({"--library", strLibrary, "add", "--type", "EL34", "--allow-duplicate",
                             strFiles[0]})
                     .intExit,
                 0);
    }

    // The best pairs of the type, named by their ids: as orvalo-analyse pairs the same files.
    void GroupPairs()
    {
        // The type is written in lower case here and in capitals when added, so the run also shows
        // that the choice ignores case. The scales explain the result: 1.129 / 1.08 is 4.5 % and
        // 1.048 / 1.0 is 4.8 %. The closest two, 1.08 and 1.048 at about 3 %, are not paired, as
        // that would leave 1.129 and 1.0 nearly 13 % apart. Tube 3 at 1.3 is 15 % above its
        // nearest neighbour and stays unmatched.
        const ProgramRun r = LibraryRun({"--library", strLibrary, "group", "--type", "12ax7",
                                         "--by", "pairs", "--point", "Va=250,Vg=-1", "--json"});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject g = QJsonDocument::fromJson(r.out).object().value("group").toObject();
        QCOMPARE(g.value("by").toString(), QStringLiteral("pairs"));
        const QJsonArray groups = g.value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].toObject().value("ids").toArray(), QJsonArray({1, 4}));
        QCOMPARE(groups[1].toObject().value("ids").toArray(), QJsonArray({2, 5}));
        QVERIFY(!groups[0].toObject().contains("files"));
        QCOMPARE(g.value("unmatched").toArray(), QJsonArray({3}));

        // Quads of chosen ids; the text names each tube by id and label, in the order given.
        const ProgramRun q =
            LibraryRun({"--library", strLibrary, "group", "--ids", "2,5,4,1", "--by", "quads",
                        "--tolerance", "14", "--point", "Va=250,Vg=-1"});
        // The four scales run from 1.0 to 1.129, a spread of about 13 %, which is why the run
        // allows 14 %.
        QCOMPARE(q.intExit, 0);
        QVERIFY2(q.out.contains("2 (L-02), 5 (L-05), 4 (L-04), 1 (L-01)"), q.out.constData());
    }

    // The curve metric fetches each kept tube's family again for each pass, holding one at a
    // time: the same pairs and distances as orvalo-analyse finds with the same files' families
    // held (for --pdf), over the whole curves and over a window.
    void CurveMetricAsFiles_data()
    {
        // The column's name and type must agree with the QFETCH in CurveMetricAsFiles, which runs
        // once for each row.
        QTest::addColumn<QStringList>("strExtra");
        QTest::newRow("whole curves") << QStringList{"--metric", "curve"};
        QTest::newRow("window") << QStringList{"--metric", "curve", "--range",
                                               "Va=150..300,Ia=0.5..2"};
    }
    void CurveMetricAsFiles()
    {
        QFETCH(QStringList, strExtra);
        // Shared by both programs, so that a difference in the result cannot come from a different
        // point or tolerance.
        const QStringList strPoint{"--tolerance", "14", "--point", "Va=250,Vg=-1", "--json"};
        const ProgramRun kept = LibraryRun(
            QStringList{"--library", strLibrary, "group", "--type", "12ax7", "--by", "pairs"} +
            strPoint + strExtra);
        // Listed in the order of the ids, since the position in this list is turned back into an
        // id below.
        QStringList strFiles;
        for (int k = 1; k <= 5; ++k)
            strFiles << dir.filePath(QStringLiteral("t%1.ovd").arg(k));
        const ProgramRun files = RunProgram(
            QStringLiteral(ORVALO_ANALYSE),
            QStringList{"--group", "pairs", "--pdf", dir.filePath(QStringLiteral("held.pdf"))} +
                strPoint + strExtra + strFiles);
        QVERIFY2(kept.intExit == 0 && files.intExit == 0, kept.err + files.err);
        const QJsonArray a =
            QJsonDocument::fromJson(kept.out).object()["group"].toObject()["groups"].toArray();
        const QJsonArray b =
            QJsonDocument::fromJson(files.out).object()["group"].toObject()["groups"].toArray();
        QCOMPARE(a.size(), 2);
        QCOMPARE(a.size(), b.size());
        for (qsizetype g = 0; g < a.size(); ++g) {
            // orvalo-analyse names files where the library names ids, so each path is translated
            // by its position: t4.ovd is at index 3 and becomes 4. A path that is not in the list
            // gives -1 + 1 = 0, which is no tube's id, and the comparison fails.
            QJsonArray ids;
            for (const QJsonValue& f : b[g].toObject()["files"].toArray())
                ids.append(static_cast<int>(strFiles.indexOf(f.toString())) + 1);
            QCOMPARE(a[g].toObject()["ids"].toArray(), ids);
            // A missing key reads as 0 in QJson, so without this check two results that both lack
            // the distance would compare equal.
            QVERIFY(a[g].toObject()["curve_rms_V"].toDouble() > 0);
            QCOMPARE(a[g].toObject()["curve_rms_V"].toDouble(),
                     b[g].toObject()["curve_rms_V"].toDouble());
        }
    }

    // A measurement kept twice (--allow-duplicate) is never paired with itself, whether the
    // tubes are chosen by type or by id: without that, it and its twin would be the closest
    // pair (0 %).
    void KeptTwiceNeverPaired_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("by type") << QStringList{"--type", "6SN7"};
        QTest::newRow("by ids") << QStringList{"--ids", "1,2,3,4"};
    }
    void KeptTwiceNeverPaired()
    {
        QFETCH(QStringList, chosen);
        // chosen[0] is the option, --type or --ids, so each row gets a store of its own. In a
        // shared one the second row's tubes would start at id 5 and the expected ids would be
        // wrong.
        const QString strTwice = dir.filePath(QStringLiteral("twice-%1.sqlite").arg(chosen[0]));
        // Ids 1 and 2 the same bytes (scaled 1), 3 and 4 scaled 1.048 and 1.08.
        QStringList strFiles;
        for (double dblScale : {1.0, 1.048, 1.08}) {
            const QString strFile = dir.filePath(QStringLiteral("twin-%1.ovd").arg(dblScale));
            QFile f(strFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(TubeFile(dblScale));
            strFiles << strFile;
        }
        // The first file is named twice in one call, which makes the twins ids 1 and 2; the other
        // two files follow as 3 and 4.
        ProgramRun r = LibraryRun(QStringList{"--library", strTwice, "add", "--type", "6SN7",
                                              "--allow-duplicate", strFiles[0], strFiles[0],
                                              strFiles[1], strFiles[2]});
        QVERIFY2(r.intExit == 0, r.err.constData());
        r = LibraryRun(QStringList{"--library", strTwice, "group", "--by", "pairs", "--point",
                                   "Va=250,Vg=-1", "--json"} +
                       chosen);
        QVERIFY2(r.intExit == 0, r.err.constData());
        const QJsonObject g = QJsonDocument::fromJson(r.out).object().value("group").toObject();
        const QJsonArray groups = g.value("groups").toArray();
        // Without the twins' pair, the closest is 3 with 4, at 1.08 / 1.048 or about 3 %; a twin
        // with 3 would be 4.8 % apart and with 4 it would be 8 %. Once 3 and 4 are taken, only the
        // twins are left, and they must stay unmatched rather than form a second pair.
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].toObject().value("ids").toArray(), QJsonArray({3, 4}));
        QCOMPARE(g.value("unmatched").toArray(), QJsonArray({1, 2}));
    }

    // At a current: each kept tube at the grid voltage that gives Ia, the groups with their
    // grid voltage and its spread; a Vg tolerance of 1 mV parts every pair.
    void GroupAtACurrent()
    {
        // The point gives Ia in place of Vg, which is what makes the grid voltage a result to be
        // matched. No --vg-tolerance is given, so the 100 mV checked below is the tool's default.
        const QStringList strArgs{"--library",     strLibrary,    "group", "--type",
                                  "12AX7",         "--by",        "pairs", "--point",
                                  "Va=250,Ia=1.2", "--tolerance", "3",     "--json"};
        const ProgramRun r = LibraryRun(strArgs);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject g = QJsonDocument::fromJson(r.out).object().value("group").toObject();
        QCOMPARE(g.value("vg_tolerance_mV").toDouble(), 100.0);
        const QJsonArray groups = g.value("groups").toArray();
        // Needed before the loop, whose checks would pass without testing anything on an empty
        // array.
        QVERIFY(!groups.isEmpty());
        for (const QJsonValue& v : groups) {
            const QJsonObject o = v.toObject();
            QVERIFY(o.value("Vg_V").toDouble() < -0.5 && o.value("Vg_V").toDouble() > -3);
            QVERIFY(o.value("dVg_mV").toDouble() >= 0 && o.value("dVg_mV").toDouble() <= 100);
            QVERIFY(o.value("dgm_percent").toDouble() <= 3);
        }
        // Finding no group is a valid answer and not an error: the exit code stays 0 and the array
        // is empty.
        const ProgramRun tight = LibraryRun(strArgs + QStringList{"--vg-tolerance", "1"});
        QCOMPARE(tight.intExit, 0);
        QCOMPARE(QJsonDocument::fromJson(tight.out)
                     .object()
                     .value("group")
                     .toObject()
                     .value("groups")
                     .toArray()
                     .size(),
                 0);
    }

    // Each row pairs the arguments after --library with a part of the expected message. The shared
    // point p is added wherever the point is not what is being tested, so that a row has one
    // reason to be refused. The row for an unknown id ends its text at "in", because what follows
    // is not fixed by the test.
    void Refused_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        const QStringList p{"--point", "Va=250,Vg=-1"};
        QTest::newRow("group size")
            << QStringList{"group", "--type", "12AX7", "--by", "triples"} + p
            << "--by triples: pairs or quads is expected";
        QTest::newRow("negative tolerance")
            << QStringList{"group", "--type", "12AX7", "--by", "pairs", "--tolerance", "-2"} + p
            << "--tolerance -2: a percentage above 0 is expected, for example --tolerance 5";
        QTest::newRow("no point") << QStringList{"group", "--type", "12AX7", "--by", "pairs"}
                                  << "group needs --point, for example --point Va=250,Vg=-2";
        QTest::newRow("no tubes named") << QStringList{"group", "--by", "pairs"} + p
                                        << "group needs --type TYPE or --ids 1,2,...";
        QTest::newRow("bad ids") << QStringList{"group", "--ids", "1,x", "--by", "pairs"} + p
                                 << "--ids 1,x: ids are whole numbers from 1, separated by commas "
                                    "(--ids 3,7,12)";
        // The range in the message is 39.737 to 399.782 V and not the 40 to 400 V passed to Steps,
        // so changing the voltages in TubeFile changes this text too.
        QTest::newRow("point outside a tube")
            << QStringList{"group", "--type", "12AX7", "--by", "pairs", "--point", "Va=30,Vg=-1"}
            << "1 (L-01): The operating point Va 30 V lies outside the measured 39.737 to 399.782 "
               "V";
        QTest::newRow("unknown id")
            << QStringList{"group", "--ids", "2,99", "--by", "pairs"} + p << "no tube 99 in";
        QTest::newRow("Vg tolerance at a grid voltage")
            << QStringList{"group", "--type", "12AX7", "--by", "pairs", "--vg-tolerance", "50"} + p
            << "--vg-tolerance is the grid voltage tolerance of --by at a current; give --by and "
               "--point Va=...,Ia=...";
        QTest::newRow("report without pdf")
            << QStringList{"report", "--type", "12AX7"}
            << "report needs --pdf OUT.pdf, --certificates OUT.pdf or --labels OUT.pdf";
    }
    // Holds the form of a refusal as well as its wording: exit code 2, nothing on standard output,
    // and a single line on standard error. The text is searched for within that line, so the
    // program may put more around it.
    void Refused()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const ProgramRun r = LibraryRun(QStringList{"--library", strLibrary} + strArgs);
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(strError), r.err.constData());
    }

    // The report: a page for the pairs and one per tube, rendered back by pdftoppm.
    void Report()
    {
        const QString strPdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        // A missing tool fails the test with a message naming the package, rather than skipping
        // it.
        QVERIFY2(!strPdftoppm.isEmpty(), "pdftoppm (poppler-utils) is needed");
        const QString strPdf = dir.filePath(QStringLiteral("report.pdf"));
        const ProgramRun r =
            LibraryRun({"--library", strLibrary, "report", "--pdf", strPdf, "--type", "12AX7",
                        "--point", "Va=250,Vg=-1", "--by", "pairs"});
        QCOMPARE(r.intExit, 0);
        QProcess p;
        // The pages are only counted, so a coarse 20 dpi is enough. pdftoppm writes one PNG per
        // page, each name starting with the given prefix.
        p.start(strPdftoppm, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                              strPdf, dir.filePath(QStringLiteral("page"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // One page for the pairs and five for the tubes of type 12AX7; the EL34 is not chosen by
        // --type.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files).size(),
                 1 + 5);
    }
    // The library's own file as the report's target is refused and left as it was.
    void ReportRefusesTheLibrary()
    {
        // The whole content is read before the run and compared afterwards, since an error exit
        // alone would not show that the file was left untouched. Opening it again starts the
        // second read at the beginning.
        QFile store(strLibrary);
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray before = store.readAll();
        store.close();
        const ProgramRun r =
            LibraryRun({"--library", strLibrary, "report", "--pdf", strLibrary, "--type", "12AX7"});
        QVERIFY(r.intExit != 0);
        QVERIFY2(r.err.contains("the tube library's own file"), r.err.constData());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(store.readAll(), before);
    }
    // A run's flags kept with it leave its readings at the converter's limit out of the
    // grouping and the report; the same bytes kept without flags are read as they stand.
    void KeptFlagsLeaveClippedReadingsOut()
    {
        // A separate store, so that these altered tubes do not join the 12AX7 tubes whose number
        // and ids other tests count on.
        const QString strPath = dir.filePath(QStringLiteral("flags.sqlite"));
        // The Vg -1 V curve read 0.7 of its current at Va 240 and 260 V, around the point, and
        // flagged both there: a trailing run of equal readings would not show it.
        CurveFamily f = KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, 1.02);
        std::vector<PointFlag> flags;
        int intLine = 0;
        for (Curve& c : f.curves)
            for (CurvePoint& p : c.points) {
                // Counts points through the whole family and does not restart at a new curve, so a
                // flag's number is the point's position in the family, from 1.
                ++intLine;
                if (c.dblStep == -1 && (p.dblVa == 240 || p.dblVa == 260)) {
                    p.dblIa *= 0.7;
                    flags.push_back({intLine, true, false});
                }
            }
        // The voltages above are compared exactly, which works because steps of 0.5 and 20 are
        // exact in a double. If the steps in KorenFamily change and a point is no longer hit, this
        // check stops the test before it runs on unaltered data.
        QCOMPARE(flags.size(), size_t(2));
        {
            // The block ends the library object's life before the program opens the same file in
            // another process.
            QString strError;
            auto library = Library::Open(strPath, strError);
            QVERIFY2(library, qPrintable(strError));
            // The order fixes the ids the rest of the test uses: items[0] becomes 1, items[1]
            // becomes 2 and items[2] becomes 3.
            std::vector<KeptMeasurement> items(3);
            items[0].bytes = TubeFile(1.0); // id 1: the mate, clean
            items[1].bytes = DataFileBytes(MatrixFromFamily(f), QLocale::c());
            items[1].flags = flags;          // id 2: as the run kept it
            items[2].bytes = items[1].bytes; // id 3: the same bytes, no flags
            for (KeptMeasurement& t : items) {
                t.strType = QStringLiteral("12AX7");
                t.measured = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
            }
            AddChoice sameBytes; // ids 2 and 3 differ in their flags alone
            sameBytes.blnAllowDuplicate = true;
            QVERIFY2(library->Add(items, strError, {}, sameBytes), qPrintable(strError));
        }
        const auto pairs = [&](const QString& strIds) {
            const ProgramRun r =
                LibraryRun({"--library", strPath, "group", "--ids", strIds, "--by", "pairs",
                            "--tolerance", "5", "--point", "Va=250,Vg=-1", "--json"});
            return QJsonDocument::fromJson(r.out)
                .object()
                .value("group")
                .toObject()
                .value("groups")
                .toArray();
        };
        // With the two flagged points left out, tube 2 reads at its scale of 1.02, so it differs
        // from tube 1 by about 2 %, inside both the tolerance of 5 % and the 3 % checked here.
        const QJsonArray honoured = pairs(QStringLiteral("1,2"));
        QCOMPARE(honoured.size(), 1);
        QCOMPARE(honoured[0].toObject().value("ids").toArray(), QJsonArray({1, 2}));
        QVERIFY(honoured[0].toObject().value("within_tolerance").toBool());
        QVERIFY(honoured[0].toObject().value("dIa_percent").toDouble() < 3);
        // Read as they stand, the points on either side of Va 250 V give about 0.7 * 1.02 = 0.71
        // of tube 1's current, far beyond 5 %. The tool may answer with no pair or with one marked
        // as out of tolerance; both are accepted.
        const QJsonArray ignored = pairs(QStringLiteral("1,3"));
        QVERIFY(ignored.isEmpty() || !ignored[0].toObject().value("within_tolerance").toBool());

        // Checked first because ReportedIaGm returns a bare false when the program is absent,
        // which would not tell the reader what to install.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed");
        // Index k holds tube k + 1: 0 is the mate, 1 the tube with flags, 2 the same bytes without
        // them.
        double dblIa[3] = {}, dblGm[3] = {};
        for (qint64 k = 0; k < 3; ++k)
            QVERIFY(ReportedIaGm(strPath, dir.path(), k + 1, dblIa[k], dblGm[k]));
        // Flags honoured: 1.02 of the mate's Ia; without them the low readings pull it down.
        QVERIFY2(qAbs(dblIa[1] / dblIa[0] - 1.02) < 0.02, qPrintable(QString::number(dblIa[1])));
        // The expected ratio is about 0.71, so the limit of 0.85 lies well clear of both that and
        // the 1.02 of the flagged tube.
        QVERIFY2(dblIa[2] / dblIa[0] < 0.85, qPrintable(QString::number(dblIa[2])));
        QVERIFY2(qAbs(dblGm[1] / dblGm[0] - 1.02) < 0.1, qPrintable(QString::number(dblGm[1])));
    }
};

// Starts a QCoreApplication, so the tests need no display. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstLibraryGroup)
#include "tst_librarygroup.moc"
