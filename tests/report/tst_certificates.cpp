// Certificates and box labels as a customer gets them: the PDFs rendered back to pictures and
// text with poppler-utils (pdftoppm, pdftotext); each label's QR code read back module by
// module from the picture and compared with libqrencode's symbol of the same text.
#include "BoxLabels.h"
#include "Certificate.h"
#include "KorenFamily.h"
#include "QrCode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The PDF's pages as pictures at intDpi, in order.
std::vector<QImage> Pages(const QTemporaryDir& dir, const QByteArray& pdf, int intDpi)
{
    // Pages and PdfText write to different fixed names, so both can work in one directory; a
    // second call of the same helper overwrites its earlier PDF.
    QFile f(dir.filePath(QStringLiteral("out.pdf")));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    f.close();
    // Pictures left by an earlier call would be listed with the new ones and spoil the page count
    // whenever the new PDF has fewer pages.
    for (const QString& s : QDir(dir.path()).entryList({QStringLiteral("page*.png")}))
        QFile::remove(dir.filePath(s));
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
            {QStringLiteral("-r"), QString::number(intDpi), QStringLiteral("-png"), f.fileName(),
             dir.filePath(QStringLiteral("page"))});
    // waitForFinished is false on a timeout and also when the program could not start. The empty
    // vector then fails the caller's comparison of the page count, so no caller goes on to index a
    // page that is not there.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    std::vector<QImage> pages;
    // Sorting by name gives page order: the two or three pages of these tests have one-digit
    // numbers in their file names.
    for (const QString& s :
         QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pages.emplace_back(dir.filePath(s));
    return pages;
}

// The text of the PDF, page after page (form feeds between), in reading order.
QString PdfText(const QTemporaryDir& dir, const QByteArray& pdf)
{
    QFile f(dir.filePath(QStringLiteral("text.pdf")));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    f.close();
    QProcess p;
    // With -raw the text keeps the order in which it was drawn, so the cells of a table row come
    // out on one line, as the row strings in CertificatePages expect. The lone "-" sends the text
    // to standard output in place of a file.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
            {QStringLiteral("-raw"), f.fileName(), QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels near the colour c.
int PixelsOf(const QImage& page, const QColor& c)
{
    // The three channel differences are added up. A pixel off by 19 in each channel (57) still
    // counts, one off by 20 in each (60) does not, which takes in lightly blended line edges but
    // not strongly faded ones.
    int intCount = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor p = page.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue()) <
                60)
                ++intCount;
        }
    return intCount;
}

// The coordinates are pixels and are cut to whole numbers, so a module's centre picks the pixel it
// falls in. The point must lie on the page. Grey values run from 0 (black) to 255 (white), with
// the limit in the middle.
bool DarkAt(const QImage& page, double dblX, double dblY)
{
    return qGray(page.pixel(static_cast<int>(dblX), static_cast<int>(dblY))) < 128;
}

// A made-up tube whose currents, gm and curves share one factor, so the printed row can be worked
// out by hand. With dblScale 1.06, Ia is 1.272 mA, gm 1.696 and the two reference figures 106 and
// 105.47; the page shows them as 1.27, 1.696, 106.0 and 105.5.
CertificateTube Tube(const QString& strLabel, double dblScale, double dblVg)
{
    CertificateTube t;
    t.strLabel = strLabel;
    t.intId = 7;
    t.dblVg = dblVg;
    t.dblIa = 1.2 * dblScale;
    t.dblGm = 1.6 * dblScale;
    t.dblIaOfReference = 100 * dblScale;
    t.dblGmOfReference = 99.5 * dblScale;
    t.strVerdict = QStringLiteral("good");
    t.curves.family = KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0, dblScale);
    t.curves.dblPointX = 250;
    t.curves.dblPointIa = t.dblIa;
    return t;
}

} // namespace

// QtTest runs the private slots as tests, in the order declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TstCertificates : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests, and a failure here stops them from running. A missing tool is thus
    // reported by its name and not as an empty page list further on.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                 "pdftoppm (poppler-utils) is needed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed");
    }

    void ConditionsInWords_data()
    {
        QTest::addColumn<double>("dblVa");
        QTest::addColumn<double>("dblVs");
        QTest::addColumn<double>("dblVf");
        QTest::addColumn<bool>("blnScreen");
        QTest::addColumn<bool>("blnByCurrent");
        QTest::addColumn<double>("dblVg");
        QTest::addColumn<double>("dblIa");
        QTest::addColumn<QString>("strWords");
        // 250.4 is shown as 250 and 6.31 as 6.3. As the point is set by its current, the words end
        // with Ia, and the grid voltage of -12.3 V is passed in but not shown.
        QTest::newRow("pentode at a current") << 250.0 << 250.4 << 6.31 << true << true << -12.3
                                              << 40.0 << "Va 250 V, Vs 250 V, Vf 6.3 V, Ia 40 mA";
        // The opposite choice: Vg ends the words and the 1.1 mA are left out. Vs is 200 V here,
        // not 0, so it is the missing screen that drops it and not its value.
        QTest::newRow("triode at a grid voltage: no Vs")
            << 250.0 << 200.0 << 12.6 << false << false << -1.5 << 1.1
            << "Va 250 V, Vf 12.6 V, Vg -1.5 V";
        // 90.4 keeps its tenth where the first row's 250.4 loses it.
        QTest::newRow("low anode voltage to a tenth") << 90.4 << 0.0 << 6.3 << false << true << 0.0
                                                      << 2.5 << "Va 90.4 V, Vf 6.3 V, Ia 2.5 mA";
    }
    void ConditionsInWords()
    {
        QFETCH(double, dblVa);
        QFETCH(double, dblVs);
        QFETCH(double, dblVf);
        QFETCH(bool, blnScreen);
        QFETCH(bool, blnByCurrent);
        QFETCH(double, dblVg);
        QFETCH(double, dblIa);
        QFETCH(QString, strWords);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the free function under test.
        QCOMPARE(::ConditionsInWords(dblVa, dblVs, dblVf, blnScreen, blnByCurrent, dblVg, dblIa),
                 strWords);
    }

    // A page a group: its words, each tube's row, and the curves of each tube in its colour.
    void CertificatePages()
    {
        std::vector<Certificate> certificates;
        for (int g = 0; g < 3; ++g) {
            Certificate c;
            c.strType = QStringLiteral("12AX7");
            c.strGroup = QStringLiteral("Pair %1").arg(g + 1);
            c.strDate = QStringLiteral("2027-01-04");
            c.strConditions = QStringLiteral("Va 250 V, Vf 12.6 V, Vg -1 V");
            // This text is plain input and is not worked out from the two tubes, whose currents
            // lie 6 % apart. The test looks for it on the page word for word.
            c.strMatch = QStringLiteral("Matched within 5 %: Ia 1.20 % apart, gm 2.31 % apart");
            c.strReference = QStringLiteral("none marked for 12AX7");
            c.tubes = {Tube(QStringLiteral("AX-%1a").arg(g), 1.0, -1),
                       Tube(QStringLiteral("AX-%1b").arg(g), 1.06, -1)};
            certificates.push_back(c);
        }
        QString strError;
        const QByteArray pdf = CertificatesPdf(certificates, strError);
        QVERIFY2(!pdf.isEmpty(), qPrintable(strError));
        // With this variable naming an existing directory, a copy of the PDF is kept for viewing.
        // If the copy cannot be written the test goes on, as nothing below reads it.
        if (const QByteArray strKeep = qgetenv("ORVALO_KEEP_PDF"); !strKeep.isEmpty()) {
            QFile f(QString::fromLocal8Bit(strKeep) + QStringLiteral("/certificates.pdf"));
            if (f.open(QIODevice::WriteOnly))
                f.write(pdf);
        }
        QTemporaryDir dir;
        const std::vector<QImage> pages = Pages(dir, pdf, 50);
        QCOMPARE(pages.size(), size_t(3));
        for (const QImage& page : pages) {
            QVERIFY(page.height() > page.width());
            // Both tubes' curves (and their swatches) in their own colours.
            QVERIFY2(PixelsOf(page, GroupCurveColour(0)) > 150,
                     qPrintable(QString::number(PixelsOf(page, GroupCurveColour(0)))));
            QVERIFY(PixelsOf(page, GroupCurveColour(1)) > 150);
            // Two tubes use the first two colours, so the third must be wholly absent. The exact 0
            // also shows that blended edges of the other two do not come within PixelsOf's limit
            // of it.
            QCOMPARE(PixelsOf(page, GroupCurveColour(2)), 0);
        }
        const QStringList text = PdfText(dir, pdf).split(QLatin1Char('\f'));
        // pdftotext ends a page with a form feed, so the split leaves an empty last piece; hence
        // "at least 3" and not exactly 3.
        QVERIFY(text.size() >= 3);
        for (int g = 0; g < 3; ++g) {
            const QString& s = text[g];
            for (const QString& strWanted :
                 {QStringLiteral("Certificate of matching"),
                  QStringLiteral("12AX7, matched pair of 2 tubes (Pair %1)").arg(g + 1),
                  QStringLiteral("Va 250 V, Vf 12.6 V, Vg -1 V"), QStringLiteral("2027-01-04"),
                  QStringLiteral("AX-%1a -1.00 1.20 1.600 100.0 99.5 good").arg(g),
                  QStringLiteral("AX-%1b -1.00 1.27 1.696 106.0 105.5 good").arg(g),
                  QStringLiteral("Matched within 5 %: Ia 1.20 % apart, gm 2.31 % apart"),
                  QStringLiteral("Anode voltage Va (V)")})
                QVERIFY2(s.contains(strWanted), qPrintable(strWanted + QStringLiteral("\n") + s));
            // The first tube of the next group must not be on this page. For the last group, g =
            // 2, the index wraps round to AX-0a.
            QVERIFY(!s.contains(QStringLiteral("AX-%1a").arg((g + 1) % 3)));
        }
        // An empty list gives no PDF, but a reason.
        QVERIFY(CertificatesPdf({}, strError).isEmpty());
        QVERIFY(!strError.isEmpty());
    }

    // Written as drawn: each certificate asked for once, in order, as its page comes; one that
    // cannot be made ends the PDF with its reason.
    void CertificatesAsDrawn()
    {
        Certificate c;
        c.strType = QStringLiteral("12AX7");
        c.tubes = {Tube(QStringLiteral("AX-a"), 1.0, -1), Tube(QStringLiteral("AX-b"), 1.06, -1)};
        std::vector<size_t> asked;
        // Called back for page k: it fills in the certificate and returns true, or gives the
        // reason and returns false. The call is noted before anything else, so that a failing page
        // is in the list too.
        const auto page = [&](size_t k, Certificate& made, QString& strWhy) {
            asked.push_back(k);
            if (k == 2) {
                strWhy = QStringLiteral("tube 7 is no longer kept");
                return false;
            }
            made = c;
            made.strGroup = QStringLiteral("Pair %1").arg(k + 1);
            return true;
        };
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QString strError;
        // Four pages are wanted and the third, k = 2, fails. The callback's own reason must come
        // back unchanged, and page 3 must not be asked for.
        QVERIFY(!CertificatesPdf(buffer, 4, page, strError));
        QCOMPARE(strError, QStringLiteral("tube 7 is no longer kept"));
        QCOMPARE(asked, (std::vector<size_t>{0, 1, 2}));
        asked.clear();
        bytes.clear();
        // Clearing the byte array does not move the buffer's write position. Without the seek the
        // second PDF would start behind a gap as long as the first one.
        buffer.seek(0);
        QVERIFY2(CertificatesPdf(buffer, 2, page, strError), qPrintable(strError));
        QCOMPARE(asked, (std::vector<size_t>{0, 1}));
        QTemporaryDir dir;
        const QStringList text = PdfText(dir, bytes).split(QLatin1Char('\f'));
        QVERIFY(text.size() >= 2);
        QVERIFY(text[0].contains(QStringLiteral("(Pair 1)")) &&
                text[1].contains(QStringLiteral("(Pair 2)")));
    }

    // A4 sheets of 3 x 8 and the 62 mm roll: the pages, the text, and each QR code read back
    // from the picture, every module, with 4 white modules of quiet zone around it.
    void LabelSheets_data()
    {
        QTest::addColumn<int>("intSheet");
        QTest::addColumn<int>("intLabels");
        QTest::addColumn<int>("intPages");
        QTest::addColumn<QSize>("sizePage"); // pixels at 300 dpi
        // 24 labels fill the sheet and the 25th opens a second page. The size is 210 x 297 mm: 210
        // / 25.4 * 300 gives 2480 pixels, 297 gives 3508.
        QTest::newRow("A4, a sheet and one more label")
            << int(LabelSheet::A4) << 25 << 2 << QSize(2480, 3508);
        // 732 pixels are the 62 mm of the roll's width, and 343 are about 29 mm of length.
        QTest::newRow("roll, a label a page")
            << int(LabelSheet::Roll62) << 3 << 3 << QSize(732, 343);
    }
    void LabelSheets()
    {
        QFETCH(int, intSheet);
        QFETCH(int, intLabels);
        QFETCH(int, intPages);
        QFETCH(QSize, sizePage);
        const auto sheet = static_cast<LabelSheet>(intSheet);
        std::vector<BoxLabel> labels;
        for (int k = 0; k < intLabels; ++k) {
            BoxLabel l;
            l.strType = QStringLiteral("EL34");
            // The number is padded to two digits so that a search for one label cannot succeed
            // inside another: "EL34-1" would also be found in "EL34-12".
            l.strLabel = QStringLiteral("EL34-%1").arg(k + 1, 2, 10, QLatin1Char('0'));
            if (k == 0) // far too long for its label: cut, and the next label's code stays clear
                l.strLabel += QStringLiteral(" Mullard Blackburn 1967 matched new old stock");
            l.strLines = {QStringLiteral("Vg -12.%1 V at Ia 40 mA").arg(k, 2, 10, QLatin1Char('0')),
                          QStringLiteral("Va 250 V, Vs 250 V"), QStringLiteral("gm 11.02 mA/V")};
            l.strGroup = QStringLiteral("Pair %1").arg(k / 2 + 1);
            l.strDate = QStringLiteral("2027-01-04");
            // The code takes the full label, even where the printed text is cut. As label and id
            // differ from one k to the next, a code drawn on the wrong label shows up as wrong
            // modules.
            l.qr = LabelQrText(l.strLabel, 100 + k);
            labels.push_back(l);
        }
        QString strError;
        const QByteArray pdf = LabelsPdf(labels, sheet, strError);
        QVERIFY2(!pdf.isEmpty(), qPrintable(strError));
        if (const QByteArray strKeep = qgetenv("ORVALO_KEEP_PDF"); !strKeep.isEmpty()) {
            QFile f(QString::fromLocal8Bit(strKeep) +
                    QStringLiteral("/labels%1.pdf").arg(intSheet));
            if (f.open(QIODevice::WriteOnly))
                f.write(pdf);
        }
        QTemporaryDir dir;
        const int intDpi = 300;
        const std::vector<QImage> pages = Pages(dir, pdf, intDpi);
        QCOMPARE(int(pages.size()), intPages);
        // Two pixels of play allow for the rounding of the page size on its way from millimetres
        // to PDF units and on to pixels.
        for (const QImage& page : pages)
            QVERIFY2(std::abs(page.width() - sizePage.width()) <= 2 &&
                         std::abs(page.height() - sizePage.height()) <= 2,
                     qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));

        // Pixels per millimetre, about 11.8. The layout functions answer in millimetres and the
        // picture is sampled in pixels.
        const double dblPx = intDpi / 25.4;
        for (int k = 0; k < intLabels; ++k) {
            // Labels fill a page before the next begins: on A4, k = 24 gives 24 / 24 = 1, the
            // second page.
            const QImage& page = pages[static_cast<size_t>(k / LabelsPerPage(sheet))];
            const QrSymbol symbol = EncodeQr(labels[static_cast<size_t>(k)].qr);
            // 21 modules is the width of the smallest QR symbol. The check also keeps the division
            // by intWidth below from meeting a 0.
            QVERIFY(symbol.intWidth >= 21);
            const QRectF qr = LabelQrRectMm(sheet, k);
            QVERIFY(LabelRectMm(sheet, k).contains(qr));
            // The rectangle holds the modules alone, with the quiet zone outside it. It is asked
            // for by sheet and index, without the text, so the long first label, with more modules
            // to fit in, is the hardest case for the pixel check below.
            const double dblModule = qr.width() / symbol.intWidth; // mm
            QVERIFY(dblModule * dblPx >= 6); // a module of 6 pixels or more: sampled clearly
            int intWrong = 0;
            for (int r = -4; r < symbol.intWidth + 4; ++r)
                for (int c = -4; c < symbol.intWidth + 4; ++c) {
                    const bool blnInside =
                        r >= 0 && c >= 0 && r < symbol.intWidth && c < symbol.intWidth;
                    // blnInside comes first so that Dark is not asked about rows or columns
                    // outside the symbol; the quiet zone counts as light.
                    const bool blnDark = blnInside && symbol.Dark(r, c);
                    // The half module moves the sample to the module's centre, away from blended
                    // edges. Columns run along x and rows along y; swapping them would compare
                    // with a mirrored symbol.
                    const double x = (qr.left() + (c + 0.5) * dblModule) * dblPx;
                    const double y = (qr.top() + (r + 0.5) * dblModule) * dblPx;
                    if (DarkAt(page, x, y) != blnDark)
                        ++intWrong;
                }
            QVERIFY2(
                intWrong == 0,
                qPrintable(QStringLiteral("label %1: %2 modules wrong").arg(k + 1).arg(intWrong)));
        }
        const QString strText = PdfText(dir, pdf);
        // The loop must go by reference: the first label, the one allowed to be cut, is known by
        // its address. For it the text may hold just the beginning, "EL34-01 Mullard".
        for (const BoxLabel& l : labels)
            for (const QString& s : QStringList{l.strLabel, l.strLines[0], l.strGroup})
                QVERIFY2(strText.contains(s) ||
                             (&l == &labels[0] && !strText.contains(s) &&
                              strText.contains(QStringLiteral("EL34-01 Mullard"))),
                         qPrintable(s));
        QVERIFY(strText.contains(QStringLiteral("\u2026"))); // the long label cut
        QVERIFY(strText.contains(QStringLiteral("Va 250 V, Vs 250 V")));
        QVERIFY(strText.contains(QStringLiteral("2027-01-04")));
    }

    // The code holds the label and the library id; a label without a label has its id alone.
    void QrTextAndSymbol()
    {
        QCOMPARE(LabelQrText(QStringLiteral("EL34-07"), 12), QByteArray("EL34-07 (id 12)"));
        QCOMPARE(LabelQrText(QString(), 12), QByteArray("id 12"));
        // An id of 0 counts as none, so no "(id 0)" is added. The umlaut shows that the bytes are
        // UTF-8.
        QCOMPARE(LabelQrText(QStringLiteral("Ä-1"), 0), QStringLiteral("Ä-1").toUtf8());
        const QrSymbol a = EncodeQr("EL34-07 (id 12)");
        // A QR symbol of version n is 17 + 4n modules wide, so version 2 gives 25.
        QCOMPARE(a.intWidth, 25); // version 2 at level M for 15 bytes
        QCOMPARE(a.blnDark.size(), size_t(25 * 25));
        // The finder patterns: the corners' 7 x 7 squares with their dark rims.
        for (auto [r0, c0] : {std::pair{0, 0}, std::pair{0, 18}, std::pair{18, 0}})
            for (int k = 0; k < 7; ++k) {
                // 18 is 25 - 7, where the far corners' squares begin. The bottom right corner has
                // no such pattern and is left out of the list.
                QVERIFY(a.Dark(r0, c0 + k) && a.Dark(r0 + 6, c0 + k));
                QVERIFY(a.Dark(r0 + k, c0) && a.Dark(r0 + k, c0 + 6));
            }
        QVERIFY(EncodeQr("EL34-08 (id 13)").blnDark != a.blnDark);
    }
};

// The test class is declared in this source file, so its generated moc code has to be included
// below.
QTEST_MAIN(TstCertificates)
#include "tst_certificates.moc"
