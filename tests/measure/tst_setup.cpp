/*
 * Drives the set-up fields through a fake view and compares the warnings, the stored values and
 * the field texts with expected ones. A test first selects a measurement type through Fixture,
 * which brings in that type's values and empties the view's record; Commit then puts text into a
 * control and runs CommitField on it. The rules and the stepping list are table-driven, while the
 * other tests chain several commits or call CheckMeasFields directly on a state they have spoiled.
 * State and view are created anew for each case, so the default QLocale is what could leak between
 * runs, and cleanup resets it.
 */
#include "FakeView.h"
#include "FieldCommit.h"
#include "MeasTypes.h"
#include "SetupValidation.h"

#include <QLocale>
#include <QTest>

// Lets Ctl travel in a QVariant, which addColumn and QFETCH need for the "field" column.
Q_DECLARE_METATYPE(Ctl)

// Commits of the set-up fields: the eleven rules of the whole set-up and the stepping list.
// Text that cannot be taken over: tst_fieldtable.
class TstSetup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row too, also after a failed one, so a German row of the
    // stepping list cannot change how later rows parse and format numbers.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void rules_data();
    void rules();
    void onlyFirstRuleFires();
    void hiddenConst2NotChecked();
    void steppingList_data();
    void steppingList();
    void newListReplacesOld();
};

namespace
{

// The order here is only the order in which Shown lists the texts; both sides of a comparison use
// it, so it need not match the order in which the fields are written.
const QList<Ctl> SetupFields{Ctl::txtMeasStart, Ctl::txtMeasStop, Ctl::txtMeasNintv, Ctl::txtConst1,
                             Ctl::txtConst2,    Ctl::txtDelay,    Ctl::txtVar2};

// A state with the type selected and the view's record cleared.
void Fixture(AppState& st, FakeView& view, int intType)
{
    view.C(Ctl::cboMeasType).intIndex = intType;
    cboMeasType_Click(st, view);
    // The click itself may write fields, warn or draw. Emptying the record afterwards means that
    // whatever a test finds in it comes from its own commit.
    view.log.clear();
    view.warnings.clear();
    view.intDrawCount = 0;
}

QStringList Shown(const FakeView& view)
{
    // Reads the texts as they stand in the view, typed or rewritten, so two views can be compared
    // without looking at the state behind them.
    QStringList out;
    for (Ctl c : SetupFields)
        out << view.Text(c);
    return out;
}

// Start, Stop, Nintervals, Const1, Const2, Delay of the state.
QList<double> Values(const AppState& st)
{
    // The positions are the index i of the lambdas T0, T2 and T4 in rules_data: 2 is the interval
    // count, 5 the delay. The count is widened to double so that one list holds all six.
    return {st.setup.dblVar1Start, st.setup.dblVar1Stop, double(st.setup.intNintervals),
            st.setup.dblConst1,    st.setup.dblConst2,   st.setup.dblDelay};
}

void Commit(AppState& st, FakeView& view, Ctl ctl, const QString& strText)
{
    // CommitField gets only the control, so the text has to be in the view before the call.
    view.C(ctl).strText = strText;
    CommitField(st, view, ctl);
}

} // namespace

void TstSetup::rules_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Ctl>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning"); // empty: accepted
    QTest::addColumn<QList<double>>("values");

    // Defaults: type 0 -10, 0, 10, 200, 6.3, 0; type 2 20, 200, 10, 200, 6.3, 0;
    // type 4 0, 6.3, 10, 200, 200, 15.
    const auto T0 = [](int i, double v) {
        // Starts from the defaults of the type and replaces one entry, so a row also proves that
        // the other five values stay untouched. T0(3, 400) is -10, 0, 10, 400, 6.3, 0.
        QList<double> l{-10, 0, 10, 200, 6.3, 0};
        l[i] = v;
        return l;
    };
    const auto T2 = [](int i, double v) {
        QList<double> l{20, 200, 10, 200, 6.3, 0};
        l[i] = v;
        return l;
    };
    const auto T4 = [](int i, double v) {
        QList<double> l{0, 6.3, 10, 200, 200, 15};
        l[i] = v;
        return l;
    };

    // Rule 1 does not restore the old value but opens the range to the limits of the type. A start
    // of 0 is not below the stop of 0, so the state becomes -60 .. 0 and not the former -10 .. 0.
    // Two values change, hence the full list in place of T0.
    QTest::newRow("1 start equals stop")
        << 0 << Ctl::txtMeasStart << "0"
        << "Var1 Start has to less than Stop value" << QList<double>{-60, 0, 10, 200, 6.3, 0};
    // The stop of 10 lies under the start of 20, and the stop ends at 400, neither at 10 nor at
    // the former 200. The next row reaches the same state from the other side, with the start
    // falling from 300 to 20.
    QTest::newRow("1 stop below start")
        << 2 << Ctl::txtMeasStop << "10"
        << "Var1 Start has to less than Stop value" << QList<double>{20, 400, 10, 200, 6.3, 0};
    QTest::newRow("1 start above stop")
        << 2 << Ctl::txtMeasStart << "300"
        << "Var1 Start has to less than Stop value" << QList<double>{20, 400, 10, 200, 6.3, 0};
    // Limits are inclusive: 450 is cut to 400 with a warning, 400 itself passes. Both rows end in
    // the same state, so only the expected warning tells them apart.
    QTest::newRow("2 stop above high") << 2 << Ctl::txtMeasStop << "450"
                                       << "Var1 Stop value has to be less than 400" << T2(1, 400);
    QTest::newRow("2 stop at high") << 2 << Ctl::txtMeasStop << "400"
                                    << "" << T2(1, 400);
    QTest::newRow("3 start below low")
        << 0 << Ctl::txtMeasStart << "-70"
        << "Var1 Start value has to be larger than -60" << T0(0, -60);
    QTest::newRow("3 start at low") << 0 << Ctl::txtMeasStart << "-60"
                                    << "" << T0(0, -60);
    // A refused interval count ends at 10, which is also the count before the commit, and not at
    // the nearest limit. The same holds above the maximum, where 51 gives 10 and not 50.
    QTest::newRow("4 zero intervals")
        << 2 << Ctl::txtMeasNintv << "0"
        << "The number of steps in Var1 has to be larger than one" << T2(2, 10);
    QTest::newRow("4 negative intervals")
        << 2 << Ctl::txtMeasNintv << "-3"
        << "The number of steps in Var1 has to be larger than one" << T2(2, 10);
    QTest::newRow("4 one interval") << 2 << Ctl::txtMeasNintv << "1"
                                    << "" << T2(2, 1);
    QTest::newRow("5 at max") << 2 << Ctl::txtMeasNintv << "50"
                              << "" << T2(2, 50);
    QTest::newRow("5 above max") << 2 << Ctl::txtMeasNintv << "51"
                                 << "The number of intervals in Var1 has to be smaller than 50"
                                 << T2(2, 10);
    // Rounding comes before the check. 50.5 is a tie and goes to the even 50, which the maximum
    // still allows; checked as typed it would be refused.
    QTest::newRow("5 rounds to even") << 2 << Ctl::txtMeasNintv << "50.5"
                                      << "" << T2(2, 50);
    QTest::newRow("6 const1 below") << 0 << Ctl::txtConst1 << "19.5"
                                    << "Const1 has to be larger than 20" << T0(3, 20);
    QTest::newRow("6 const1 at low") << 0 << Ctl::txtConst1 << "20"
                                     << "" << T0(3, 20);
    QTest::newRow("7 const1 above") << 0 << Ctl::txtConst1 << "401"
                                    << "Const1 has to be less than 400" << T0(3, 400);
    QTest::newRow("7 const1 at high") << 0 << Ctl::txtConst1 << "400"
                                      << "" << T0(3, 400);
    QTest::newRow("8 delay below") << 2 << Ctl::txtDelay << "-1"
                                   << "Dealy has to be larger than 0" << T2(5, 0);
    // -0.4 is rounded to 0 before rule 8 looks at it, so a slightly negative entry is accepted,
    // while -1 stays negative and is raised to 0 with a warning.
    QTest::newRow("8 delay rounds to zero") << 2 << Ctl::txtDelay << "-0.4"
                                            << "" << T2(5, 0);
    QTest::newRow("9 delay above") << 2 << Ctl::txtDelay << "61"
                                   << "Delay has to be less than 60" << T2(5, 60);
    QTest::newRow("9 delay at high") << 2 << Ctl::txtDelay << "60"
                                     << "" << T2(5, 60);
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding half up would give 3 in
    // this row, so the pair pins down the mode.
    QTest::newRow("delay half down") << 2 << Ctl::txtDelay << "2.5"
                                     << "" << T2(5, 2);
    QTest::newRow("delay half up") << 2 << Ctl::txtDelay << "3.5"
                                   << "" << T2(5, 4);
    QTest::newRow("delay small") << 2 << Ctl::txtDelay << "0.4"
                                 << "" << T2(5, 0);
    QTest::newRow("10 const2 below") << 0 << Ctl::txtConst2 << "-1"
                                     << "Const2 has to be larger than 0" << T0(4, 0);
    QTest::newRow("10 const2 at low") << 0 << Ctl::txtConst2 << "0"
                                      << "" << T0(4, 0);
    // The limits of Const2 depend on the type: 0 .. 19 for type 0, 20 .. 400 for type 4. So 19 is
    // the highest accepted value there and too low here.
    QTest::newRow("10 type 4 below") << 4 << Ctl::txtConst2 << "19"
                                     << "Const2 has to be larger than 20" << T4(4, 20);
    QTest::newRow("11 const2 above") << 0 << Ctl::txtConst2 << "19.5"
                                     << "Const2 has to be less than 19" << T0(4, 19);
    QTest::newRow("11 const2 at high") << 0 << Ctl::txtConst2 << "19"
                                       << "" << T0(4, 19);
    QTest::newRow("11 type 4 above") << 4 << Ctl::txtConst2 << "401"
                                     << "Const2 has to be less than 400" << T4(4, 400);
    // The stop limit follows the type as well: 19 for type 4 against 400 for type 2. 19.01 lies
    // just above it.
    QTest::newRow("type 4 stop above 19") << 4 << Ctl::txtMeasStop << "19.01"
                                          << "Var1 Stop value has to be less than 19" << T4(1, 19);
    // Blanks around a number do not hinder the conversion, and the field keeps them: the state
    // holds 30 while the text stays " 30 ".
    QTest::newRow("blanks around") << 2 << Ctl::txtMeasStart << " 30 "
                                   << "" << T2(0, 30);
}

void TstSetup::rules()
{
    QFETCH(int, type);
    QFETCH(Ctl, field);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QFETCH(QList<double>, values);

    AppState st;
    FakeView view;
    Fixture(st, view, type);
    Commit(st, view, field, text);

    QCOMPARE(view.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(Values(st), values);
    // A field's own text may differ from the stored value after an accepted commit, as with "50.5"
    // and 50. Rewriting it would disturb the user's typing.
    if (warning.isEmpty()) {
        // Accepted as typed: nothing is rewritten.
        QVERIFY(view.Logged("text:").isEmpty());
        QCOMPARE(view.Text(field), text);
    } else {
        // Every field shows the state again.
        AppState stShown = st;
        // Renders the corrected state into a second, empty view, so the expected texts need not be
        // spelled out per row. The copy keeps this rendering from touching the state under test.
        FakeView uiShown;
        UpdateMeasFields(stShown.setup, uiShown);
        QCOMPARE(Shown(view), Shown(uiShown));
    }

    // The second commit when the field is left finds a valid set-up.
    view.warnings.clear();
    // An accepted text is still in the field and gives the same value again. After a warning the
    // field holds the corrected text, so this also proves that the rewritten text reads back to
    // the stored value.
    CommitField(st, view, field);
    QVERIFY(view.warnings.isEmpty());
    QCOMPARE(Values(st), values);
}

// CheckMeasFields stops at the first broken rule, so a set-up with several errors needs several
// calls. The test breaks four rules at once and watches them being put right one by one.
void TstSetup::onlyFirstRuleFires()
{
    AppState st;
    FakeView view;
    Fixture(st, view, 2);
    // Written straight into the state, because a commit would run the check after the first value
    // and no second error could build up. The start of 20 stays below 500, so rule 1 keeps quiet.
    st.setup.dblVar1Stop = 500; // rule 2
    st.setup.dblConst1 = 10;    // rule 6
    st.setup.dblDelay = 99;     // rule 9
    st.setup.dblConst2 = 50;    // rule 11
    CheckMeasFields(st.setup, view);
    QCOMPARE(view.warnings, QStringList{"Var1 Stop value has to be less than 400"});
    // Const1 is still at its bad 10: the first call touched only the stop.
    QCOMPARE(st.setup.dblConst1, 10.0);
    // Three of these four calls correct Const1, the delay and Const2 in that order. The last finds
    // nothing left, so the list must end at four warnings. The warnings are not cleared in
    // between, which is what makes their order visible.
    CheckMeasFields(st.setup, view);
    CheckMeasFields(st.setup, view);
    CheckMeasFields(st.setup, view);
    CheckMeasFields(st.setup, view);
    const QStringList expected{"Var1 Stop value has to be less than 400",
                               "Const1 has to be larger than 20", "Delay has to be less than 60",
                               "Const2 has to be less than 19"};
    QCOMPARE(view.warnings, expected);
    QCOMPARE(Values(st), (QList<double>{20, 400, 10, 20, 19, 60}));
}

void TstSetup::hiddenConst2NotChecked()
{
    // With types 1 and 3 Const2 plays no part in the sweep, so a value there must not block the
    // user with a warning.
    for (int intType : {1, 3}) {
        AppState st;
        FakeView view;
        Fixture(st, view, intType);
        Commit(st, view, Ctl::txtConst2, "500");
        QVERIFY(view.warnings.isEmpty());
        // The other side of the range: 500 was too high for any type that checks Const2, -500 is
        // too low. Setting the state directly tests the rule without the field conversion.
        st.setup.dblConst2 = -500;
        CheckMeasFields(st.setup, view);
        QVERIFY(view.warnings.isEmpty());
    }
}

void TstSetup::steppingList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("shown");

    // The warning names the decimal separator of the current locale, so the German rows need a
    // text of their own.
    const QString strNonNum = "Stepping var contains non-numeric values (decimal separator '.')";
    const QString strNonNumDe = "Stepping var contains non-numeric values (decimal separator ',')";
    const QString strFull = "Stepping var holds at most 11 values";
    QTest::newRow("three values") << 2 << "C"
                                  << "-1 -2 -3" << QStringList{} << "-1 -2 -3";
    // Unlike the set-up limits, the stepping limits are exclusive: 0 and -60 are both refused for
    // type 2. With no value left the list falls back to the default of the type, here -1.
    QTest::newRow("at high") << 2 << "C"
                             << "0" << QStringList{"Stepping var has to be smaller than 0"} << "-1";
    QTest::newRow("at low") << 2 << "C"
                            << "-60" << QStringList{"Stepping var has to be larger than -60"}
                            << "-1";
    QTest::newRow("just inside") << 2 << "C"
                                 << "-59.5 -0.5" << QStringList{} << "-59.5 -0.5";
    // The list is split at single blanks, so two in a row enclose an empty part, which counts as
    // non-numeric. The good values survive and are written back with one blank.
    QTest::newRow("two blanks") << 2 << "C"
                                << "-5  -10" << QStringList{strNonNum} << "-5 -10";
    QTest::newRow("letter") << 2 << "C"
                            << "-5 x -10" << QStringList{strNonNum} << "-5 -10";
    QTest::newRow("leading blank") << 2 << "C"
                                   << " -5" << QStringList{strNonNum} << "-5";
    QTest::newRow("trailing blank") << 2 << "C"
                                    << "-5 " << QStringList{strNonNum} << "-5";
    // A lone blank brings one warning, not one for each side of it. Compare the empty text below,
    // which takes the default without any warning.
    QTest::newRow("only blank") << 2 << "C"
                                << " " << QStringList{strNonNum} << "-1";
    QTest::newRow("empty type 2") << 2 << "C"
                                  << "" << QStringList{} << "-1";
    QTest::newRow("empty type 0") << 0 << "C"
                                  << "" << QStringList{} << "200";
    QTest::newRow("empty type 1") << 1 << "C"
                                  << "" << QStringList{} << "200";
    // Parts that parse to no finite number are refused like letters: nan, inf and the overflowing
    // 1e999 warn once each, and 100 remains.
    QTest::newRow("not finite") << 0 << "C"
                                << "nan 100 1e999 inf"
                                << QStringList{strNonNum, strNonNum, strNonNum} << "100";
    QTest::newRow("each rejected part warns")
        << 0 << "C"
        << "100 500 x 10 150"
        << QStringList{"Stepping var has to be smaller than 400", strNonNum,
                       "Stepping var has to be larger than 20"}
        << "100 150";
    QTest::newRow("eleven values") << 0 << "C"
                                   << "21 22 23 24 25 26 27 28 29 30 31" << QStringList{}
                                   << "21 22 23 24 25 26 27 28 29 30 31";
    QTest::newRow("twelve values") << 0 << "C"
                                   << "21 22 23 24 25 26 27 28 29 30 31 32" << QStringList{strFull}
                                   << "21 22 23 24 25 26 27 28 29 30 31";
    // The full list is reported once, at 32; 33 and 34 are then dropped silently. Parsing still
    // goes on to the end, so the x after them gets its own warning.
    QTest::newRow("fourteen values, one warning")
        << 0 << "C"
        << "21 22 23 24 25 26 27 28 29 30 31 32 33 x 34" << QStringList{strFull, strNonNum}
        << "21 22 23 24 25 26 27 28 29 30 31";
    // Twelve parts, but 1 is refused by the range and takes no place, so the eleven that follow
    // still fit.
    QTest::newRow("rejects do not count") << 0 << "C"
                                          << "1 21 22 23 24 25 26 27 28 29 30 31"
                                          << QStringList{"Stepping var has to be larger than 20"}
                                          << "21 22 23 24 25 26 27 28 29 30 31";
    QTest::newRow("german comma") << 2 << "de_DE"
                                  << "-1,5 -2" << QStringList{} << "-1,5 -2";
    // The point is no decimal separator in German, so -1.5 is refused and not read as -15 or -1.
    QTest::newRow("german point") << 2 << "de_DE"
                                  << "-1.5 -2" << QStringList{strNonNumDe} << "-2";
    QTest::newRow("C comma") << 2 << "C"
                             << "-1,5 -2" << QStringList{strNonNum} << "-2";
}

void TstSetup::steppingList()
{
    QFETCH(int, type);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QStringList, warnings);
    QFETCH(QString, shown);

    // Has to come before Fixture, since both the default shown for the type and the later parsing
    // depend on the default locale.
    QLocale::setDefault(QLocale(locale));
    AppState st;
    FakeView view;
    Fixture(st, view, type);
    Commit(st, view, Ctl::txtVar2, text);

    QCOMPARE(view.warnings, warnings);
    QCOMPARE(view.Text(Ctl::txtVar2), shown);
    // The shown text doubles as the expected state: as many values as parts, each equal to its
    // part read in the same locale. This also covers the rows that fall back to a default.
    const QStringList strValues = shown.split(' ');
    QCOMPARE(int(st.setup.intVar2Count), strValues.size());
    for (int i = 0; i < strValues.size(); ++i)
        QCOMPARE(st.setup.dblVar2[size_t(i)], QLocale().toDouble(strValues[i]));
}

void TstSetup::newListReplacesOld()
{
    AppState st;
    FakeView view;
    Fixture(st, view, 2);
    Commit(st, view, Ctl::txtVar2, "-1 -2 -3");
    Commit(st, view, Ctl::txtVar2, "-4");
    // The count has to shrink from 3 to 1. The places behind it are not compared, as they lie
    // outside the list.
    QCOMPARE(st.setup.intVar2Count, int16_t(1));
    QCOMPARE(st.setup.dblVar2[0], -4.0);
    // With nothing usable typed, the list returns to the default -1 of type 2 and not to the -4
    // committed before.
    Commit(st, view, Ctl::txtVar2, "x");
    QCOMPARE(st.setup.intVar2Count, int16_t(1));
    QCOMPARE(st.setup.dblVar2[0], -1.0);
    QCOMPARE(view.Text(Ctl::txtVar2), QString("-1"));
}

// Runs with a core application only, as the fake view needs no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSetup)
#include "tst_setup.moc"
