/*
 * Puts a type index into a fake view's combo box, calls the click handler directly and compares
 * the resulting state and field texts with fixed expectations. Each test body builds its own
 * AppState and FakeView, so the default locale is the one thing that can leak between tests. The
 * table-driven tests start from a fresh state for types 0 to 4. The others select twice, or change
 * the state in between, to see what a selection keeps, resets or leaves alone.
 */
#include "FakeView.h"
#include "MeasTypes.h"

#include <QLocale>
#include <QTest>

// Selecting a type in cboMeasType: captions, Const2 visibility, defaults, limits, axis
// settings and plotted columns, and the fields that show them.
class TstMeasTypes : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and data row, even a failed one. Without it the
    // German default would outlive germanFields and later tests would read "6,3" where they expect
    // "6.3".
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void typeValues_data();
    void typeValues();
    void typeLimits_data();
    void typeLimits();
    void const2CarriedOver_data();
    void const2CarriedOver();
    void selectionDiscardsTypedValues();
    void stepsInOrder();
    void germanFields();
    void noSelectionChangesNothing();
};

namespace
{

// The handler takes no type argument, so the index has to be in the combo box before the call. An
// intType of -1 stands for no selection.
void Select(AppState& st, FakeView& view, int intType)
{
    view.C(Ctl::cboMeasType).intIndex = intType;
    cboMeasType_Click(st, view);
}

} // namespace

void TstMeasTypes::typeValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("captions"); // Var1, Var2, Const1, Const2
    QTest::addColumn<bool>("const2Shown");
    // Start, Stop, Nintv, Const1, Const2, Delay, Var2
    QTest::addColumn<QStringList>("setupFields");
    // Xmax, Xmin, Xmajor, Xminor, Ymax, Ymin, Ymajor, Yminor
    QTest::addColumn<QStringList>("axisFields");
    QTest::addColumn<QString>("xlabel");
    QTest::addColumn<int>("xcol");
    QTest::addColumn<int>("curveCol");

    // The four Y fields are the same for all five types. Appended to a row's four X values, they
    // give the eight entries in the order of the axisFields column.
    const QStringList y{"10", "0", "10", "1"};
    QTest::newRow("0") << 0 << QStringList{"Vgs", "Va", "Vs", "Vf"} << true
                       << QStringList{"-10", "0", "10", "200", "6.3", "0", "200"}
                       << (QStringList{"0", "-10", "10", "1"} + y) << "Control Grid (V)"
                       << int(ColVg) << int(ColVa);
    // Const2 is hidden here, so its empty caption is a filler that is not compared. Its field text
    // still is: the fifth entry, "0", is what a fresh state gives, while after another type the
    // old default stays (see const2CarriedOver).
    QTest::newRow("1") << 1 << QStringList{"Vgs", "Va=Vs", "Vf", ""} << false
                       << QStringList{"-10", "0", "10", "6.3", "0", "0", "200"}
                       << (QStringList{"0", "-10", "10", "1"} + y) << "Control Grid (V)"
                       << int(ColVg) << int(ColVa);
    QTest::newRow("2") << 2 << QStringList{"Va", "Vgs", "Vs", "Vf"} << true
                       << QStringList{"20", "200", "10", "200", "6.3", "0", "-1"}
                       << (QStringList{"200", "0", "4", "5"} + y) << "Anode Voltage (V)"
                       << int(ColVa) << int(ColVg);
    QTest::newRow("3") << 3 << QStringList{"Va = Vs", "Vgs", "Vf", ""} << false
                       << QStringList{"20", "200", "10", "6.3", "0", "0", "-1"}
                       << (QStringList{"200", "0", "4", "5"} + y) << "Anode and Screen Grid (V)"
                       << int(ColVa) << int(ColVg);
    // The one type with a delay other than 0. Stop is 6.3 V, while the X axis runs on to 7.
    QTest::newRow("4") << 4 << QStringList{"Vf", "Vgs", "Va", "Vs"} << true
                       << QStringList{"0", "6.3", "10", "200", "200", "15", "-1"}
                       << (QStringList{"7", "0", "7", "1"} + y) << "Fillament (V)" << int(ColVf)
                       << int(ColVg);
}

void TstMeasTypes::typeValues()
{
    QFETCH(int, type);
    QFETCH(QStringList, captions);
    QFETCH(bool, const2Shown);
    QFETCH(QStringList, setupFields);
    QFETCH(QStringList, axisFields);
    QFETCH(QString, xlabel);
    QFETCH(int, xcol);
    QFETCH(int, curveCol);

    AppState st;
    FakeView view;
    // Box and state both start ticked; if they started cleared, the checks below would pass even
    // with a handler that never touched them.
    view.C(Ctl::chkMeasLog).blnChecked = true;
    st.meas.blnLog = true;
    Select(st, view, type);

    QCOMPARE(st.setup.intMeasType, type);
    QCOMPARE(view.Text(Ctl::lblNameVar1), captions[0]);
    QCOMPARE(view.Text(Ctl::lblNameVar2), captions[1]);
    QCOMPARE(view.Text(Ctl::lblNameConst1), captions[2]);
    if (const2Shown)
        QCOMPARE(view.Text(Ctl::lblNameConst2), captions[3]);
    QCOMPARE(view.IsVisible(Ctl::lblNameConst2), const2Shown);
    QCOMPARE(view.IsVisible(Ctl::txtConst2), const2Shown);
    QVERIFY(!view.C(Ctl::chkMeasLog).blnChecked); // the box and its state cleared together
    QVERIFY(!st.meas.blnLog);

    // Same order as the setupFields column; the two lists are compared entry by entry, so change
    // them together.
    const QList<Ctl> setup{Ctl::txtMeasStart, Ctl::txtMeasStop, Ctl::txtMeasNintv, Ctl::txtConst1,
                           Ctl::txtConst2,    Ctl::txtDelay,    Ctl::txtVar2};
    QStringList shown;
    for (Ctl c : setup)
        shown << view.Text(c);
    QCOMPARE(shown, setupFields);

    const QList<Ctl> axis{Ctl::txtXmax, Ctl::txtXmin, Ctl::txtXmajor, Ctl::txtXminor,
                          Ctl::txtYmax, Ctl::txtYmin, Ctl::txtYmajor, Ctl::txtYminor};
    shown.clear();
    for (Ctl c : axis)
        shown << view.Text(c);
    QCOMPARE(shown, axisFields);

    QCOMPARE(st.axes.strXlabel, xlabel);
    QCOMPARE(int(st.axes.intXcol), xcol);
    QCOMPARE(int(st.axes.intCurveCol), curveCol);
    // The Y limits do not depend on the type, so they are checked here and have no data column.
    QCOMPARE(st.axes.dblYlow, 0.0);
    QCOMPARE(st.axes.dblYhigh, 200.0);
    QCOMPARE(st.setup.intVar2Count, int16_t(1));
    // One redraw for the whole selection, although fifteen fields are written.
    QCOMPARE(view.intDrawCount, 1);
    QVERIFY(view.warnings.isEmpty());
}

void TstMeasTypes::typeLimits_data()
{
    QTest::addColumn<int>("type");
    // Var1Low, Var1High, NintervalsMax, Var2Low, Var2High, Const1Low, Const1High,
    // DelayLow, DelayHigh, Xlow, Xhigh
    QTest::addColumn<QList<double>>("limits");
    QTest::newRow("0") << 0 << QList<double>{-60, 0, 50, 20, 400, 20, 400, 0, 60, -60, 0};
    // Const1 is Vf in this type and Vs in type 0, hence 0 to 19 here against 20 to 400 there.
    QTest::newRow("1") << 1 << QList<double>{-60, 0, 50, 20, 400, 0, 19, 0, 60, -60, 0};
    QTest::newRow("2") << 2 << QList<double>{20, 400, 50, -60, 0, 20, 400, 0, 60, 0, 400};
    QTest::newRow("3") << 3 << QList<double>{20, 400, 50, -60, 0, 0, 19, 0, 60, 0, 400};
    // The filament set-point ends at 19 but its axis may go to 20: the two limits are separate
    // values.
    QTest::newRow("4") << 4 << QList<double>{0, 19, 50, -60, 0, 20, 400, 0, 60, 0, 20};
}

void TstMeasTypes::typeLimits()
{
    QFETCH(int, type);
    QFETCH(QList<double>, limits);
    AppState st;
    FakeView view;
    Select(st, view, type);
    const QList<double> actual{
        st.setup.dblVar1Low,    st.setup.dblVar1High, double(st.setup.intNintervalsMax),
        st.setup.dblVar2Low,    st.setup.dblVar2High, st.setup.dblConst1Low,
        st.setup.dblConst1High, st.setup.dblDelayLow, st.setup.dblDelayHigh,
        st.axes.dblXlow,        st.axes.dblXhigh};
    QCOMPARE(actual, limits);
}

void TstMeasTypes::const2CarriedOver_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("const2");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("field");
    // Types 1 and 3 have no Const2 of their own, so value and limits stay as the previous type set
    // them. Type 4 leaves Vs at 200 within 20 to 400; types 0 and 2 leave Vf at 6.3 within 0 to
    // 19.
    QTest::newRow("4 then 1") << 4 << 1 << 200.0 << 20.0 << 400.0 << "200";
    QTest::newRow("4 then 3") << 4 << 3 << 200.0 << 20.0 << 400.0 << "200";
    QTest::newRow("0 then 1") << 0 << 1 << 6.3 << 0.0 << 19.0 << "6.3";
    QTest::newRow("2 then 3") << 2 << 3 << 6.3 << 0.0 << 19.0 << "6.3";
}

void TstMeasTypes::const2CarriedOver()
{
    QFETCH(int, before);
    QFETCH(int, type);
    QFETCH(double, const2);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, field);
    AppState st;
    FakeView view;
    Select(st, view, before);
    // 12 differs from both expected results, 200 and 6.3, so a surviving typed value would show.
    st.setup.dblConst2 = 12; // a typed value is thrown away; the default is carried over
    Select(st, view, type);
    QCOMPARE(st.setup.dblConst2, const2);
    QCOMPARE(st.setup.dblConst2Low, low);
    QCOMPARE(st.setup.dblConst2High, high);
    QCOMPARE(view.Text(Ctl::txtConst2), field); // written while hidden
    QVERIFY(!view.IsVisible(Ctl::txtConst2));
}

void TstMeasTypes::selectionDiscardsTypedValues()
{
    AppState st;
    FakeView view;
    Select(st, view, 2);
    st.setup.dblVar2 = {-5, -10, -15};
    st.setup.intVar2Count = 3;
    st.setup.dblVar1Start = 100;
    st.setup.intNintervals = 40;
    st.setup.dblDelay = 30;
    // Choosing the type that is already selected must reset the values as well.
    Select(st, view, 2);
    QCOMPARE(st.setup.intVar2Count, int16_t(1));
    QCOMPARE(st.setup.dblVar2[0], -1.0);
    // A lone "-1" shows that the old second and third values are gone from the field too.
    QCOMPARE(view.Text(Ctl::txtVar2), QString("-1"));
    QCOMPARE(st.setup.dblVar1Start, 20.0);
    QCOMPARE(st.setup.intNintervals, int16_t(10));
    QCOMPARE(st.setup.dblDelay, 0.0);
}

void TstMeasTypes::stepsInOrder()
{
    AppState st;
    FakeView view;
    Select(st, view, 0);
    // Drops the entries of the first selection, so the order below is that of the second alone.
    view.log.clear();
    Select(st, view, 4);
    QStringList fields;
    // Keeps text field writes and redraws, leaving out captions, and cuts the value off:
    // "text:txtDelay=15" becomes "text:txtDelay".
    for (const QString& s : view.log)
        if (s.startsWith("text:txt") || s == "draw")
            fields << s.section('=', 0, 0);
    // The redraw comes last, when all fields hold their new values.
    const QStringList expected{
        "text:txtMeasStart", "text:txtMeasStop", "text:txtMeasNintv", "text:txtConst1",
        "text:txtConst2",    "text:txtDelay",    "text:txtVar2",      "text:txtXmax",
        "text:txtXmin",      "text:txtXmajor",   "text:txtXminor",    "text:txtYmax",
        "text:txtYmin",      "text:txtYmajor",   "text:txtYminor",    "draw"};
    QCOMPARE(fields, expected);
    // The captions are set before any field is written.
    const auto First = [&](const QString& strPrefix) {
        for (int i = 0; i < view.log.size(); ++i)
            if (view.log[i].startsWith(strPrefix))
                return i;
        return -1;
    };
    // First gives -1 for a missing entry, which would pass the "less than" check below, so
    // presence is checked first.
    QVERIFY(First("text:lblNameConst2=") >= 0);
    QVERIFY(First("text:lblNameConst2=") < First("text:txt"));
}

void TstMeasTypes::germanFields()
{
    // Must come before the selection, because the numbers become text while the handler runs.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AppState st;
    FakeView view;
    Select(st, view, 4);
    QCOMPARE(view.Text(Ctl::txtMeasStop), QString("6,3"));
    Select(st, view, 0);
    QCOMPARE(view.Text(Ctl::txtConst2), QString("6,3"));
}

void TstMeasTypes::noSelectionChangesNothing()
{
    AppState st;
    FakeView view;
    // Type 2 first, so that an unchanged type can be told from one reset to 0.
    Select(st, view, 2);
    view.log.clear();
    Select(st, view, -1);
    QCOMPARE(st.setup.intMeasType, int16_t(2));
    QVERIFY(view.log.isEmpty());
}

// The view is a fake without widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TstMeasTypes)
#include "tst_meastypes.moc"
