/*
 * Checks the conversion of a measured value to a whole coordinate from 0 to 100 along an axis.
 * Each data row goes first through PlotScale alone and then through the six table functions, which
 * must agree with it. Two further tests use tables whose cells tell where a coordinate came from,
 * and indexes that lie outside the table. Every test builds its own AppState, so they share
 * nothing and can run in any order.
 */
#include "PlotMapping.h"

#include <QTest>
#include <limits>

// Table values to plot units: the rounding of the quotient, the edges with their equality, and
// which table and column each of the six functions reads.
class TstPlotMapping : public QObject
{
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void tableAndColumnRead();
    void outsideTheTable();
};

void TstPlotMapping::mapping_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("half of the range") << 0.0 << 200.0 << 100.0 << 50;
    // 1 / 200 * 100 is exactly 0.5. Halves go to the even neighbour, so this gives 0 while 1.5
    // gives 2; rounding halves up would fail here and at 2.5 and 12.5.
    QTest::newRow("0.5 to even 0") << 0.0 << 200.0 << 1.0 << 0;
    QTest::newRow("1.5 to even 2") << 0.0 << 200.0 << 3.0 << 2;
    QTest::newRow("2.5 to even 2") << 0.0 << 200.0 << 5.0 << 2;
    QTest::newRow("12.5 to even 12") << 0.0 << 200.0 << 25.0 << 12;
    QTest::newRow("13.5 to even 14") << 0.0 << 200.0 << 27.0 << 14;
    QTest::newRow("99.5 to even 100") << 0.0 << 200.0 << 199.0 << 100;
    QTest::newRow("at the lower end") << 0.0 << 200.0 << 0.0 << 0;
    QTest::newRow("at the upper end") << 0.0 << 200.0 << 200.0 << 100;
    QTest::newRow("just above the lower end") << 0.0 << 200.0 << 1e-9 << 0;
    // No int can hold a quotient of this size, so the edges have to be decided before the
    // conversion to an integer.
    QTest::newRow("far below") << 0.0 << 200.0 << -1e300 << 0;
    QTest::newRow("far above") << 0.0 << 200.0 << 1e300 << 100;
    QTest::newRow("minus infinity")
        << 0.0 << 200.0 << -std::numeric_limits<double>::infinity() << 0;
    QTest::newRow("infinity") << 0.0 << 200.0 << std::numeric_limits<double>::infinity() << 100;
    // (-30 + 60) / 40 * 100 = 75.
    QTest::newRow("negative range") << -60.0 << -20.0 << -30.0 << 75;
    QTest::newRow("offset range") << 50.0 << 150.0 << 62.5 << 12;
    // With equal ends the quotient would be 0 / 0. A value at or below the lower end gives 0 and
    // one above gives 100, without a division.
    QTest::newRow("equal ends, value at them") << 50.0 << 50.0 << 50.0 << 0;
    QTest::newRow("equal ends, value below") << 50.0 << 50.0 << 10.0 << 0;
    QTest::newRow("equal ends, value above") << 50.0 << 50.0 << 50.5 << 100;
    // 50 is below the lower end and above the upper end at once; the expected 0 means that the
    // lower end wins.
    QTest::newRow("inverted ends") << 100.0 << 0.0 << 50.0 << 0;
    // NaN compares false with both ends, so comparisons with the edges alone do not catch it.
    QTest::newRow("not a number") << 0.0 << 200.0 << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TstPlotMapping::mapping()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(int(PlotScale(value, lo, hi)), expected);

    // The same value through each function, on its own axis and column.
    AppState st;
    st.axes.intXcol = ColVa;
    // Both axes get the same range, so one expected number serves for X, Ia and Is.
    st.axes.dblXmin = st.axes.dblYmin = lo;
    st.axes.dblXmax = st.axes.dblYmax = hi;
    const int r = 7;
    st.tables.dblMatrix(r, ColVa) = st.tables.dblMatrix(r, ColIa) = st.tables.dblMatrix(r, ColIs) =
        value;
    st.tables.dblMatrixStored(r, ColVa) = st.tables.dblMatrixStored(r, ColIa) =
        st.tables.dblMatrixStored(r, ColIs) = value;
    QCOMPARE(int(intXscale(st, r)), expected);
    QCOMPARE(int(intIascale(st, r)), expected);
    QCOMPARE(int(intIsscale(st, r)), expected);
    QCOMPARE(int(intXscaleS(st, r)), expected);
    QCOMPARE(int(intIascaleS(st, r)), expected);
    QCOMPARE(int(intIsscaleS(st, r)), expected);
}

void TstPlotMapping::tableAndColumnRead()
{
    // Every cell of row 3 holds a different value in each table, so a function that reads the
    // wrong table, column or axis gives another coordinate.
    AppState st;
    st.axes.intXcol = ColVg;
    st.axes.dblXmin = -100;
    st.axes.dblXmax = 0; // X: v + 100
    st.axes.dblYmin = 0;
    st.axes.dblYmax = 1; // Y: v * 100
    const int r = 3;
    const double Current[MeasMatrix::Cols] = {1, 0.11, 0.22, -5, -30, -7, -9};
    const double Stored[MeasMatrix::Cols] = {1, 0.33, 0.44, -6, -70, -8, -10};
    for (int c = 0; c < MeasMatrix::Cols; ++c) {
        st.tables.dblMatrix(r, c) = Current[c];
        st.tables.dblMatrixStored(r, c) = Stored[c];
    }
    // Column ColVg of the current table holds -30, and -30 + 100 = 70; the stored table's -70
    // gives 30 below.
    QCOMPARE(int(intXscale(st, r)), 70);
    QCOMPARE(int(intIascale(st, r)), 11);
    QCOMPARE(int(intIsscale(st, r)), 22);
    QCOMPARE(int(intXscaleS(st, r)), 30);
    QCOMPARE(int(intIascaleS(st, r)), 33);
    QCOMPARE(int(intIsscaleS(st, r)), 44);
    // Other rows are not read.
    QCOMPARE(int(intIascale(st, r + 1)), 0);

    // Changing intXcol alone must move the X functions to the other column: -9 gives 91 and the
    // stored -10 gives 90.
    st.axes.intXcol = ColVa;
    QCOMPARE(int(intXscale(st, r)), 91);
    QCOMPARE(int(intXscaleS(st, r)), 90);
}

void TstPlotMapping::outsideTheTable()
{
    AppState st;
    st.axes.dblXmin = st.axes.dblYmin = -10; // 0 would map to 50: a read of any cell shows
    st.axes.dblXmax = st.axes.dblYmax = 10;
    // The first row index beyond each end of the table.
    for (int i : {-1, MeasMatrix::Rows}) {
        QCOMPARE(int(intXscale(st, i)), 0);
        QCOMPARE(int(intIascale(st, i)), 0);
        QCOMPARE(int(intIsscaleS(st, i)), 0);
    }
    // Row 0 is valid, so only the column is out of range here.
    for (int16_t intCol : {int16_t(-1), int16_t(MeasMatrix::Cols)}) {
        st.axes.intXcol = intCol;
        QCOMPARE(int(intXscale(st, 0)), 0);
        QCOMPARE(int(intXscaleS(st, 0)), 0);
    }
    // TableValue answers 0.0 outside the table, which these axes would map to 50, so the zeros
    // above are not that value scaled.
    QCOMPARE(TableValue(st.tables.dblMatrix, 0, MeasMatrix::Cols), 0.0);
}

QTEST_APPLESS_MAIN(TstPlotMapping)
#include "tst_plotmapping.moc"
