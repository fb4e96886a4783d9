#include "DrawPicture.h"
#include "ImageSurface.h"
#include "PlotAxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QTest>
#include <cmath>
#include <memory>

// The painted picture: where the user scale puts things on the image, colours of frame, grid,
// title and curves, marker fills, the dotted pen, text placement, and rendering at another
// size. Writes drawpicture.png beside the test binary for a person to look at.
class TstImageSurface : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initialState();
    void rendering();
    void markers();
    void dottedAndSolidKeys();
    void textTopLeft();
    void repeatedText();
    void otherSizes();
};

namespace
{

constexpr QSize PicSize(500, 329); // picScreen, 7500 x 4935 twips at 96 dpi

// The pixel that holds plot point (x, y) on an image of the given size.
QPoint Pixel(QSize size, double x, double y)
{
    return {int(std::floor((x + 20) * size.width() / 140)),
            int(std::floor((120 - y) * size.height() / 140))};
}

QRgb At(const QImage& img, double x, double y)
{
    return img.pixel(Pixel(img.size(), x, y)) & 0xFFFFFF;
}

bool Dark(QRgb rgb)
{
    return qGray(rgb) < 128;
}

// Three curves of five points: Ia rising, Is lower; X 0..200 V, Y 0..10 mA.
void ThreeCurves(AppState& st)
{
    SetVaAxes(st);
    int r = 0;
    for (int k = 1; k <= 3; ++k)
        for (int j = 0; j < 5; ++j, ++r) {
            st.tables.dblMatrix(r, ColCurve) = k;
            st.tables.dblMatrix(r, ColVa) = 30 + 40 * j;
            st.tables.dblMatrix(r, ColIa) = (4 - k) * 0.6 * j;
            st.tables.dblMatrix(r, ColIs) = (4 - k) * 0.2 * j;
            st.tables.dblMatrix(r, ColVg) = -2.0 * k;
        }
    st.plot = {true, true, true, true, QStringLiteral("Vg")};
}

} // namespace

void TstImageSurface::initTestCase()
{
    // The application substitutes the window's fonts at start-up; so does this test.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Comic Sans Ms"), QStringLiteral("Comic Neue"));
}

void TstImageSurface::initialState()
{
    ImageSurface surface(PicSize);
    QCOMPARE(surface.FontName(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(surface.FontSize(), 8.25);
    const QImage& img = surface.Image();
    QCOMPARE(img.size(), PicSize);
    QCOMPARE(img.logicalDpiX(), 96);
    QCOMPARE(img.pixel(0, 0), 0xFFFFFFFFu);
    QCOMPARE(img.pixel(499, 328), 0xFFFFFFFFu);

    // Resize gives a new white picture and keeps the drawing state.
    surface.SetFontSize(12);
    surface.Line(0, 0, 10, 10);
    surface.Resize(QSize(200, 100));
    QCOMPARE(surface.Image().size(), QSize(200, 100));
    QCOMPARE(surface.Image().pixel(5, 5), 0xFFFFFFFFu);
    QCOMPARE(surface.FontSize(), 12.0);

    // An empty size paints nothing and does not fail.
    surface.Resize(QSize());
    surface.Cls();
    surface.Line(0, 0, 1, 1);
    surface.Print(QStringLiteral("x"));
    QVERIFY(surface.Image().isNull());
}

void TstImageSurface::rendering()
{
    AppState st;
    ThreeCurves(st);
    ImageSurface surface(PicSize);
    DrawPicture(st, surface);
    const QImage& img = surface.Image();
    const QString strPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("drawpicture.png"));
    QVERIFY(img.save(strPath));
    qInfo("picture written to %s", qPrintable(strPath));

    QCOMPARE(At(img, 0, 35), 0x000000u);   // left edge of the frame
    QCOMPARE(At(img, 100, 70), 0x000000u); // right edge
    QCOMPARE(At(img, 40, 100), 0x000000u); // top edge
    QCOMPARE(At(img, 50, 90), 0x00FF00u);  // vertical grid line
    QCOMPARE(At(img, 90, 60), 0x00FF00u);  // horizontal grid line
    QCOMPARE(At(img, 50, -1), 0x000000u);  // a major X tick below the frame
    QCOMPARE(At(img, -15, 50), 0xFFFFFFu); // margin
    QCOMPARE(At(img, 37, 90), 0xFFFFFFu);  // plot area between grid lines

    // The title in blue, somewhere in its box.
    int intBlue = 0;
    const QPoint ptTitle = Pixel(img.size(), 64, 113);
    for (int y = ptTitle.y(); y < ptTitle.y() + 25; ++y)
        for (int x = ptTitle.x(); x < ptTitle.x() + 120 && x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            intBlue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
        }
    QVERIFY2(intBlue > 10, qPrintable(QString::number(intBlue)));

    // The second curve's Ia is red, its label too.
    int intRed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            intRed += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    QVERIFY2(intRed > 100, qPrintable(QString::number(intRed)));
}

void TstImageSurface::markers()
{
    ImageSurface surface(PicSize);
    surface.Cls();
    surface.Scale(-20, 120, 120, -20);
    surface.SetForeColor(PlotColor::Red);
    surface.SetFillStyle(FillStyle::Solid);
    surface.SetFillColor(PlotColor::White);
    surface.Circle(30, 30, 3);
    surface.SetFillColor(PlotColor::Black);
    surface.Circle(60, 30, 3);
    surface.SetFillStyle(FillStyle::Transparent);
    surface.Circle(90, 30, 3);
    const QImage& img = surface.Image();
    QCOMPARE(At(img, 30, 30), 0xFFFFFFu);
    QCOMPARE(At(img, 60, 30), 0x000000u);
    QCOMPARE(At(img, 90, 30), 0xFFFFFFu); // transparent: the background shows
    // The outline in the foreground colour, the radius in horizontal units.
    for (double x : {30.0, 60.0, 90.0}) {
        const QColor c = img.pixelColor(Pixel(img.size(), x + 3, 30));
        QVERIFY2(c.red() > 150 && c.green() < 120, qPrintable(c.name()));
        QCOMPARE(At(img, x + 4, 30), 0xFFFFFFu);
    }
}

void TstImageSurface::dottedAndSolidKeys()
{
    ImageSurface surface(PicSize);
    surface.Cls();
    surface.Scale(-20, 120, 120, -20);
    surface.Line(20, 107, 30, 107);
    surface.SetLineStyle(LineStyle::Dot);
    surface.Line(40, 107, 50, 107);
    const QImage& img = surface.Image();
    auto Count = [&](double x1, double x2) {
        const QPoint a = Pixel(img.size(), x1, 107);
        const QPoint b = Pixel(img.size(), x2, 107);
        int intDark = 0;
        for (int x = a.x() + 1; x < b.x(); ++x)
            intDark += Dark(img.pixel(x, a.y()));
        return std::pair(intDark, b.x() - a.x() - 1);
    };
    const auto [intSolid, intSolidLen] = Count(20, 30);
    QCOMPARE(intSolid, intSolidLen);
    const auto [intDotted, intDottedLen] = Count(40, 50);
    QVERIFY2(intDotted > intDottedLen / 5 && intDotted < intDottedLen * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(intDotted).arg(intDottedLen)));
}

void TstImageSurface::textTopLeft()
{
    ImageSurface surface(PicSize);
    surface.Cls();
    surface.Scale(-20, 120, 120, -20);
    surface.SetCurrentXY(15, 110);
    surface.Print(QStringLiteral("Ia"));
    QCOMPARE(surface.FontName(), QStringLiteral("MS Sans Serif")); // unchanged by printing
    const QImage& img = surface.Image();
    const QPoint pt = Pixel(img.size(), 15, 110);
    int intAbove = 0, intBelow = 0, intLeft = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (!Dark(img.pixel(x, y)))
                continue;
            intAbove += y < pt.y();
            intLeft += x < pt.x();
            intBelow += y >= pt.y() && y < pt.y() + 14;
        }
    QCOMPARE(intAbove, 0);
    QCOMPARE(intLeft, 0);
    QVERIFY(intBelow > 10);
}

void TstImageSurface::repeatedText()
{
    // A curve label is written once per row of its curve: the picture is that of one writing,
    // not of antialiased edges darkened by every pass.
    auto Label = [](int intTimes, bool blnCrossed) {
        auto pSurface = std::make_unique<ImageSurface>(PicSize);
        ImageSurface& s = *pSurface;
        s.Cls();
        s.Scale(-20, 120, 120, -20);
        for (int i = 0; i < intTimes; ++i) {
            s.SetCurrentXY(105, 98);
            s.SetForeColor(PlotColor::Red);
            s.Print(QStringLiteral("-2.5"));
            s.SetForeColor(PlotColor::Black);
            if (blnCrossed && i == 0)
                s.Line(100, 96, 120, 96, PlotColor::Blue); // through the text
        }
        return s.Image().copy();
    };
    const QImage imgOnce = Label(1, false);
    QCOMPARE(Label(5, false), imgOnce);
    // Drawn over in between: written again on top.
    const QImage imgCrossed = Label(2, true);
    int intBlueInText = 0, intRed = 0;
    const QPoint pt = Pixel(PicSize, 105, 96);
    for (int x = pt.x(); x < pt.x() + 25; ++x) {
        const QColor c = imgCrossed.pixelColor(x, pt.y());
        intBlueInText += c.blue() > 200 && c.red() < 60;
        intRed += c.red() > 200 && c.blue() < 60;
    }
    QVERIFY(intRed > 0); // the second writing covers the line where the glyphs are
    QVERIFY(intBlueInText > 0);
    QVERIFY(imgCrossed != Label(1, true)); // the text was written again over the line
}

void TstImageSurface::otherSizes()
{
    // The same rendering on a picture twice as large, through the painter on another device.
    AppState st;
    ThreeCurves(st);
    QImage big(PicSize * 2, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    {
        PainterSurface surface(&big);
        DrawPicture(st, surface);
    }
    QCOMPARE(At(big, 0, 35), 0x000000u);
    QCOMPARE(At(big, 100, 70), 0x000000u);
    QCOMPARE(At(big, 50, 90), 0x00FF00u);
    QCOMPARE(qAlpha(big.pixel(1, 1)), 255); // cleared to opaque white
    QCOMPARE(big.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

QTEST_MAIN(TstImageSurface)
#include "tst_imagesurface.moc"
