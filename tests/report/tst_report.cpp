/*
 * Builds reports from model curve families and checks the finished PDF from outside: pdftoppm
 * turns pages into pictures whose coloured pixels are counted, and pdftotext gives the words back.
 * A family goes through FamilySetupLines and ParametersAt into the text of a tube page, and
 * ReportPdf takes the tubes either as a finished list or one by one from a callback. The plot and
 * the parameter lines are also tested directly, without a PDF. To reach special cases, tests
 * change the swept electrode or overwrite the currents of a family. The PDF tests each use their
 * own temporary directory, so they share no files.
 */
#include "DrawPicture.h"
#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "KorenFamily.h"
#include "Report.h"
#include "ReportPlot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The common family: 7 grid voltages from -3 to 0 V and 19 anode voltages from 40 to 400 V, (400 -
// 40) / 20 + 1. SetupAndParameters relies on these numbers for its 7 curves and 133 points, so a
// change here has to be made there too.
CurveFamily Triode(double dblScale)
{
    return KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, dblScale);
}

// Pixels in the colour of one of the first curves (as DrawPicture colours them), in the top
// half of the page, where the plot sits; antialiasing and the PDF's scaling blend edges, so a
// pixel counts when it is near the colour.
int CurvePixels(const QImage& page)
{
    // Seven colours, one for each grid voltage of Triode.
    std::vector<QColor> colours;
    for (int k = 0; k < 7; ++k)
        colours.push_back(QColor::fromRgb(lngCurveColor(k)));
    int intCount = 0;
    for (int y = 0; y < page.height() / 2; ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Paper, black text and greys have little or no saturation and are passed over before
            // the costlier comparison with the curve colours.
            if (c.saturation() < 80)
                continue;
            for (const QColor& curve : colours)
                if (std::abs(c.red() - curve.red()) + std::abs(c.green() - curve.green()) +
                        std::abs(c.blue() - curve.blue()) <
                    90) {
                    ++intCount;
                    // A pixel near two of the colours counts once.
                    break;
                }
        }
    return intCount;
}

// Coloured pixels in the top half of a page: the plot's grid, curves and labels; text is black.
int ColouredPixels(const QImage& page)
{
    int intCount = 0;
    for (int y = 0; y < page.height() / 2; ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The brightness limit is needed because nearly black pixels can be strongly
            // saturated: (10, 5, 5) has a saturation of 127 but a value of 10, and must not pass
            // for colour.
            if (c.saturation() >= 80 && c.value() >= 60)
                ++intCount;
        }
    return intCount;
}

} // namespace

class TstReport : public QObject
{
    Q_OBJECT

private slots:
    // The PDF's pages as pictures: the lot page first without a plot, then each tube's with
    // its plot (its colours: at 40 dpi the curves blend into the paper, so any strong colour
    // counts); a family no measurement type draws has its page without one.
    void PagesShowThePlot()
    {
        const QString strPdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        QVERIFY2(!strPdftoppm.isEmpty(), "pdftoppm (poppler-utils) is needed");
        std::vector<ReportTube> tubes;
        // Two tubes 4 % apart. Their scales also make their names, "tube 1" and "tube 1.04", which
        // the lot's row below repeats.
        for (double dblScale : {1.0, 1.04}) {
            ReportTube t;
            t.strName = QStringLiteral("tube %1").arg(dblScale);
            t.strType = QStringLiteral("12AX7");
            t.family = Triode(dblScale);
            t.strSetup = FamilySetupLines(t.family);
            OperatingPoint op;
            op.dblVa = 250;
            op.dblVg = -1;
            t.strParameters = ParameterLines(ParametersAt(t.family, op));
            t.strResult = QStringLiteral("Pair 1");
            tubes.push_back(t);
        }
        ReportTube odd;
        odd.strName = QStringLiteral("screen swept");
        odd.family = Triode(1);
        // Only the mark of what was swept changes; the curves are still there. The missing plot on
        // this page is thus due to the kind of family and not to a lack of points.
        odd.family.swept = Electrode::Vs;
        tubes.push_back(odd);
        ReportLot lot;
        lot.strTitle = QStringLiteral("Pairs within 5 %");
        lot.strColumns = QStringList{"Group", "dIa %", "dgm %", "Tubes"};
        // 3.92 is the scales' difference of 0.04 over their mean of 1.02, in percent. It is given
        // as text; the report is not asked to work it out.
        lot.rows.push_back({"1", "3.92", "3.92", "tube 1, tube 1.04"});
        QString strError;
        const QByteArray pdf = ReportPdf(QStringLiteral("Lot 7"), lot, tubes, strError);
        QVERIFY2(!pdf.isEmpty(), qPrintable(strError));
        QVERIFY(pdf.startsWith("%PDF-"));

        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("report.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        // Closing writes out what is still buffered; pdftoppm would otherwise read a cut file.
        f.close();
        QProcess p;
        p.start(strPdftoppm, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                              f.fileName(), dir.filePath(QStringLiteral("page"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList pages =
            QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
        // One lot page, two tubes with plots and the odd one without.
        QCOMPARE(pages.size(), 4);
        std::vector<int> intPixels;
        for (const QString& strPage : pages) {
            const QImage page(dir.filePath(strPage));
            QVERIFY(!page.isNull());
            QVERIFY(page.height() > page.width()); // A4 upright
            intPixels.push_back(ColouredPixels(page));
        }
        // The exact 0 holds the lot page to colourless text and lines in its top half. The same
        // count is then asked of the odd family's page.
        QCOMPARE(intPixels[0], 0);
        QVERIFY2(intPixels[1] > 200, qPrintable(QString::number(intPixels[1])));
        QVERIFY2(intPixels[2] > 200, qPrintable(QString::number(intPixels[2])));
        QCOMPARE(intPixels[3], 0);
    }

    // Pages made as they are drawn: each asked for once and in order, and one that cannot be
    // made ends the PDF with its reason, no later page asked for.
    void PagesMadeAsDrawn_data()
    {
        QTest::addColumn<int>("intFailing"); // -1: none
        QTest::newRow("all made") << -1;
        QTest::newRow("first fails") << 0;
        QTest::newRow("third fails") << 2;
    }
    void PagesMadeAsDrawn()
    {
        QFETCH(int, intFailing);
        std::vector<size_t> intAsked;
        const auto page = [&](size_t k, ReportTube& t, QString& strWhy) {
            intAsked.push_back(k);
            // Compared as int, so that the -1 of the row without a failure matches no page.
            if (static_cast<int>(k) == intFailing) {
                strWhy = QStringLiteral("tube %1 cannot be read").arg(k);
                return false;
            }
            t.strName = QStringLiteral("tube %1").arg(k);
            t.family = Triode(1);
            t.strSetup = FamilySetupLines(t.family);
            return true;
        };
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QString strError;
        // No lot is given, so there is no page before the tubes and page k of the PDF belongs to
        // tube k.
        const bool blnOk =
            ReportPdf(buffer, QStringLiteral("Lot 3"), std::nullopt, 4, page, strError);
        // The failing page is asked for too: with intFailing 2 the calls are 0, 1 and 2, which
        // makes three.
        const size_t intExpected = intFailing < 0 ? 4 : static_cast<size_t>(intFailing) + 1;
        std::vector<size_t> intOrder(intExpected);
        for (size_t k = 0; k < intExpected; ++k)
            intOrder[k] = k;
        // Comparing the whole list finds a page asked for twice, left out or out of turn, which a
        // mere count would miss.
        QCOMPARE(intAsked, intOrder);
        if (intFailing >= 0) {
            QVERIFY(!blnOk);
            QCOMPARE(strError, QStringLiteral("tube %1 cannot be read").arg(intFailing));
            // After a failure the reason and the calls are checked, but not the bytes written so
            // far.
            return;
        }
        QVERIFY2(blnOk, qPrintable(strError));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("drawn.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                {QStringLiteral("-raw"), f.fileName(), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        // The last page also ends with a form feed; skipping empty parts drops the piece behind it
        // and makes the exact page count possible.
        const QStringList pages = QString::fromUtf8(p.readAllStandardOutput())
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 4);
        // The line break after the name makes the page's first line match as a whole.
        for (int k = 0; k < 4; ++k)
            QVERIFY2(pages[k].startsWith(QStringLiteral("tube %1\n").arg(k)), qPrintable(pages[k]));
    }

    // A lot longer than a page: its table runs on over further pages, the head on each, and no
    // row is left out.
    void LongLotRunsOn()
    {
        const QString strPdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!strPdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
        ReportLot lot;
        lot.strFacts << QStringLiteral("Type: EL34");
        lot.strTubesTitle = QStringLiteral("The tubes");
        lot.strTubeColumns = QStringList{"Label", "Ia mA"};
        for (int k = 1; k <= 150; ++k)
            lot.tubeRows.push_back({QStringLiteral("T-%1").arg(k), QString::number(30 + k % 7)});
        QString strError;
        // No tubes are passed, so the pages counted below come from the lot's table alone.
        const QByteArray pdf = ReportPdf(QStringLiteral("Lot 9"), lot, {}, strError);
        QVERIFY2(!pdf.isEmpty(), qPrintable(strError));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("long.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        QProcess p;
        p.start(strPdftotext, {QStringLiteral("-raw"), f.fileName(), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QStringList pages = QString::fromUtf8(p.readAllStandardOutput())
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        // How many rows fit on a page depends on fonts and layout, so the test asks for at least
        // three pages and not for a fixed number.
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        for (const QString& page : pages)
            QVERIFY2(page.contains(QStringLiteral("Label Ia mA")), qPrintable(page));
        const QString strAll = pages.join(QString());
        // The line break before and the blank after keep T-1 from being found in T-10 or T-150. A
        // row at the top of a page has a line break before it as well, since the table's head
        // comes first there.
        for (int k = 1; k <= 150; ++k)
            QVERIFY2(strAll.contains(QStringLiteral("\nT-%1 ").arg(k)),
                     qPrintable(QString::number(k)));
    }

    // The plot alone: the curves drawn, the Y axis fitted above the largest current.
    void PlotOfAFamily()
    {
        const QImage img = RenderFamilyPlot(Triode(1), QSize(1000, 658), 192);
        QVERIFY(!img.isNull());
        QCOMPARE(img.size(), QSize(1000, 658));
        // CurvePixels looks at the top half, here 329 of the 658 rows, so the curves have to reach
        // well up the picture to pass.
        QVERIFY(CurvePixels(img) > 1000);
        CurveFamily odd = Triode(1);
        odd.swept = Electrode::Vs;
        // A null picture is the answer for a family that cannot be drawn, the same kind as the
        // page without a plot in PagesShowThePlot.
        QVERIFY(RenderFamilyPlot(odd, QSize(100, 100), 96).isNull());
    }

    void SetupAndParameters()
    {
        const CurveFamily f = Triode(1);
        QCOMPARE(FamilySetupLines(f),
                 QStringList({"Ia(Va) per Vg, 7 curves, 133 points",
                              "Vg stepped: -3, -2.5, -2, -1.5, -1, -0.5, 0 V",
                              "Va swept from 40 to 400 V", "Vs held at 0 V", "Vf held at 12.6 V"}));
        OperatingPoint op;
        op.dblVa = 250;
        op.dblVg = -1;
        const Parameters p = ParametersAt(f, op);
        const QStringList lines = ParameterLines(p);
        QCOMPARE(lines.size(), 3);
        // The point sets Va and Vg alone, yet the line also names Vs and Vf, with the values at
        // which the setup lines say the family was held.
        QCOMPARE(lines[0], QStringLiteral("At Va 250 V, Vg -1 V, Vs 0 V, Vf 12.6 V"));
        // The expected figures are taken from the analysis itself, with three decimals, so the
        // test checks that the line quotes them and not the model's numbers. What follows gm is
        // left to RaAndMuOnThePage.
        QVERIFY(
            lines[1].startsWith(QStringLiteral("Ia %1 mA, gm %2 mA/V")
                                    .arg(QString::fromStdString(FormatFixed(p.anode.dblI, 3)),
                                         QString::fromStdString(FormatFixed(p.anode.dblGm, 3)))));
        QVERIFY(lines[2].startsWith(QStringLiteral("Ia+Is ")));
    }

    // The tube page tells ra and mu by the analysis' one rule: never a negative value, a bound
    // as "> N kOhm", nothing as "–" with why.
    void RaAndMuOnThePage()
    {
        // Replaces the currents by a plane that falls with Va: at 250 V and -1 V it gives 5 - 1 -
        // 1.25 = 2.75 mA. The slope of -0.005 mA/V means an ra of about -200 kOhm.
        CurveFamily falling = Triode(1);
        for (Curve& c : falling.curves)
            for (CurvePoint& p : c.points)
                p.dblIa = std::round((5 + p.dblVg - 0.005 * p.dblVa) * 100) / 100;
        // Matches the rounding to 0.01 mA above. From one anode voltage to the next the current
        // falls by 0.1 mA, ten such steps, so the fall is real and not lost in the resolution.
        falling.dblIaStep = 0.01;
        OperatingPoint op;
        op.dblVa = 250;
        op.dblVg = -1;
        const Parameters p = ParametersAt(falling, op);
        QVERIFY2(p.strError.empty(), p.strError.c_str());
        // The analysis keeps the negative ra; it is ParameterLines that puts a dash and the reason
        // in its place.
        QVERIFY(p.anode.dblRa < 0);
        const QStringList lines = ParameterLines(p);
        QVERIFY2(lines[1].endsWith(QStringLiteral(", ra –, mu – (the current falls as Va rises)")),
                 qPrintable(lines[1]));
        // Here the current hardly moves with Va: 0.04 mA over 20 V, against values rounded to
        // steps of 0.3 mA. A grid step of 0.5 V moves it by 5 mA, so gm stays clear while ra and
        // mu can be given as lower bounds only.
        CurveFamily flat = Triode(1);
        for (Curve& c : flat.curves)
            for (CurvePoint& pt : c.points)
                pt.dblIa = 0.3 * std::round((20 + 10 * pt.dblVg + 0.002 * pt.dblVa) / 0.3);
        const QStringList bound = ParameterLines(ParametersAt(flat, op));
        // The pattern leaves the bounds' figures open and fixes the form: both with ">", then the
        // reason in brackets.
        QVERIFY2(bound[1].contains(QRegularExpression(
                     QStringLiteral(", ra > [0-9.]+ kOhm, mu > [0-9.]+ \\(the current moves"))),
                 qPrintable(bound[1]));
    }
};

QTEST_MAIN(TstReport)
#include "tst_report.moc"
