#include "DrawPicture.h"
#include "ImageSurface.h"
#include "PlotAxes.h"
#include "PlotPicture.h"

#include <QFont>
#include <QTest>
#include <cmath>

// The retained picture brought up to date point by point during a run equals, after every
// point, a full DrawPicture of the same state on a fresh picture, whatever is drawn over
// what: curves crossing each other and the Is curves, stored curves on top, points pinned to
// the frame, eleven curves, and changes between points that need the whole picture.
class TstPlotPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pointByPointEqualsFullDrawing_data();
    void pointByPointEqualsFullDrawing();
    void onlyTheNewPointIsDrawn();
};

namespace
{

constexpr QSize PicSize(500, 329);

// Boxes ticked, as a bit set.
enum Boxes { Ia = 1, Is = 2, Marker = 4, Grid = 8 };

// A planned table of intCurves curves of intPoints points each (pending, curve numbers
// negative), Va swept 0..200 V, one Vg per curve.
void PlanTable(AppState& st, int intCurves, int intPoints)
{
    st.tables.dblMatrix = MeasMatrix{};
    int r = 0;
    for (int k = 1; k <= intCurves; ++k)
        for (int j = 0; j < intPoints && r < MeasMatrix::MaxPoints; ++j, ++r) {
            st.tables.dblMatrix(r, ColCurve) = -k;
            st.tables.dblMatrix(r, ColVa) = 200.0 * j / std::max(1, intPoints - 1);
            st.tables.dblMatrix(r, ColVg) = -1.5 * k;
        }
}

// What the instrument measures at row r: Ia climbs steeply and crosses the other curves and
// the Is curves, which fall; dblScale > 1 drives points beyond the axis onto the frame.
void Measure(AppState& st, int r, double dblScale)
{
    MeasMatrix& m = st.tables.dblMatrix;
    const double dblVa = m(r, ColVa);
    const double k = std::fabs(m(r, ColCurve));
    m(r, ColIa) = dblScale * (dblVa / 20.0) * (1.0 + 0.3 * std::sin(k + dblVa / 30.0));
    m(r, ColIs) = dblScale * (8.0 - dblVa / 40.0 + 0.5 * k);
    m(r, ColCurve) = k; // measured
}

void TickBoxes(PlotOptions& options, int intBoxes)
{
    options.blnIa = intBoxes & Ia;
    options.blnIs = intBoxes & Is;
    options.blnMarker = intBoxes & Marker;
    options.blnGrid = intBoxes & Grid;
}

QImage FullDrawing(const AppState& st)
{
    ImageSurface fresh(PicSize);
    DrawPicture(st, fresh);
    return fresh.Image().copy();
}

// The first pixel where two pictures differ, for the failure message.
QString FirstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QStringLiteral("none");
}

} // namespace

void TstPlotPicture::initTestCase()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Comic Sans Ms"), QStringLiteral("Comic Neue"));
}

void TstPlotPicture::pointByPointEqualsFullDrawing_data()
{
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("curves");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("recall");
    QTest::addColumn<int>("axisChangeAt"); // row after which the Y axis changes, -1: never

    QTest::newRow("Ia with markers") << (Ia | Marker) << 3 << 12 << 1.0 << false << -1;
    QTest::newRow("Ia and Is crossing, grid")
        << (Ia | Is | Marker | Grid) << 4 << 10 << 1.0 << false << -1;
    QTest::newRow("no markers") << (Ia | Is) << 3 << 8 << 1.0 << false << -1;
    QTest::newRow("stored curves on top")
        << (Ia | Is | Marker | Grid) << 3 << 10 << 1.0 << true << -1;
    QTest::newRow("pinned to the frame") << (Ia | Is | Marker) << 2 << 15 << 3.0 << false << -1;
    QTest::newRow("eleven curves of two points")
        << (Ia | Is | Marker) << 11 << 2 << 1.0 << false << -1;
    QTest::newRow("lone points") << (Ia | Marker) << 5 << 1 << 1.0 << false << -1;
    QTest::newRow("axis changed during the run")
        << (Ia | Is | Marker | Grid) << 2 << 10 << 1.0 << true << 6;
    QTest::newRow("only the labels") << 0 << 3 << 5 << 1.0 << false << -1;
}

void TstPlotPicture::pointByPointEqualsFullDrawing()
{
    QFETCH(int, boxes);
    QFETCH(int, curves);
    QFETCH(int, points);
    QFETCH(double, scale);
    QFETCH(bool, recall);
    QFETCH(int, axisChangeAt);

    AppState st;
    SetVaAxes(st);
    st.plot.strNameVar2 = QStringLiteral("Vg");
    TickBoxes(st.plot, boxes);
    if (recall) {
        // A previous tube, a little lower: its black-filled markers lie over the new curves.
        PlanTable(st, curves, points);
        for (int r = 0; st.tables.dblMatrix(r, ColCurve) != 0; ++r)
            Measure(st, r, 0.8);
        st.tables.dblMatrixStored = st.tables.dblMatrix;
        st.tables.blnRecall = true;
    }
    PlanTable(st, curves, points);

    PlotPicture plot(PicSize);
    plot.Draw(st);
    QCOMPARE(plot.Image(), FullDrawing(st));
    for (int r = 0; st.tables.dblMatrix(r, ColCurve) != 0; ++r) {
        Measure(st, r, scale);
        if (r == axisChangeAt)
            st.axes.dblYmax = 8;
        plot.Draw(st);
        const QImage imgFull = FullDrawing(st);
        QVERIFY2(plot.Image() == imgFull,
                 qPrintable(QStringLiteral("after row %1, first difference at %2")
                                .arg(r)
                                .arg(FirstDifference(plot.Image(), imgFull))));
    }
}

void TstPlotPicture::onlyTheNewPointIsDrawn()
{
    AppState st;
    SetVaAxes(st);
    st.plot.strNameVar2 = QStringLiteral("Vg");
    TickBoxes(st.plot, Ia | Is | Marker | Grid);
    PlanTable(st, 2, 10);
    PlotPicture plot(PicSize);
    const QRect rectAll(QPoint(0, 0), PicSize);
    QCOMPARE(plot.Draw(st), rectAll);

    // A point in the middle of its curve reaches a small rectangle; nothing else changed.
    for (int r = 0; r < 5; ++r)
        Measure(st, r, 1.0);
    plot.Draw(st);
    const QImage imgBefore = plot.Image().copy();
    Measure(st, 5, 1.0);
    const QRect rect = plot.Draw(st);
    QVERIFY2(rect.width() * rect.height() < PicSize.width() * PicSize.height() / 10,
             qPrintable(QStringLiteral("%1 x %2").arg(rect.width()).arg(rect.height())));
    QVERIFY(plot.Image() != imgBefore);
    for (int y = 0; y < PicSize.height(); ++y)
        for (int x = 0; x < PicSize.width(); ++x)
            if (!rect.contains(x, y))
                QCOMPARE(plot.Image().pixel(x, y), imgBefore.pixel(x, y));

    // Nothing new: nothing to repaint. A plot box, the stepping variable's name, a new table or
    // Invalidate: all of it.
    QVERIFY(plot.Draw(st).isEmpty());
    st.plot.blnGrid = false;
    QCOMPARE(plot.Draw(st), rectAll);
    QVERIFY(plot.Draw(st).isEmpty());
    st.plot.strNameVar2 = QStringLiteral("Vs"); // the stepping variable's name
    QCOMPARE(plot.Draw(st), rectAll);
    PlanTable(st, 2, 10);
    QCOMPARE(plot.Draw(st), rectAll);
    plot.Invalidate();
    QCOMPARE(plot.Draw(st), rectAll);
    QCOMPARE(plot.Image(), FullDrawing(st));
}

QTEST_MAIN(TstPlotPicture)
#include "tst_plotpicture.moc"
