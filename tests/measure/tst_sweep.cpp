/*
 * Composes sweeps from a set-up and compares the rows of the measurement table with expected
 * voltages. Fixture selects a type, which supplies defaults and the column of the X axis; a test
 * then overrides single set-up values and calls ComposeMatrix, so the override must follow
 * Fixture. RowCount finds how many rows were filled by looking at the curve column, where composed
 * rows carry negative curve numbers and the first 0 ends the sweep. The view serves the type
 * selection and shows that composing raises no warning.
 */
#include "FakeView.h"
#include "MeasTypes.h"
#include "SweepMatrix.h"

#include <QTest>
#include <cmath>

// Composing the sweep into the measurement table: values, spacing, column placement by type,
// the cap at 200 rows and what composing leaves alone.
class TstSweep : public QObject
{
    Q_OBJECT
private slots:
    void sweep_data();
    void sweep();
    void columnsByType_data();
    void columnsByType();
    void curvesFollowTheList();
    void capAt200Rows();
    void anodeEqualsScreen();
    void onlyCurveColumnCleared();
};

namespace
{

void Fixture(AppState& st, FakeView& view, int intType)
{
    view.C(Ctl::cboMeasType).intIndex = intType;
    cboMeasType_Click(st, view);
}

int RowCount(const MeasMatrix& m)
{
    // Counts the unbroken run of rows from the top. The bound is tested first, so a completely
    // filled table ends at Rows without reading past it.
    int r = 0;
    while (r < MeasMatrix::Rows && m.Curve(r) != 0)
        ++r;
    return r;
}

double Milli(double v)
{
    // Expected values are written with three decimals, so the computed ones are rounded alike
    // before the lists are compared: 22.6679 becomes 22.668.
    return std::round(v * 1000) / 1000;
}

} // namespace

void TstSweep::sweep_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<bool>("log");
    QTest::addColumn<int>("column"); // the swept column
    QTest::addColumn<QList<double>>("swept");

    QTest::newRow("type 2 linear")
        << 2 << 20.0 << 200.0 << 10 << false << int(ColVa)
        << QList<double>{20, 38, 56, 74, 92, 110, 128, 146, 164, 182, 200};
    // The log points follow start - 1 + (span + 1)^(k / n). With span 180 and n = 4, k = 1 gives
    // 181^0.25 = 3.668 and so 22.668; k = 4 gives exactly 200. Adding 1 to the span keeps the
    // first point at the start.
    QTest::newRow("type 2 log") << 2 << 20.0 << 200.0 << 4 << true << int(ColVa)
                                << QList<double>{20, 22.668, 32.454, 68.347, 200};
    QTest::newRow("type 0 linear") << 0 << -10.0 << 0.0 << 10 << false << int(ColVg)
                                   << QList<double>{-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0};
    // The logarithm works on the distance from the start, so a negative start and a stop of 0 are
    // allowed: 11^0.5 - 1 = 2.317, and -10 + 2.317 = -7.683.
    QTest::newRow("type 0 log") << 0 << -10.0 << 0.0 << 2 << true << int(ColVg)
                                << QList<double>{-10, -7.683, 0};
    QTest::newRow("type 4 one interval")
        << 4 << 0.0 << 6.3 << 1 << false << int(ColVf) << QList<double>{0, 6.3};
    QTest::newRow("type 3 thirds")
        << 3 << 20.0 << 30.0 << 3 << false << int(ColVs) << QList<double>{20, 23.333, 26.667, 30};
}

void TstSweep::sweep()
{
    QFETCH(int, type);
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(int, intervals);
    QFETCH(bool, log);
    QFETCH(int, column);
    QFETCH(QList<double>, swept);

    AppState st;
    FakeView view;
    Fixture(st, view, type);
    // Only the sweep is replaced. The stepping list keeps the single default of the type, so the
    // table holds one curve of intervals + 1 rows.
    st.setup.dblVar1Start = start;
    st.setup.dblVar1Stop = stop;
    st.setup.intNintervals = int16_t(intervals);
    st.meas.blnLog = log;
    ComposeMatrix(st.setup, st.meas, st.tables);

    QCOMPARE(RowCount(st.tables.dblMatrix), swept.size());
    QList<double> actual;
    for (int r = 0; r < swept.size(); ++r) {
        // The first curve is numbered -1; the minus sign sets composed rows apart from measured
        // ones.
        QCOMPARE(st.tables.dblMatrix(r, ColCurve), -1.0);
        actual << Milli(st.tables.dblMatrix(r, column));
    }
    QCOMPARE(actual, swept);
    QVERIFY(view.warnings.isEmpty());
}

void TstSweep::columnsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("const1");
    QTest::addColumn<double>("const2");
    // Vf, Vg, Vs, Va of the first row, with the sweep starting at V and stepping value S.
    QTest::addColumn<QList<double>>("row0");
    // V 30 (or 1 for type 4), S as given, Const1 and Const2 distinct.
    QTest::newRow("0") << 0 << 150.0 << 5.0 << QList<double>{5, -30, 150, 100};
    // Types 1 and 3 take Vf from Const1 and leave Const2 out, so the 7 must appear nowhere. Vs and
    // Va share one value: the stepping value here, the swept one in type 3.
    QTest::newRow("1") << 1 << 4.0 << 7.0 << QList<double>{4, -30, 100, 100};
    QTest::newRow("2") << 2 << 150.0 << 5.0 << QList<double>{5, -2, 150, 30};
    QTest::newRow("3") << 3 << 4.0 << 7.0 << QList<double>{4, -2, 30, 30};
    // Const1 goes to Va and Const2 to Vs here, while types 0 and 2 send Const1 to Vs.
    QTest::newRow("4") << 4 << 300.0 << 150.0 << QList<double>{1, -2, 150, 300};
}

void TstSweep::columnsByType()
{
    QFETCH(int, type);
    QFETCH(double, const1);
    QFETCH(double, const2);
    QFETCH(QList<double>, row0);

    AppState st;
    FakeView view;
    Fixture(st, view, type);
    const bool blnGridSwept = type <= 1;
    // Each source gets its own number, so a value in the wrong column shows at once. The span of 5
    // with the default 10 intervals gives the 11 rows expected below.
    st.setup.dblVar1Start = blnGridSwept ? -30 : (type == 4 ? 1 : 30);
    st.setup.dblVar1Stop = st.setup.dblVar1Start + 5;
    st.setup.dblVar2[0] = blnGridSwept ? 100 : -2;
    st.setup.dblConst1 = const1;
    st.setup.dblConst2 = const2;
    ComposeMatrix(st.setup, st.meas, st.tables);

    const MeasMatrix& m = st.tables.dblMatrix;
    QCOMPARE(RowCount(m), 11);
    QCOMPARE((QList<double>{m(0, ColVf), m(0, ColVg), m(0, ColVs), m(0, ColVa)}), row0);
    // Only the swept columns change from row to row (type 3 sweeps Va and Vs together).
    for (int r = 1; r < 11; ++r)
        for (int c : {ColVf, ColVg, ColVs, ColVa})
            if (c != st.axes.intXcol && !(type == 3 && c == ColVs))
                QCOMPARE(m(r, c), m(0, c));
}

void TstSweep::curvesFollowTheList()
{
    AppState st;
    FakeView view;
    Fixture(st, view, 2);
    st.setup.dblVar2 = {-1, -2, -3};
    // The count decides how many curves are composed, so it has to be set together with the list.
    st.setup.intVar2Count = 3;
    ComposeMatrix(st.setup, st.meas, st.tables);
    const MeasMatrix& m = st.tables.dblMatrix;
    QCOMPARE(RowCount(m), 33);
    for (int r = 0; r < 33; ++r) {
        // The integer division turns rows 0 .. 10, 11 .. 21 and 22 .. 32 into curves 1, 2 and 3.
        // The stepping values were chosen equal to the negative curve numbers, so the next line
        // can use the same expression.
        QCOMPARE(m(r, ColCurve), -double(r / 11 + 1));
        QCOMPARE(m(r, ColVg), -double(r / 11 + 1));
        QCOMPARE(m(r, ColVa), m(r % 11, ColVa)); // the same sweep for every curve
    }
}

void TstSweep::capAt200Rows()
{
    AppState st;
    FakeView view;
    Fixture(st, view, 2);
    st.setup.dblVar2 = {-1, -2, -3, -4};
    st.setup.intVar2Count = 4;
    // 50 intervals are 51 points, and 4 x 51 = 204 rows is just over the cap, so the cut falls
    // inside the last curve.
    st.setup.intNintervals = 50;
    ComposeMatrix(st.setup, st.meas, st.tables);
    const MeasMatrix& m = st.tables.dblMatrix;
    QCOMPARE(RowCount(m), 200);
    QCOMPARE(m(200, ColCurve), 0.0);
    QCOMPARE(m(153, ColCurve), -4.0); // the fourth curve starts at row 153 ...
    QCOMPARE(m(153, ColVa), 20.0);
    QCOMPARE(m(199, ColCurve), -4.0); // ... and keeps its points k = 0 .. 46
    // Row 199 is point 199 - 153 = 46 of the fourth curve: 46 x 3.6 + 20 = 185.6. The last four
    // points up to 200 V are missing.
    QCOMPARE(m(199, ColVa), 46 * (180.0 / 50) + 20);

    // All eleven curves of 51 points: still 200 rows, the rest dropped silently.
    for (int i = 0; i < AppState::MaxVar2; ++i)
        st.setup.dblVar2[size_t(i)] = -1 - i;
    st.setup.intVar2Count = AppState::MaxVar2;
    ComposeMatrix(st.setup, st.meas, st.tables);
    // 11 x 51 = 561 rows are asked for. The cut falls at the same place, so row 199 still belongs
    // to curve 4 and the later curves never appear.
    QCOMPARE(RowCount(m), 200);
    QCOMPARE(m(199, ColCurve), -4.0);
    QVERIFY(view.warnings.isEmpty());
}

void TstSweep::anodeEqualsScreen()
{
    for (int intType : {1, 3}) {
        AppState st;
        FakeView view;
        Fixture(st, view, intType);
        st.setup.dblConst2 = 123; // not used by these types
        // With log spacing a separate calculation of the two columns would show up, which equal
        // end points alone would not reveal.
        st.meas.blnLog = true;
        ComposeMatrix(st.setup, st.meas, st.tables);
        const MeasMatrix& m = st.tables.dblMatrix;
        QCOMPARE(RowCount(m), 11);
        for (int r = 0; r < 11; ++r) {
            QCOMPARE(m(r, ColVa), m(r, ColVs));
            QCOMPARE(m(r, ColVf), 6.3);
        }
    }
}

void TstSweep::onlyCurveColumnCleared()
{
    AppState st;
    FakeView view;
    Fixture(st, view, 2);
    MeasMatrix& m = st.tables.dblMatrix;
    // Fills the whole table, beyond the sweep too. Without clearing, the 3 in the curve column
    // would make RowCount run to the end.
    for (int r = 0; r < MeasMatrix::Rows; ++r) {
        m(r, ColCurve) = 3; // a measured row of an earlier run
        // A different value in each row reveals rows that were moved as well as rows that were
        // overwritten.
        m(r, ColIa) = 1.5 + r;
        m(r, ColIs) = 0.25;
        m(r, ColVg) = 99;
    }
    ComposeMatrix(st.setup, st.meas, st.tables);
    // A real copy, since m refers to the table itself. Composing twice from the same set-up must
    // change nothing.
    const MeasMatrix first = m;
    ComposeMatrix(st.setup, st.meas, st.tables);
    QVERIFY(m == first);

    QCOMPARE(RowCount(m), 11);
    for (int r = 0; r < MeasMatrix::Rows; ++r) {
        QCOMPARE(m(r, ColIa), 1.5 + r);
        QCOMPARE(m(r, ColIs), 0.25);
        // Behind the sweep only the curve number is reset; the old voltages stay, so a reader of
        // the table has to stop at the first 0.
        if (r >= 11) {
            QCOMPARE(m(r, ColCurve), 0.0);
            QCOMPARE(m(r, ColVg), 99.0);
        }
    }
}

QTEST_GUILESS_MAIN(TstSweep)
#include "tst_sweep.moc"
