// What orvalo-library report gives a seller of a lot: the lot's first page, a certificate a
// matched group and a label a box, read back with poppler-utils as a customer reads them. The
// lot is eight EL34s of the simulator's type, each drawn within 5 % of perveance and mu, kept
// with the set-up of a window run; one has a curve cut short by a Pa max of 25 W.
#include "BoxLabels.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "Library.h"
#include "ProgramRun.h"
#include "QrCode.h"
#include "TubeDraw.h"
#include "TubeModel.h"
#include "TypeReference.h"

#include <QDir>
#include <QFile>
#include <QImage>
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

constexpr int LotSize = 8;
constexpr int CutTube = 3;   // the tube whose Vg -10 V curve the protection ended
constexpr double PaMax = 25; // W

ProgramRun LibraryRun(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_LIBRARY_PROGRAM), strArgs);
}

const TubeParams& Drawn(int intTube)
{
    static std::vector<TubeParams> tubes = [] {
        std::vector<TubeParams> t;
        for (int k = 1; k <= LotSize; ++k)
            t.push_back(IndividualTube(*FindTube("EL34"), DrawSpread(5, uint32_t(k))));
        return t;
    }();
    return tubes[static_cast<size_t>(intTube - 1)];
}

// Ia(Va) per Vg at Vs 250 V, as the window measures a pentode; the cut tube's first curve ends
// at its first point beyond Pa max, as the protection ends it.
CurveFamily Family(int intTube)
{
    CurveFamily f;
    f.swept = Electrode::Va;
    f.stepped = Electrode::Vg;
    for (double dblVg : {-10.0, -15.0, -20.0, -25.0, -30.0}) {
        Curve c;
        c.dblStep = dblVg;
        for (double dblVa = 50; dblVa <= 400; dblVa += 25) {
            const TubeCurrents i = TubeModelCurrents(Drawn(intTube), dblVa, 250, dblVg, 6.3);
            c.points.push_back({dblVa, dblVg, 250, 6.3, i.dblIa, i.dblIs, false, false});
            if (intTube == CutTube && dblVg == -10 &&
                (dblVa * i.dblIa + 250 * i.dblIs) / 1000 > PaMax)
                break;
        }
        f.curves.push_back(c);
    }
    return f;
}

QString Label(int intTube)
{
    return QStringLiteral("EL-%1").arg(intTube, 2, 10, QLatin1Char('0'));
}

// The model's own anode current and gm at Va 250 V, Vs 250 V, Vg -20 V: the truth the PDFs'
// percentages are held against.
double TrueIa(int intTube)
{
    return TubeModelCurrents(Drawn(intTube), 250, 250, -20, 6.3).dblIa;
}

QString PdfText(const QString& strPdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
            {QStringLiteral("-raw"), strPdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages at intDpi, in order.
std::vector<QImage> Pages(const QString& strPdf, int intDpi, const QString& strPrefix)
{
    QProcess p;
    p.start(
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
        {QStringLiteral("-r"), QString::number(intDpi), QStringLiteral("-png"), strPdf, strPrefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QFileInfo prefix(strPrefix);
    std::vector<QImage> pages;
    for (const QString& s :
         QDir(prefix.path()).entryList({prefix.fileName() + "*.png"}, QDir::Files, QDir::Name))
        pages.emplace_back(prefix.path() + QLatin1Char('/') + s);
    return pages;
}

} // namespace

class TstLibraryPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString strLibrary;
    QJsonArray groups; // the pairs as group --json gives them

    QString Out(const QString& strName) const { return dir.filePath(strName); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
                     !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                 "pdftotext and pdftoppm (poppler-utils) are needed");
        strLibrary = dir.filePath(QStringLiteral("lot.sqlite"));
        QString strError;
        auto library = Library::Open(strLibrary, strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptMeasurement> items;
        for (int k = 1; k <= LotSize; ++k) {
            KeptMeasurement t;
            t.bytes = DataFileBytes(MatrixFromFamily(Family(k)), QLocale::c());
            t.strType = QStringLiteral("EL34");
            t.strLabel = Label(k);
            t.measured = QDateTime(QDate(2027, 1, k <= 4 ? 2 : 3), QTime(10, k), Qt::UTC);
            KeptSetup s;
            s.intMeasType = 2; // I (Va) step Vgs, Vs, Vf constant
            s.dblVar1Start = 50;
            s.dblVar1Stop = 400;
            s.intNintervals = 14;
            s.dblVar2 = {-10, -15, -20, -25, -30};
            s.dblConst1 = 250;
            s.dblConst2 = 6.3;
            s.blnIa20mA = s.blnIs5mA = true;
            t.setup = s;
            items.push_back(t);
        }
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        QVERIFY2(MarkTypeReference(*library, items.front().intId, strError), qPrintable(strError));
        const ProgramRun r =
            LibraryRun({"--library", strLibrary, "group", "--type", "EL34", "--by", "pairs",
                        "--point", "Va=250,Vg=-20", "--tolerance", "5", "--json"});
        QCOMPARE(r.intExit, 0);
        groups = QJsonDocument::fromJson(r.out).object()["group"].toObject()["groups"].toArray();
        QVERIFY2(groups.size() >= 2, r.out.constData());
    }

    // A page a pair, naming its two tubes by label, the conditions in words, each tube's
    // current in % of the reference's as the model gives it, and the verdict.
    void CertificatesAPageAGroup()
    {
        const QString strPdf = Out(QStringLiteral("certificates.pdf"));
        const ProgramRun r =
            LibraryRun({"--library", strLibrary, "report", "--type", "EL34", "--by", "pairs",
                        "--point", "Va=250,Vg=-20", "--certificates", strPdf});
        QVERIFY2(r.intExit == 0, r.err.constData());
        QVERIFY(r.out.contains(QByteArray::number(groups.size()) + " certificates in"));
        QCOMPARE(Pages(strPdf, 20, Out(QStringLiteral("cert"))).size(), size_t(groups.size()));
        const QStringList pages = PdfText(strPdf).split(QLatin1Char('\f'));
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const QString& s = pages.value(g);
            QVERIFY2(
                s.contains(QStringLiteral("EL34, matched pair of 2 tubes (Pair %1)").arg(g + 1)),
                qPrintable(s));
            QVERIFY(s.contains(QStringLiteral("Va 250 V, Vs 250 V, Vf 6.3 V, Vg -20 V")));
            QVERIFY(s.contains(QStringLiteral("2027-01-0")));
            QVERIFY(s.contains(QStringLiteral("EL-01 (id 1)")));
            // The pair's curves, from its families fetched for its page.
            QVERIFY(s.contains(QStringLiteral("Anode voltage Va (V)")));
            for (const QJsonValue id : groups[g].toObject()["ids"].toArray()) {
                const int intTube = id.toInt();
                // "EL-03 -20.01 41.23 5.432 104.1 103.2 good": Vg as the instrument applies
                // -20 V.
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("%1 -20\\.0\\d ([0-9.]+) ([0-9.]+) ([0-9.]+) "
                                                      "([0-9.]+) (good|weak|replace)")
                                           .arg(Label(intTube)))
                        .match(s);
                QVERIFY2(m.hasMatch(), qPrintable(Label(intTube) + QLatin1Char('\n') + s));
                const double dblPercent = m.captured(3).toDouble();
                const double dblTrue = 100 * TrueIa(intTube) / TrueIa(1);
                QVERIFY2(qAbs(dblPercent - dblTrue) < 1.0,
                         qPrintable(QStringLiteral("%1: %2 % against %3 %")
                                        .arg(Label(intTube))
                                        .arg(dblPercent)
                                        .arg(dblTrue)));
                QCOMPARE(m.captured(5), dblPercent >= 90 && m.captured(4).toDouble() >= 90
                                            ? QStringLiteral("good")
                                            : QStringLiteral("weak"));
            }
            QVERIFY(s.contains(QRegularExpression(
                QStringLiteral("Matched within 5 %: Ia [0-9.]+ % apart, gm [0-9.]+ % apart"))));
        }
    }

    // Matched at the current the amplifier sets: each tube's grid voltage for 30 mA against the
    // model's own (found by bisection on its equations), the conditions naming the current.
    void CertificatesAtACurrent()
    {
        const QStringList strPoint{"--point", "Va=250,Ia=30"};
        const ProgramRun g = LibraryRun(QStringList{"--library", strLibrary, "group", "--type",
                                                    "EL34", "--by", "pairs", "--json"} +
                                        strPoint);
        QCOMPARE(g.intExit, 0);
        const QJsonArray pairs =
            QJsonDocument::fromJson(g.out).object()["group"].toObject()["groups"].toArray();
        QVERIFY2(!pairs.isEmpty(), g.out.constData());
        const QString strPdf = Out(QStringLiteral("certificates-30mA.pdf"));
        const ProgramRun r =
            LibraryRun(QStringList{"--library", strLibrary, "report", "--type", "EL34", "--by",
                                   "pairs", "--certificates", strPdf} +
                       strPoint);
        QVERIFY2(r.intExit == 0, r.err.constData());
        const QStringList pages = PdfText(strPdf).split(QLatin1Char('\f'));
        for (qsizetype k = 0; k < pairs.size(); ++k) {
            const QString& s = pages.value(k);
            QVERIFY2(s.contains(QStringLiteral("Va 250 V, Vs 250 V, Vf 6.3 V, Ia 30 mA")),
                     qPrintable(s));
            QVERIFY2(s.contains(QRegularExpression(
                         QStringLiteral("Matched within 5 % of gm and 100 mV of Vg: gm [0-9.]+ % "
                                        "apart, grid voltages \\d+ mV\\sapart"))),
                     qPrintable(s));
            for (const QJsonValue id : pairs[k].toObject()["ids"].toArray()) {
                const int intTube = id.toInt();
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("%1 (-[0-9.]+) ([0-9.]+) [0-9.]+ ([-+]\\d+) ")
                                           .arg(Label(intTube)))
                        .match(s);
                QVERIFY2(m.hasMatch(), qPrintable(s));
                double dblLow = -40, dblHigh = -5; // Ia rises with Vg
                for (int n = 0; n < 60; ++n) {
                    const double dblMid = (dblLow + dblHigh) / 2;
                    (TubeModelCurrents(Drawn(intTube), 250, 250, dblMid, 6.3).dblIa < 30
                         ? dblLow
                         : dblHigh) = dblMid;
                }
                QVERIFY2(qAbs(m.captured(1).toDouble() - dblLow) < 0.05,
                         qPrintable(QStringLiteral("%1: Vg %2 V, the model's %3 V")
                                        .arg(Label(intTube), m.captured(1))
                                        .arg(dblLow)));
                QVERIFY(qAbs(m.captured(2).toDouble() - 30) < 0.05);
                // Against the reference's grid voltage, EL-01's, in mV.
                double dblRefLow = -40, dblRefHigh = -5;
                for (int n = 0; n < 60; ++n) {
                    const double dblMid = (dblRefLow + dblRefHigh) / 2;
                    (TubeModelCurrents(Drawn(1), 250, 250, dblMid, 6.3).dblIa < 30 ? dblRefLow
                                                                                   : dblRefHigh) =
                        dblMid;
                }
                QVERIFY2(qAbs(m.captured(3).toDouble() - 1000 * (dblLow - dblRefLow)) < 50,
                         qPrintable(m.captured(3)));
            }
        }
    }

    // A label a tube: on A4 sheets of 24, or a page each on the roll; the reading at the point,
    // the pair, and a QR code of the label and the library id.
    void Labels_data()
    {
        QTest::addColumn<QString>("strSheet");
        QTest::addColumn<int>("intPages");
        QTest::newRow("A4") << "a4" << 1;
        QTest::newRow("roll") << "roll62" << LotSize;
    }
    void Labels()
    {
        QFETCH(QString, strSheet);
        QFETCH(int, intPages);
        const QString strPdf = Out(QStringLiteral("labels-%1.pdf").arg(strSheet));
        const ProgramRun r =
            LibraryRun({"--library", strLibrary, "report", "--type", "EL34", "--by", "pairs",
                        "--point", "Va=250,Vg=-20", "--labels", strPdf, "--label-sheet", strSheet});
        QVERIFY2(r.intExit == 0, r.err.constData());
        const int intDpi = 300;
        const std::vector<QImage> pages = Pages(strPdf, intDpi, Out("label-" + strSheet));
        QCOMPARE(int(pages.size()), intPages);
        const QString strText = PdfText(strPdf);
        for (int k = 1; k <= LotSize; ++k)
            QVERIFY2(
                strText.contains(QRegularExpression(
                    QStringLiteral("%1\\nEL34\\nIa [0-9.]+ mA at Vg -20 V\\nVa 250 V, Vs 250 V\\n"
                                   "gm [0-9.]+ mA/V\\n(Pair \\d|Unmatched) 2027-01-0%2")
                        .arg(Label(k))
                        .arg(k <= 4 ? 2 : 3))),
                qPrintable(strText));
        // The last tube's code, read back module by module.
        const LabelSheet sheet = *LabelSheetNamed(strSheet);
        const int intIndex = LotSize - 1;
        const QImage& page = pages[static_cast<size_t>(intIndex / LabelsPerPage(sheet))];
        const QrSymbol symbol = EncodeQr(QStringLiteral("EL-08 (id 8)").toUtf8());
        const QRectF qr = LabelQrRectMm(sheet, intIndex);
        const double dblPx = intDpi / 25.4, dblModule = qr.width() / symbol.intWidth;
        int intWrong = 0;
        for (int row = 0; row < symbol.intWidth; ++row)
            for (int col = 0; col < symbol.intWidth; ++col) {
                const QPoint at(int((qr.left() + (col + 0.5) * dblModule) * dblPx),
                                int((qr.top() + (row + 0.5) * dblModule) * dblPx));
                intWrong += (qGray(page.pixel(at)) < 128) != symbol.Dark(row, col) ? 1 : 0;
            }
        QCOMPARE(intWrong, 0);
    }

    // The lot's first page: type, dates, reference with its reading, a row a tube by label and
    // the pairs by label; the tube pages: the set-up in words and the curve the protection cut.
    void LotPage()
    {
        const QString strPdf = Out(QStringLiteral("report.pdf"));
        const ProgramRun r =
            LibraryRun({"--library", strLibrary, "report", "--pdf", strPdf, "--ids",
                        "1,2,3,4,5,6,7,8", "--by", "pairs", "--point", "Va=250,Vg=-20"});
        QCOMPARE(r.intExit, 0);
        const QStringList pages = PdfText(strPdf).split(QLatin1Char('\f'));
        const QString& first = pages.value(0);
        for (const QString& s :
             {QStringLiteral("Tube report: EL34, 8 tubes"), QStringLiteral("Type: EL34"),
              QStringLiteral("Measured 2027-01-02 to 2027-01-03; printed "),
              QStringLiteral("Reference of EL34: EL-01 (id 1): Ia "),
              QStringLiteral("The tubes at Va 250 V, Vg -20 V"),
              QStringLiteral("EL-01 1 -20.01 31."), QStringLiteral("EL-08 8 -20.01 ")})
            QVERIFY2(first.contains(s), qPrintable(s + QLatin1Char('\n') + first));
        QVERIFY2(first.contains(QRegularExpression(QStringLiteral("EL-0\\d, EL-0\\d"))),
                 qPrintable(first));
        QVERIFY(!first.contains(QStringLiteral("(EL-0")));
        const QString& cut = pages.value(CutTube);
        QVERIFY2(cut.startsWith(QStringLiteral("EL-03: EL34")), qPrintable(cut));
        QVERIFY2(cut.contains(QStringLiteral("Held: Vs 250 V, Vf 6.3 V")), qPrintable(cut));
        QVERIFY(cut.contains(QStringLiteral("Va swept from 50 to 400 V in 14 linear intervals")));
        QVERIFY(!cut.contains(QStringLiteral("Const1")));
        QVERIFY2(cut.contains(QRegularExpression(
                     QStringLiteral("Curve Vg -10 V ends at Va [0-9.]+ V, short of 400 V: the "
                                    "protection ended it at its first point beyond Pa max or Ia "
                                    "max\\s\\(2[5-9]\\.\\d W, Ia [0-9.]+ mA there\\)"))),
                 qPrintable(cut));
        QVERIFY(!pages.value(CutTube + 1).contains(QStringLiteral("short of")));
    }

    void Refused_data()
    {
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        const QStringList p{"--type", "EL34", "--point", "Va=250,Vg=-20"};
        QTest::newRow("certificates without groups")
            << QStringList{"report", "--certificates", "c.pdf"} + p
            << "--certificates is a page per matched group: give --by and --point too";
        QTest::newRow("labels without a point")
            << QStringList{"report", "--labels", "l.pdf", "--type", "EL34"}
            << "--labels shows each tube's reading at the point: give --point too";
        QTest::newRow("unknown sheet")
            << QStringList{"report", "--labels", "l.pdf", "--label-sheet", "letter"} + p
            << "--label-sheet letter: a4 (3 x 8 labels of 70 x 37 mm) or roll62";
        QTest::newRow("sheet without labels")
            << QStringList{"report", "--pdf", "r.pdf", "--label-sheet", "a4"} + p
            << "--label-sheet is for --labels";
        QTest::newRow("one file for two outputs")
            << QStringList{"report", "--pdf", "same.pdf", "--labels", "./same.pdf"} + p
            << "same.pdf is named for two outputs; give each its own file";
        QTest::newRow("for report only")
            << QStringList{"group", "--by", "pairs", "--labels", "l.pdf"} + p
            << "--labels is for report only";
        QTest::newRow("no group within tolerance")
            << QStringList{"report", "--by",           "pairs", "--tolerance",
                           "0.01",   "--certificates", "c.pdf"} +
                   p
            << "no group is matched within 0.01 %, so there is nothing to certify";
    }
    void Refused()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        const QString strWas = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const ProgramRun r = LibraryRun(QStringList{"--library", strLibrary} + strArgs);
        QDir::setCurrent(strWas);
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QString::fromUtf8(r.err).contains(strError), r.err.constData());
        for (const char* strName : {"c.pdf", "l.pdf", "r.pdf", "same.pdf"})
            QVERIFY(!QFileInfo::exists(dir.filePath(QLatin1String(strName))));
    }

    // The certificates and the labels never overwrite the library itself.
    void RefuseTheLibrary()
    {
        QFile store(strLibrary);
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray before = store.readAll();
        store.close();
        for (const char* strOption : {"--certificates", "--labels"}) {
            const ProgramRun r =
                LibraryRun({"--library", strLibrary, "report", "--type", "EL34", "--by", "pairs",
                            "--point", "Va=250,Vg=-20", QLatin1String(strOption), strLibrary});
            QCOMPARE(r.intExit, 2);
            QVERIFY2(r.err.contains("the tube library's own file"), r.err.constData());
        }
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(store.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TstLibraryPrint)
#include "tst_libraryprint.moc"
