#include "DataFile.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "LibraryOptions.h"
#include "ProgramRun.h"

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

ProgramRun Library(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_LIBRARY_PROGRAM), strArgs);
}

QByteArray TubeFile(double dblScale)
{
    return DataFileBytes(
        MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, dblScale)),
        QLocale::c());
}

} // namespace

// orvalo-library group and report over kept tubes, on a SQLite library of the test's own.
class TstLibraryGroup : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString strLibrary;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        strLibrary = dir.filePath(QStringLiteral("tubes.sqlite"));
        // Ids 1 to 5: 12AX7 scaled 1.129, 1, 1.3, 1.08, 1.048; id 6 another type.
        QStringList strFiles;
        int k = 0;
        for (double dblScale : {1.129, 1.0, 1.3, 1.08, 1.048}) {
            const QString strFile = dir.filePath(QStringLiteral("t%1.ovd").arg(++k));
            QFile f(strFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(TubeFile(dblScale));
            strFiles << strFile;
        }
        QCOMPARE(Library(QStringList{"--library", strLibrary, "add", "--type", "12AX7", "--label",
                                     "L-01"} +
                         strFiles)
                     .intExit,
                 0);
        QCOMPARE(Library({"--library", strLibrary, "add", "--type", "EL34", strFiles[0]}).intExit,
                 0);
    }

    // The best pairs of the type, named by their ids: as orvalo-analyse pairs the same files.
    void GroupPairs()
    {
        const ProgramRun r = Library({"--library", strLibrary, "group", "--type", "12ax7", "--by",
                                      "pairs", "--point", "Va=250,Vg=-1", "--json"});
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
        const ProgramRun q = Library({"--library", strLibrary, "group", "--ids", "2,5,4,1", "--by",
                                      "quads", "--tolerance", "14", "--point", "Va=250,Vg=-1"});
        QCOMPARE(q.intExit, 0);
        QVERIFY2(q.out.contains("2 (L-02), 5 (L-05), 4 (L-04), 1 (L-01)"), q.out.constData());
    }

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
        QTest::newRow("point outside a tube")
            << QStringList{"group", "--type", "12AX7", "--by", "pairs", "--point", "Va=30,Vg=-1"}
            << "1 (L-01): The operating point Va 30 V lies outside the measured 40 to 400 V";
        QTest::newRow("unknown id")
            << QStringList{"group", "--ids", "2,99", "--by", "pairs"} + p << "no tube 99 in";
        QTest::newRow("report without pdf")
            << QStringList{"report", "--type", "12AX7"} << "report needs --pdf OUT.pdf";
    }
    void Refused()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const ProgramRun r = Library(QStringList{"--library", strLibrary} + strArgs);
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(strError), r.err.constData());
    }

    // The report: a page for the pairs and one per tube, rendered back by pdftoppm.
    void Report()
    {
        const QString strPdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        QVERIFY2(!strPdftoppm.isEmpty(), "pdftoppm (poppler-utils) is needed");
        const QString strPdf = dir.filePath(QStringLiteral("report.pdf"));
        const ProgramRun r = Library({"--library", strLibrary, "report", "--pdf", strPdf, "--type",
                                      "12AX7", "--point", "Va=250,Vg=-1", "--by", "pairs"});
        QCOMPARE(r.intExit, 0);
        QProcess p;
        p.start(strPdftoppm, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                              strPdf, dir.filePath(QStringLiteral("page"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files).size(),
                 1 + 5);
    }
};

QTEST_GUILESS_MAIN(TstLibraryGroup)
#include "tst_librarygroup.moc"
