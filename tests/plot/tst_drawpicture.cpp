/*
 * Checks the plot without a window: DrawPicture runs on a surface that records its operations, and
 * the tests compare that recording with expected texts, coordinates and colours. The picture tests
 * set axes, boxes and table rows in an AppState, draw, and turn the recorded lines, circles and
 * prints into short strings, so a wrong order fails as well as a wrong position. Expected
 * coordinates are in plot units, where the frame spans 0 to 100 both ways. The helpers find items
 * by exact position or by the title text, so moving a label or renaming the title in the drawing
 * code means changing them too. The remaining tests call the number formatter and the Store and
 * Recall handlers directly.
 */
#include "DrawPicture.h"
#include "FakeView.h"
#include "PlotAxes.h"
#include "PlotMapping.h"
#include "PrintNumber.h"
#include "RecordingSurface.h"
#include "StoredCurves.h"

#include <QLocale>
#include <QTest>
#include <cmath>

using Op = RecordingSurface::Op;
using OpKind = RecordingSurface::OpKind;

// The plot as drawn on a recording surface: static parts, tick positions and labels, grid and
// keys, curve walking with its end rules, colours, marker fills, stored curves, the drawing
// state left behind; the plot's number form; Store and Recall.
class TstDrawPicture : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row. yLabels switches the
    // default locale to a decimal comma, and without the reset later tests that expect "-0.6"
    // would get "-0,6".
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void staticParts();
    void unfilledSettings();
    // Qt Test fills the table for a test from the slot of the same name with _data added, then
    // runs the test once per row. The two names must stay paired.
    void xLabels_data();
    void xLabels();
    void yLabels_data();
    void yLabels();
    void minorTicks_data();
    void minorTicks();
    void grid_data();
    void grid();
    void keysAndCurves_data();
    void keysAndCurves();
    void curveSequence_data();
    void curveSequence();
    void pendingRowEndsEverything();
    void loneMarker_data();
    void loneMarker();
    void curveLabels();
    void storedCurves();
    void recallWithEmptyStoredTable();
    void equalXEnds();
    void tablesUnchanged();
    void finalState_data();
    void finalState();
    void printNumber_data();
    void printNumber();
    void store();
    void recallToggles();
};

namespace
{

// X 0..200 V (Va), Y 0..10 mA; curves labelled by Vg. Ia, markers and grid ticked, Is not.
struct Fixture {
    // Tests change the settings and tables here between construction and Draw, and may change them
    // again before a further Draw.
    AppState st;
    RecordingSurface rec;
    // The axes set here give the scale behind the expected positions: Va 50 on 0..200 lands at 25,
    // and a current of 2 on 0..10 lands at 20. Changing them shifts almost every expected string.
    Fixture()
    {
        SetVaAxes(st);
        st.plot.strNameVar2 = QStringLiteral("Vg");
        st.plot.blnIa = true;
        st.plot.blnMarker = true;
        st.plot.blnGrid = true;
    }
    // Takes the box as a member pointer, so one call form serves every bool option of PlotOptions.
    void Check(bool PlotOptions::*box, bool blnTicked) { st.plot.*box = blnTicked; }
    void Draw()
    {
        // Drops the previous recording first, so a test that draws twice sees only the second
        // picture. pendingRowEndsEverything and storedCurves depend on this.
        rec.Clear();
        DrawPicture(st, rec);
    }
};

// One row: curve number (negative while pending), Va, Ia, Is, Vg.
void SetRow(MeasMatrix& m, int r, double dblCurve, double dblVa, double dblIa, double dblIs,
            double dblVg)
{
    // A row that is never set keeps curve number 0, and 0 ends the table. The rows used must
    // therefore start at 0 and leave no gap.
    m(r, ColCurve) = dblCurve;
    m(r, ColVa) = dblVa;
    m(r, ColIa) = dblIa;
    m(r, ColIs) = dblIs;
    m(r, ColVg) = dblVg;
}

// Curve 1 with three points at plot units (25, 20), (50, 40), (75, 30).
void ThreePointCurve(MeasMatrix& m)
{
    // With the fixture's axes, Is at 1, 2 and 1.5 gives heights 10, 20 and 15, half those of Ia.
    // The two currents can so be told apart by position as well as by line style.
    SetRow(m, 0, 1, 50, 2, 1, -2);
    SetRow(m, 1, 1, 100, 4, 2, -2);
    SetRow(m, 2, 1, 150, 3, 1.5, -2);
}

// Any style other than Dot reads as "solid".
QString Style(LineStyle s)
{
    return s == LineStyle::Dot ? QStringLiteral("dot") : QStringLiteral("solid");
}

// The mask drops the alpha byte of the QRgb and the padding keeps six digits, so opaque blue gives
// "#0000ff" and not "#ff" or a form with alpha.
QString Hex(QRgb rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// A line or circle in a compact form: "line 25,20-50,40 #000000 solid",
// "circle 25,20 r0.5 #000000 solid fill #ffffff".
QString Describe(const Op& op)
{
    // Color() is used instead of the foreground in the state because a grid line brings its own
    // colour while the foreground stays black. Numbers get the default six significant digits, so
    // a third of the width would read "33.3333".
    if (op.kind == OpKind::Line)
        return QStringLiteral("line %1,%2-%3,%4 %5 %6")
            .arg(op.x1)
            .arg(op.y1)
            .arg(op.x2)
            .arg(op.y2)
            .arg(Hex(op.Color()), Style(op.state.lineStyle));
    // The fill colour is shown only for a solid fill; with another fill style the stored colour
    // has no effect on the circle and "none" is written.
    if (op.kind == OpKind::Circle)
        return QStringLiteral("circle %1,%2 r%3 %4 %5 fill %6")
            .arg(op.x1)
            .arg(op.y1)
            .arg(op.dblValue)
            .arg(Hex(op.Color()), Style(op.state.lineStyle),
                 op.state.fillStyle == FillStyle::Solid ? Hex(op.state.rgbFill)
                                                        : QStringLiteral("none"));
    // Other operations give an empty string, so callers select lines and circles first.
    return {};
}

// Lines and circles drawn after the title: the curves.
QStringList CurveOps(const RecordingSurface& rec)
{
    // Relies on the drawing order: frame, ticks, grid and keys come before the title, the curves
    // after it. If the title text changed, the flag would never be set and the list would stay
    // empty, which the tests expecting no curves would not notice.
    QStringList out;
    bool blnAfterTitle = false;
    for (const Op& op : rec.Ops()) {
        if (op.kind == OpKind::Print && op.strText == QLatin1String("Orvalo V1.0"))
            blnAfterTitle = true;
        else if (blnAfterTitle && (op.kind == OpKind::Line || op.kind == OpKind::Circle))
            out << Describe(op);
    }
    return out;
}

// Texts written in the curve-label column below the header.
std::vector<Op> CurveLabels(const RecordingSurface& rec)
{
    // The header of this column is printed at height 110 and the first label at 98, so the height
    // limit separates them. Comparing doubles with == works because these positions are whole
    // numbers.
    return rec.Where([](const Op& op) {
        return op.kind == OpKind::Print && op.state.dblCurrentX == 105 &&
               op.state.dblCurrentY < 110;
    });
}

// Prints at the height y, with their x positions: "x:text".
QStringList PrintsOnRow(const RecordingSurface& rec, double y)
{
    // Positions are written with 15 digits and always with a decimal point, whatever the default
    // locale. The printed text is kept as drawn, including the leading space of a number that is
    // not negative: "22: 2" is " 2" printed at x 22.
    QStringList out;
    for (const Op& op : rec.Ops())
        if (op.kind == OpKind::Print && op.state.dblCurrentY == y)
            out << QString::number(op.state.dblCurrentX, 'g', 15) + u':' + op.strText;
    return out;
}

QStringList PrintsInColumn(const RecordingSurface& rec, double x)
{
    // The limit of 110 leaves out the headings at the top of a column, such as "I (mA)" at x -10,
    // and keeps the highest Y label at 102.
    QStringList out;
    for (const Op& op : rec.Ops())
        if (op.kind == OpKind::Print && op.state.dblCurrentX == x && op.state.dblCurrentY < 110)
            out << QString::number(op.state.dblCurrentY, 'g', 15) + u':' + op.strText;
    return out;
}

} // namespace

void TstDrawPicture::staticParts()
{
    Fixture f;
    f.Draw();
    const auto& ops = f.rec.Ops();
    QVERIFY(ops.size() > 6);
    QCOMPARE(ops[0].kind, OpKind::Cls);
    // The corners are left -20, top 120, right 120 and bottom -20, so y grows upwards and a margin
    // of 20 units surrounds the frame for ticks, labels and keys.
    QCOMPARE(ops[1].kind, OpKind::Scale);
    QCOMPARE(QList<double>({ops[1].x1, ops[1].y1, ops[1].x2, ops[1].y2}),
             QList<double>({-20, 120, 120, -20}));
    // The first four lines recorded must be the frame. Ticks and keys are lines too, so the rest
    // are ignored here.
    QStringList frame;
    for (const Op& op : f.rec.Of(OpKind::Line))
        if (frame.size() < 4)
            frame << Describe(op);
    QCOMPARE(frame,
             QStringList({"line 0,0-100,0 #000000 solid", "line 0,0-0,100 #000000 solid",
                          "line 100,0-100,100 #000000 solid", "line 0,100-100,100 #000000 solid"}));

    QCOMPARE(f.rec.PrintedAt(40, -10), QStringList{"Va (V)"});
    QCOMPARE(f.rec.PrintedAt(-10, 110), QStringList{"I (mA)"});
    QCOMPARE(f.rec.PrintedAt(105, 110), QStringList{"Vg"});

    const Op* pTitle = f.rec.FindPrint(QStringLiteral("Orvalo V1.0"));
    QVERIFY(pTitle);
    QCOMPARE(pTitle->state.strFontName, QStringLiteral("Comic Sans Ms"));
    QCOMPARE(pTitle->state.dblFontSize, 12.0);
    QCOMPARE(pTitle->state.rgbFore, PlotColor::Blue);
    QCOMPARE(pTitle->state.dblCurrentX, 64.0);
    QCOMPARE(pTitle->state.dblCurrentY, 113.0);
    // Every other text in the window's font, black.
    for (const Op& op : f.rec.Of(OpKind::Print)) {
        // The title is the one text with its own font and colour. It is skipped by address or by
        // text, so the check also holds if the list being walked contains copies.
        if (&op == pTitle || op.strText == pTitle->strText)
            continue;
        QCOMPARE(op.state.strFontName, DefaultFontName);
        QCOMPARE(op.state.dblFontSize, DefaultFontSize);
        QCOMPARE(op.state.rgbFore, PlotColor::Black);
    }
    // An empty table: no curve and no curve label.
    QVERIFY(CurveOps(f.rec).isEmpty());
    // The header "Vg" is printed even with an empty table, but it lies at height 110 and is not
    // counted as a label.
    QVERIFY(CurveLabels(f.rec).empty());
}

void TstDrawPicture::unfilledSettings()
{
    // A state not yet filled in by the type selection (every tick count 0): frame, titles and
    // curves, but no tick, label or grid line at a coordinate that is not a number.
    AppState st;
    // The grid is ticked on purpose: spacing lines by a tick count of 0 would divide by zero, and
    // the result would show up as an infinite or NaN coordinate below.
    st.plot.blnGrid = true;
    st.plot.blnIa = true;
    RecordingSurface rec;
    DrawPicture(st, rec);
    for (const Op& op : rec.Ops())
        QVERIFY(std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) &&
                std::isfinite(op.y2));
    // Four frame edges and one key line make five. A tick or a grid line would raise the count.
    QCOMPARE(rec.Count(OpKind::Line), 5); // the frame and the Ia key
    QVERIFY(!rec.Printed().join(QString()).contains(QStringLiteral("N")));
}

void TstDrawPicture::xLabels_data()
{
    QTest::addColumn<double>("xmin");
    QTest::addColumn<double>("xmax");
    QTest::addColumn<int>("major");
    QTest::addColumn<QStringList>("labels"); // "x:text" in drawing order

    // Labels stand 3 units left of their tick, so the tick at 25 has its text at 22. The values 0,
    // 2.5, 5, 7.5 and 10 are rounded to whole numbers with halves going to the even neighbour: 2.5
    // gives 2 and 7.5 gives 8.
    QTest::newRow("0..10, 4: 2.5 and 7.5 to even")
        << 0.0 << 10.0 << 4 << QStringList{"-3: 0", "22: 2", "47: 5", "72: 8", "97: 10"};
    QTest::newRow("0..400, 4") << 0.0 << 400.0 << 4
                               << QStringList{"-3: 0", "22: 100", "47: 200", "72: 300", "97: 400"};
    // A minus sign takes the place of the leading space. The ticks lie at thirds of the width, so
    // the second label is at 33.33 less 3, and the last value must read " 0" without a sign.
    QTest::newRow("negative -60..0, 3")
        << -60.0 << 0.0 << 3
        << QStringList{"-3:-60", "30.3333333333333:-40", "63.6666666666667:-20", "97: 0"};
    QTest::newRow("one division") << 0.0 << 3.5 << 1 << QStringList{"-3: 0", "97: 4"};
    // With equal ends the step between labels is 0, so the same value is repeated at each tick and
    // the tick positions are unaffected.
    QTest::newRow("equal ends") << 50.0 << 50.0 << 2 << QStringList{"-3: 50", "47: 50", "97: 50"};
}

void TstDrawPicture::xLabels()
{
    QFETCH(double, xmin);
    QFETCH(double, xmax);
    QFETCH(int, major);
    QFETCH(QStringList, labels);
    Fixture f;
    f.st.axes.dblXmin = xmin;
    f.st.axes.dblXmax = xmax;
    f.st.axes.intXmajor = int16_t(major);
    f.Draw();
    // X labels are the prints at height -3. Comparing the whole list checks their order and that
    // nothing else is printed on that row.
    QCOMPARE(PrintsOnRow(f.rec, -3), labels);
    // One major tick per label, crossing the bottom edge.
    const auto ticks = f.rec.Where([](const Op& op) {
        return op.kind == OpKind::Line && op.y1 == -2 && op.y2 == 2 && op.x1 == op.x2;
    });
    QCOMPARE(int(ticks.size()), major + 1);
    QCOMPARE(ticks.back().x1, 100.0);
}

void TstDrawPicture::yLabels_data()
{
    QTest::addColumn<double>("ymin");
    QTest::addColumn<double>("ymax");
    QTest::addColumn<int>("major");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("labels"); // "y:text"

    // Y labels are not rounded to whole numbers as the X labels are. They stand 2 units above
    // their tick: the one for 3.33 is at 33.33 plus 2.
    QTest::newRow("0..10, 3: fractions kept")
        << 0.0 << 10.0 << 3 << "C"
        << QStringList{"2: 0", "35.3333333333333: 3.33333333333333",
                       "68.6666666666667: 6.66666666666667", "102: 10"};
    // Only the printed value follows the locale; the positions in the expected strings keep the
    // decimal point.
    QTest::newRow("decimal comma")
        << 0.0 << 1.0 << 4 << "de_DE"
        << QStringList{"2: 0", "27: 0,25", "52: 0,5", "77: 0,75", "102: 1"};
    QTest::newRow("negative range")
        << -2.0 << 2.0 << 2 << "C" << QStringList{"2:-2", "52: 0", "102: 2"};
}

void TstDrawPicture::yLabels()
{
    QFETCH(double, ymin);
    QFETCH(double, ymax);
    QFETCH(int, major);
    QFETCH(QString, locale);
    QFETCH(QStringList, labels);
    // Must come before the drawing, because the labels take their decimal sign from the default
    // locale. cleanup puts it back.
    QLocale::setDefault(QLocale(locale));
    Fixture f;
    f.st.axes.dblYmin = ymin;
    f.st.axes.dblYmax = ymax;
    f.st.axes.intYmajor = int16_t(major);
    f.Draw();
    QCOMPARE(PrintsInColumn(f.rec, -10), labels);
}

void TstDrawPicture::minorTicks_data()
{
    QTest::addColumn<int>("xmajor");
    QTest::addColumn<int>("xminor");
    QTest::addColumn<int>("ymajor");
    QTest::addColumn<int>("yminor");
    QTest::addColumn<QList<double>>("xs"); // x of each X minor tick, 0..2 high
    QTest::addColumn<QList<double>>("ys"); // y of each Y minor tick, 0..1 wide

    // A Y division of 25 cut in three gives offsets 8.33 and 16.67, rounded to 8 and 17 and then
    // added to each division start: 33 and 42 in the second. A minor count of 1 leaves nothing to
    // mark between two major ticks.
    QTest::newRow("Y 4 x 3: offsets 8 and 17; X minor 1: none")
        << 4 << 1 << 4 << 3 << QList<double>{} << QList<double>{8, 17, 33, 42, 58, 67, 83, 92};
    QTest::newRow("X 4 x 5, Y 5 x 2")
        << 4 << 5 << 5 << 2
        << QList<double>{5, 10, 15, 20, 30, 35, 40, 45, 55, 60, 65, 70, 80, 85, 90, 95}
        << QList<double>{10, 30, 50, 70, 90};
    QTest::newRow("one major division each")
        << 1 << 3 << 1 << 3 << QList<double>{100.0 / 3, 200.0 / 3} << QList<double>{33, 67};
    // X offsets are not rounded: half of a third of the width is 16.67 and stays so, where a Y
    // tick would go to 17.
    QTest::newRow("X 3 x 2: unrounded")
        << 3 << 2 << 1 << 1
        << QList<double>{100.0 / 6, 100.0 / 3 + 100.0 / 6, 200.0 / 3 + 100.0 / 6}
        << QList<double>{};
}

void TstDrawPicture::minorTicks()
{
    QFETCH(int, xmajor);
    QFETCH(int, xminor);
    QFETCH(int, ymajor);
    QFETCH(int, yminor);
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    Fixture f;
    f.st.axes.intXmajor = int16_t(xmajor);
    f.st.axes.intXminor = int16_t(xminor);
    f.st.axes.intYmajor = int16_t(ymajor);
    f.st.axes.intYminor = int16_t(yminor);
    f.Draw();
    QList<double> gotX, gotY;
    for (const Op& op : f.rec.Of(OpKind::Line)) {
        // Minor ticks start on the edge and run inwards. The exact end of 2, or 1 for Y, keeps out
        // the frame edges and the grid lines, which also start at 0 but run to 100.
        if (op.y1 == 0 && op.y2 == 2 && op.x1 == op.x2)
            gotX << op.x1;
        if (op.x1 == 0 && op.x2 == 1 && op.y1 == op.y2)
            gotY << op.y1;
    }
    QCOMPARE(gotX.size(), xs.size());
    // X positions are fractions built up by division and addition, so they are compared with a
    // tolerance. The Y positions are whole numbers and need none.
    for (int i = 0; i < xs.size(); ++i)
        QVERIFY2(qAbs(gotX[i] - xs[i]) < 1e-9, qPrintable(QString::number(gotX[i])));
    QCOMPARE(gotY, ys);
    // Major Y ticks: one per division end, across the left edge.
    QCOMPARE(int(f.rec
                     .Where([](const Op& op) {
                         return op.kind == OpKind::Line && op.x1 == -2 && op.x2 == 2;
                     })
                     .size()),
             ymajor + 1);
}

void TstDrawPicture::grid_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("xmajor");
    QTest::addColumn<int>("ymajor");
    QTest::addColumn<QStringList>("lines");

    // Lines stand only at inner division ends: 25, 50 and 75 across, 50 up. Those at 0 and 100
    // would cover the black frame with green. The vertical lines come first.
    QTest::newRow("4 x 2") << true << 4 << 2
                           << QStringList{"line 25,0-25,100 #00ff00 solid",
                                          "line 50,0-50,100 #00ff00 solid",
                                          "line 75,0-75,100 #00ff00 solid",
                                          "line 0,50-100,50 #00ff00 solid"};
    QTest::newRow("one division: frame only") << true << 1 << 1 << QStringList{};
    QTest::newRow("unticked") << false << 4 << 2 << QStringList{};
}

void TstDrawPicture::grid()
{
    QFETCH(bool, grid);
    QFETCH(int, xmajor);
    QFETCH(int, ymajor);
    QFETCH(QStringList, lines);
    Fixture f;
    f.Check(&PlotOptions::blnGrid, grid);
    f.st.axes.intXmajor = int16_t(xmajor);
    f.st.axes.intYmajor = int16_t(ymajor);
    f.Draw();
    QStringList got;
    // A colour given with the line itself marks the grid; frame, ticks and keys use the foreground
    // colour and are passed over.
    for (const Op& op : f.rec.Of(OpKind::Line))
        if (op.blnOwnColor)
            got << Describe(op);
    QCOMPARE(got, lines);
    // The green goes with each line; the foreground stays black.
    for (const Op& op : f.rec.Of(OpKind::Line))
        if (op.blnOwnColor)
            QCOMPARE(op.state.rgbFore, PlotColor::Black);
}

void TstDrawPicture::keysAndCurves_data()
{
    QTest::addColumn<bool>("ia");
    QTest::addColumn<bool>("is");
    QTest::addColumn<QStringList>("keys");    // key texts written
    QTest::addColumn<int>("solidCurveLines"); // current Ia segments
    QTest::addColumn<int>("dottedCurveLines");

    // Three points make two segments per current, and each ticked current adds its own set. Solid
    // stands for Ia and dotted for Is.
    QTest::newRow("Ia only") << true << false << QStringList{"Ia"} << 2 << 0;
    QTest::newRow("Is only") << false << true << QStringList{"Is"} << 0 << 2;
    QTest::newRow("both") << true << true << QStringList{"Ia", "Is"} << 2 << 2;
    QTest::newRow("neither: labels only") << false << false << QStringList{} << 0 << 0;
}

void TstDrawPicture::keysAndCurves()
{
    QFETCH(bool, ia);
    QFETCH(bool, is);
    QFETCH(QStringList, keys);
    QFETCH(int, solidCurveLines);
    QFETCH(int, dottedCurveLines);
    Fixture f;
    ThreePointCurve(f.st.tables.dblMatrix);
    f.Check(&PlotOptions::blnIa, ia);
    f.Check(&PlotOptions::blnIs, is);
    f.Draw();

    // The Ia key text has its place at x 15 and the Is text at x 35. A box that is not ticked
    // leaves its place empty, and the other key does not move up.
    QStringList gotKeys = f.rec.PrintedAt(15, 110) + f.rec.PrintedAt(35, 110);
    QCOMPARE(gotKeys, keys);
    // The bool becomes 0 or 1, so one comparison covers both the present and the absent key line.
    QCOMPARE(f.rec.LinesBetween(20, 107, 30, 107).size(), size_t(ia));
    const auto isKey = f.rec.LinesBetween(40, 107, 50, 107);
    QCOMPARE(isKey.size(), size_t(is));
    if (is)
        QCOMPARE(isKey[0].state.lineStyle, LineStyle::Dot);

    const QStringList curve = CurveOps(f.rec);
    // A circle's description ends in its fill, so the style at the end of the pattern matches
    // lines only.
    QCOMPARE(curve.filter(QRegularExpression("^line.*solid$")).size(), solidCurveLines);
    QCOMPARE(curve.filter(QRegularExpression("^line.*dot$")).size(), dottedCurveLines);
    QCOMPARE(curve.filter(QStringLiteral("circle")).size(), 3 * (int(ia) + int(is)));
    // The labels do not depend on the boxes: one per row after the first.
    QCOMPARE(PrintsInColumn(f.rec, 105), QStringList({"98:-2", "98:-2"}));
}

void TstDrawPicture::curveSequence_data()
{
    QTest::addColumn<bool>("ia");
    QTest::addColumn<bool>("is");
    QTest::addColumn<bool>("markers");
    QTest::addColumn<QStringList>("ops");

    // The %1 is left open for the line style and filled in by each row that uses the string.
    const QString m0 = "circle 25,20 r0.5 #000000 %1 fill #ffffff";
    const QString m1 = "circle 50,40 r0.5 #000000 %1 fill #ffffff";
    const QString m2 = "circle 75,30 r0.5 #000000 %1 fill #ffffff";
    const QString s1 = "line 25,20-50,40 #000000 %1";
    const QString s2 = "line 50,40-75,30 #000000 %1";
    QTest::newRow("Ia: marker, then each marker before its segment")
        << true << false << true
        << QStringList{m0.arg("solid"), m1.arg("solid"), s1.arg("solid"), m2.arg("solid"),
                       s2.arg("solid")};
    // Is and Ia differ in order: here the segment comes first and the marker at its end is drawn
    // over it, while for Ia the segment is drawn over that marker.
    QTest::newRow("Is: dotted, each segment before its end marker")
        << false << true << true
        << QStringList{"circle 25,10 r0.5 #000000 dot fill #ffffff", "line 25,10-50,20 #000000 dot",
                       "circle 50,20 r0.5 #000000 dot fill #ffffff", "line 50,20-75,15 #000000 dot",
                       "circle 75,15 r0.5 #000000 dot fill #ffffff"};
    QTest::newRow("Is at half the Ia values, no markers")
        << false << true << false
        << QStringList{"line 25,10-50,20 #000000 dot", "line 50,20-75,15 #000000 dot"};
    QTest::newRow("no markers") << true << false << false
                                << QStringList{s1.arg("solid"), s2.arg("solid")};
}

void TstDrawPicture::curveSequence()
{
    QFETCH(bool, ia);
    QFETCH(bool, is);
    QFETCH(bool, markers);
    QFETCH(QStringList, ops);
    Fixture f;
    ThreePointCurve(f.st.tables.dblMatrix);
    f.Check(&PlotOptions::blnIa, ia);
    f.Check(&PlotOptions::blnIs, is);
    f.Check(&PlotOptions::blnMarker, markers);
    f.Draw();
    QCOMPARE(CurveOps(f.rec), ops);
}

void TstDrawPicture::pendingRowEndsEverything()
{
    // Curve 1 measured in rows 0..2, curve 2 only in row 3; row 4 is pending, and the
    // measured-looking rows behind it must not be drawn.
    Fixture f;
    MeasMatrix& m = f.st.tables.dblMatrix;
    ThreePointCurve(m);
    SetRow(m, 3, 2, 20, 1, 0, -4);
    SetRow(m, 4, -2, 40, 0, 0, -4);
    SetRow(m, 5, 2, 60, 5, 0, -4);
    SetRow(m, 6, 3, 80, 6, 0, -6);
    SetRow(m, 7, 3, 100, 7, 0, -6);
    f.Draw();
    // Curve 2 has one row before the pending one, so it gets a red marker at (10, 10) but no
    // segment. The change of curve number also prevents a line from (75, 30) to that marker.
    QCOMPARE(CurveOps(f.rec),
             QStringList(
                 {"circle 25,20 r0.5 #000000 solid fill #ffffff",
                  "circle 50,40 r0.5 #000000 solid fill #ffffff", "line 25,20-50,40 #000000 solid",
                  "circle 75,30 r0.5 #000000 solid fill #ffffff", "line 50,40-75,30 #000000 solid",
                  "circle 10,10 r0.5 #ff0000 solid fill #ffffff"}));
    // Both labels belong to curve 1, for its second and third rows at the same place. Curve 2 has
    // no second row and so no label.
    QCOMPARE(PrintsInColumn(f.rec, 105), QStringList({"98:-2", "98:-2"}));

    // Rounded curve numbers: 0.4 reads as 0 and ends the table at once.
    m(0, ColCurve) = 0.4;
    f.Draw();
    QVERIFY(CurveOps(f.rec).isEmpty());
    QVERIFY(CurveLabels(f.rec).empty());
}

void TstDrawPicture::loneMarker_data()
{
    QTest::addColumn<bool>("markers");
    QTest::addColumn<QStringList>("ops");
    QTest::newRow("markers on") << true
                                << QStringList{"circle 50,50 r0.5 #000000 solid fill #ffffff"};
    QTest::newRow("markers off") << false << QStringList{};
}

void TstDrawPicture::loneMarker()
{
    QFETCH(bool, markers);
    QFETCH(QStringList, ops);
    Fixture f;
    f.Check(&PlotOptions::blnMarker, markers);
    // Va 100 and Ia 5 are the middle of both axes, hence the marker at (50, 50). The pending row
    // that follows must not supply an end point for a segment.
    SetRow(f.st.tables.dblMatrix, 0, 1, 100, 5, 0, -1);
    SetRow(f.st.tables.dblMatrix, 1, -1, 150, 0, 0, -1);
    f.Draw();
    QCOMPARE(CurveOps(f.rec), ops);
    QVERIFY(CurveLabels(f.rec).empty());
}

void TstDrawPicture::curveLabels()
{
    // Eleven curves of two rows: one label each, colour by ordinal, orange for the eleventh.
    Fixture f;
    for (int k = 1; k <= 11; ++k) {
        const double dblVg = -0.55 * k; // Decimals cuts toward minus infinity
        // Curve k takes rows 2k-2 and 2k-1, so curve 1 fills rows 0 and 1. Two rows are needed
        // because a label is written only from the second row of a curve on.
        SetRow(f.st.tables.dblMatrix, 2 * k - 2, k, 10, 1, 0, dblVg);
        SetRow(f.st.tables.dblMatrix, 2 * k - 1, k, 20, 2, 0, dblVg);
    }
    f.Draw();
    // Colours go by curve number: after seven different ones, curves 8 to 10 repeat red, green and
    // blue, and 11 is orange.
    const QList<QRgb> colors{0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF,
                             0xFFFF00, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF8000};
    // One decimal is kept by cutting downwards: -1.65 gives -1.7, and -0.55 gives -0.6. A whole
    // result loses its decimal, so -5 is not written "-5.0".
    const QStringList texts{"-0.6", "-1.1", "-1.7", "-2.2", "-2.8", "-3.3",
                            "-3.9", "-4.4", "-5",   "-5.5", "-6.1"};
    const auto labels = CurveLabels(f.rec);
    QCOMPARE(int(labels.size()), 11);
    for (int k = 1; k <= 11; ++k) {
        const Op& op = labels[k - 1];
        // Labels go down by 7 units per curve from 105: curve 1 at 98, curve 11 at 28.
        QCOMPARE(op.state.dblCurrentY, 105.0 - 7 * k);
        QCOMPARE(op.state.rgbFore & 0xFFFFFF, colors[k - 1]);
        QCOMPARE(op.strText, texts[k - 1]);
        // The colour function is checked against the same list, so the labels and other users of
        // it cannot drift apart.
        QCOMPARE(lngCurveColor(k) & 0xFFFFFF, colors[k - 1]);
    }
    QCOMPARE(labels.back().state.dblCurrentY, 28.0);
    // Each curve's segment in its own colour.
    const QStringList curves = CurveOps(f.rec).filter(QStringLiteral("line"));
    QCOMPARE(curves.size(), 11);
    QVERIFY(curves.last().contains(QStringLiteral("#ff8000")));
}

void TstDrawPicture::storedCurves()
{
    // The stored table was measured at other voltages than the current one: its points take
    // their X from its own Va column.
    Fixture f;
    f.Check(&PlotOptions::blnIs, true);
    SetRow(f.st.tables.dblMatrix, 0, 1, 50, 2, 1, -2);
    SetRow(f.st.tables.dblMatrix, 1, 1, 100, 4, 2, -2);
    // The first stored point has Va 100 and must land at x 50. Taken from row 0 of the current
    // table, Va would be 50 and the point would land at 25.
    SetRow(f.st.tables.dblMatrixStored, 0, 1, 100, 6, 3, -1);
    SetRow(f.st.tables.dblMatrixStored, 1, 1, 150, 8, 4, -1);
    SetRow(f.st.tables.dblMatrixStored, 2, 2, 200, 9, 5, -3);
    f.st.tables.blnRecall = true;
    f.Draw();
    const QStringList current{"circle 25,20 r0.5 #000000 solid fill #ffffff",
                              "circle 50,40 r0.5 #000000 solid fill #ffffff",
                              "line 25,20-50,40 #000000 solid",
                              "circle 25,10 r0.5 #000000 dot fill #ffffff",
                              "line 25,10-50,20 #000000 dot",
                              "circle 50,20 r0.5 #000000 dot fill #ffffff"};
    // The stored set follows the whole current set, Ia before Is. Its markers are filled black
    // instead of white, even where the outline is red for curve 2. For stored Is the marker comes
    // before its segment, unlike the current Is.
    const QStringList stored{"circle 50,60 r0.5 #000000 solid fill #000000",
                             "circle 75,80 r0.5 #000000 solid fill #000000",
                             "line 50,60-75,80 #000000 solid",
                             "circle 100,90 r0.5 #ff0000 solid fill #000000",
                             "circle 50,30 r0.5 #000000 dot fill #000000",
                             "circle 75,40 r0.5 #000000 dot fill #000000",
                             "line 50,30-75,40 #000000 dot",
                             "circle 100,50 r0.5 #ff0000 dot fill #000000"};
    QCOMPARE(CurveOps(f.rec), current + stored);
    // Stored curves get no labels.
    QCOMPARE(PrintsInColumn(f.rec, 105), QStringList{"98:-2"});

    // The stored table is still filled, so this shows that the flag alone decides whether it is
    // drawn.
    f.st.tables.blnRecall = false;
    f.Draw();
    QCOMPARE(CurveOps(f.rec), current);
}

void TstDrawPicture::recallWithEmptyStoredTable()
{
    Fixture f;
    ThreePointCurve(f.st.tables.dblMatrix);
    f.Draw();
    const QStringList before = CurveOps(f.rec);
    const size_t intOps = f.rec.Ops().size();
    f.st.tables.blnRecall = true;
    f.Draw();
    QCOMPARE(CurveOps(f.rec), before);
    QCOMPARE(f.rec.Ops().size(), intOps + 2); // the line style set around the absent curves
}

void TstDrawPicture::equalXEnds()
{
    Fixture f;
    f.st.axes.dblXmin = f.st.axes.dblXmax = 100;
    // With both ends at 100 there is no scale to divide by. Values up to the common end go to the
    // left edge and larger ones to the right, so Va 50, 100 and 150 give x 0, 0 and 100.
    SetRow(f.st.tables.dblMatrix, 0, 1, 50, 5, 0, -1);
    SetRow(f.st.tables.dblMatrix, 1, 1, 100, 5, 0, -1);
    SetRow(f.st.tables.dblMatrix, 2, 1, 150, 5, 0, -1);
    f.Draw();
    QCOMPARE(CurveOps(f.rec).filter(QStringLiteral("circle")),
             QStringList({"circle 0,50 r0.5 #000000 solid fill #ffffff",
                          "circle 0,50 r0.5 #000000 solid fill #ffffff",
                          "circle 100,50 r0.5 #000000 solid fill #ffffff"}));
    // Each of the five X labels of the fixture's four divisions reads " 100". The Y labels end at
    // " 10" and do not match.
    QCOMPARE(f.rec.Printed().filter(QStringLiteral(" 100")).size(), 5);
}

void TstDrawPicture::tablesUnchanged()
{
    Fixture f;
    f.Check(&PlotOptions::blnIs, true);
    ThreePointCurve(f.st.tables.dblMatrix);
    SetRow(f.st.tables.dblMatrix, 3, -2, 20, 0, 0, -4);
    ThreePointCurve(f.st.tables.dblMatrixStored);
    SetRow(f.st.tables.dblMatrixStored, 3, 2, 300, 50, -1, 7); // beyond both axes
    f.st.tables.blnRecall = true;
    // A full copy by value, taken before the first draw, so that a change made by any of the three
    // draws shows in the comparison.
    const AppState before = f.st;
    for (int i = 0; i < 3; ++i)
        f.Draw();
    QVERIFY(f.st.tables.dblMatrix == before.tables.dblMatrix);
    QVERIFY(f.st.tables.dblMatrixStored == before.tables.dblMatrixStored);
    // The point beyond both axes is pinned to the top right corner.
    QVERIFY(CurveOps(f.rec).contains("circle 100,100 r0.5 #ff0000 solid fill #000000"));
}

void TstDrawPicture::finalState_data()
{
    QTest::addColumn<bool>("is");
    QTest::addColumn<bool>("recall");
    QTest::addColumn<double>("initialSize");
    QTest::newRow("Ia only") << false << false << DefaultFontSize;
    QTest::newRow("Is and stored curves") << true << true << DefaultFontSize;
    // A size other than the default shows that the drawing gives back the size it found instead of
    // setting the standard one.
    QTest::newRow("surface font of another size") << true << false << 9.75;
}

void TstDrawPicture::finalState()
{
    QFETCH(bool, is);
    QFETCH(bool, recall);
    QFETCH(double, initialSize);
    Fixture f;
    f.Check(&PlotOptions::blnIs, is);
    f.st.tables.blnRecall = recall;
    ThreePointCurve(f.st.tables.dblMatrix);
    ThreePointCurve(f.st.tables.dblMatrixStored);
    // Leftover settings that differ from what the picture needs. Draw clears the recording after
    // this, so the expected final size of 9.75 depends on the recorder keeping its state when
    // cleared.
    f.rec.SetFontSize(initialSize);
    f.rec.SetForeColor(PlotColor::Red);
    f.rec.SetLineStyle(LineStyle::Dot);
    // The second pass starts from the state the first one left, so it also catches a setting that
    // builds up or is lost between repaints.
    for (int i = 0; i < 2; ++i) {
        f.Draw();
        // The frame is black and solid whatever state the surface was left in.
        QCOMPARE(Describe(f.rec.Of(OpKind::Line).front()),
                 QStringLiteral("line 0,0-100,0 #000000 solid"));
        const auto& s = f.rec.State();
        QCOMPARE(s.rgbFore, PlotColor::Black);
        QCOMPARE(s.lineStyle, LineStyle::Solid);
        QCOMPARE(s.strFontName, DefaultFontName);
        QCOMPARE(s.dblFontSize, initialSize);
        QCOMPARE(s.fillStyle, FillStyle::Solid); // a curve has been drawn
    }
}

void TstDrawPicture::printNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "C"
                          << " 0";
    // Negative zero must not show a sign; it gets the leading space like any other number that is
    // not negative.
    QTest::newRow("minus zero") << -0.0 << "C"
                                << " 0";
    QTest::newRow("fraction") << 2.5 << "C"
                              << " 2.5";
    QTest::newRow("negative") << -60.0 << "C"
                              << "-60";
    QTest::newRow("15 digits") << 1.0 / 3 << "C"
                               << " 0.333333333333333";
    QTest::newRow("negative 15 digits") << -2.0 / 3 << "C"
                                        << "-0.666666666666667";
    // Very large and very small values are written out in full digits and never with an exponent.
    QTest::newRow("large, no exponent") << 1e20 << "C"
                                        << " 100000000000000000000";
    QTest::newRow("small, no exponent") << 1.5e-7 << "C"
                                        << " 0.00000015";
    QTest::newRow("decimal comma") << 0.5 << "de_DE"
                                   << " 0,5";
    QTest::newRow("no group separator") << 12345.5 << "de_DE"
                                        << " 12345,5";
}

void TstDrawPicture::printNumber()
{
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // The locale is passed in here, so the default locale plays no part in this test.
    QCOMPARE(PrintNumberText(value, QLocale(locale)), text);
}

void TstDrawPicture::store()
{
    AppState st;
    for (int r = 0; r < MeasMatrix::Rows; ++r)
        for (int c = 0; c < MeasMatrix::Cols; ++c)
            st.tables.dblMatrix(r, c) = (r % 3 == 0 ? -1 : 1) * (r * 10 + c + 0.25);
    // Puts an old value in the target, where the copy has to leave 55.25. It fails if Store only
    // adds to the stored table or skips cells already filled.
    st.tables.dblMatrixStored(5, 5) = 99;
    cmdStore_Click(st.tables);
    QVERIFY(st.tables.dblMatrixStored == st.tables.dblMatrix);
    QCOMPARE(st.tables.dblMatrixStored(3, ColCurve), -30.25);
    QCOMPARE(st.tables.dblMatrixStored(200, ColVa), 2006.25);
    // Store only copies; showing the stored curves remains a separate choice made with Recall.
    QVERIFY(!st.tables.blnRecall);

    // A second Store replaces the whole copy; the current table is left as it was.
    const MeasMatrix first = st.tables.dblMatrix;
    st.tables.dblMatrix = MeasMatrix{};
    // A pending curve number is copied with its sign, and the rest of the earlier data must be
    // gone from the copy.
    st.tables.dblMatrix(0, ColCurve) = -1;
    cmdStore_Click(st.tables);
    QVERIFY(st.tables.dblMatrixStored == st.tables.dblMatrix);
    QVERIFY(!(st.tables.dblMatrixStored == first));
    QCOMPARE(st.tables.dblMatrix(0, ColCurve), -1.0);
}

void TstDrawPicture::recallToggles()
{
    AppState st;
    FakeView view;
    // Sets the starting caption directly on the control, which leaves no entry in the log compared
    // below.
    view.C(Ctl::cmdRecall).strText = QStringLiteral("Recall");
    cmdRecall_Click(st.tables, view);
    QVERIFY(st.tables.blnRecall);
    QCOMPARE(view.Text(Ctl::cmdRecall), QStringLiteral("Dismiss"));
    cmdRecall_Click(st.tables, view);
    QVERIFY(!st.tables.blnRecall);
    // The caption changes before the redraw on both clicks, and each click redraws exactly once.
    QCOMPARE(view.log,
             QStringList({"text:cmdRecall=Dismiss", "draw", "text:cmdRecall=Recall", "draw"}));
    // Store repaints nothing.
    cmdStore_Click(st.tables);
    QCOMPARE(view.intDrawCount, 2);
}

// Starts the tests without creating an application object, so nothing here may open a window or
// need an event loop. The moc file is included below because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_APPLESS_MAIN(TstDrawPicture)
#include "tst_drawpicture.moc"
