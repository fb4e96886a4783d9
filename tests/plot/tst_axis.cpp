/*
 * Checks how the axis settings react to typed text, tick counts and preset buttons, always
 * comparing the state, the texts in the fake view and the warnings. Fixture selects a type, which
 * sets the axes and their limits, and then empties the view's record; Commit types a text and runs
 * CommitField, while presets go through cmdPreset_Click. Expected renders a state into a fresh
 * view, so a test can ask whether the fields show the state without listing texts. The draw count
 * and the last log entry tell whether the plot was redrawn, and that this came after the fields
 * were written.
 */
#include "AxisSettings.h"
#include "FakeView.h"
#include "FieldCommit.h"
#include "MeasTypes.h"

#include <QLocale>
#include <QTest>

// Needed for the "field" column, which passes the control through a QVariant.
Q_DECLARE_METATYPE(Ctl)

// Axis fields: commits with their range and tick checks, presets against the limits of each
// measurement type. Text that cannot be taken over: tst_fieldtable.
class TstAxis : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row and keeps the number format the same for all of them.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void startUp();
    void range_data();
    void range();
    void ticks_data();
    void ticks();
    void minorOnlyWithValidMajor();
    void fieldOrder();
    void presets_data();
    void presets();
    void presetsWithoutValues();
};

namespace
{

// Maximum before minimum, the order of the fields in UpdateGraphFields. Settings lists the minimum
// first, so the two lists must not be compared place by place.
const QList<Ctl> AxisFields{Ctl::txtXmax, Ctl::txtXmin, Ctl::txtXmajor, Ctl::txtXminor,
                            Ctl::txtYmax, Ctl::txtYmin, Ctl::txtYmajor, Ctl::txtYminor};

// Type 2: X 0..200 within 0..400, 4 x 5 ticks; Y 0..10 within 0..200, 10 x 1 ticks.
void Fixture(AppState& st, FakeView& view, int intType = 2)
{
    view.C(Ctl::cboMeasType).intIndex = intType;
    cboMeasType_Click(st, view);
    // Selecting the type may write to the view and redraw. Cleared here, the counts in the tests
    // start from zero.
    view.log.clear();
    view.warnings.clear();
    view.intDrawCount = 0;
}

QList<double> Settings(const AppState& st)
{
    // The tick counts are widened to double so that one list holds all eight settings. The presets
    // rows use this same order.
    return {st.axes.dblXmin, st.axes.dblXmax, double(st.axes.intXmajor), double(st.axes.intXminor),
            st.axes.dblYmin, st.axes.dblYmax, double(st.axes.intYmajor), double(st.axes.intYminor)};
}

QStringList Shown(const FakeView& view)
{
    QStringList out;
    for (Ctl c : AxisFields)
        out << view.Text(c);
    return out;
}

// The eight fields as UpdateGraphFields writes them for the state.
QStringList Expected(const AppState& st)
{
    FakeView uiShown;
    UpdateGraphFields(st.axes, uiShown);
    return Shown(uiShown);
}

void Commit(AppState& st, FakeView& view, Ctl ctl, const QString& strText)
{
    // CommitField reads the text from the view, so it is placed there first.
    view.C(ctl).strText = strText;
    CommitField(st, view, ctl);
}

} // namespace

// Before any type is chosen: X 0..400 and Y 0..200, the ranges at their limits, 4 x 4 ticks
// each, and the fields showing it.
void TstAxis::startUp()
{
    AppState st;
    FakeView view;
    // No type is selected here, so these are the values of StartAxes alone.
    StartAxes(st.axes, view);
    QCOMPARE(Settings(st), (QList<double>{0, 400, 4, 4, 0, 200, 4, 4}));
    QCOMPARE((QList<double>{st.axes.dblXlow, st.axes.dblXhigh, st.axes.dblYlow, st.axes.dblYhigh}),
             (QList<double>{0, 400, 0, 200}));
    // Reads Xmax, Xmin, major, minor and then the same for Y, hence 400 before 0.
    QCOMPARE(Shown(view), (QStringList{"400", "0", "4", "4", "200", "0", "4", "4"}));
    QCOMPARE(st.axes.strXlabel, QStringLiteral("Control Grid (V)"));
    QCOMPARE(st.axes.strYlabel, QStringLiteral("Current (mA)"));
    QVERIFY(view.warnings.isEmpty());
}

void TstAxis::range_data()
{
    QTest::addColumn<Ctl>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning"); // empty: accepted as typed
    // Minimum and maximum of the axis the field belongs to; the row says nothing about the other
    // axis.
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    // When the minimum is not below the maximum, both ends go to the limits of the type. 300 is
    // above the maximum of 200, so X becomes 0 .. 400, not the former 0 .. 200.
    QTest::newRow("xmin above xmax") << Ctl::txtXmin << "300"
                                     << "Xmin has to less than Xmax" << 0.0 << 400.0;
    QTest::newRow("xmin equals xmax") << Ctl::txtXmin << "200"
                                      << "Xmin has to less than Xmax" << 0.0 << 400.0;
    // 500 is above the maximum and also outside the limits, but the order of the two ends is
    // checked first and only that warning appears. After it the range is already valid.
    QTest::newRow("xmin breaks both") << Ctl::txtXmin << "500"
                                      << "Xmin has to less than Xmax" << 0.0 << 400.0;
    // -10 is below the minimum of 0, so this too is an order error and widens X to its limits.
    QTest::newRow("xmax below xmin") << Ctl::txtXmax << "-10"
                                     << "Xmin has to less than Xmax" << 0.0 << 400.0;
    // The order is right here, so only the maximum is cut back to 400 and the minimum stays.
    QTest::newRow("xmax above high") << Ctl::txtXmax << "500"
                                     << "Xmax has to be less than 400" << 0.0 << 400.0;
    QTest::newRow("xmax at high") << Ctl::txtXmax << "400"
                                  << "" << 0.0 << 400.0;
    // Accepted text is left as typed: the field keeps "300.0", although the state written out
    // would read 300.
    QTest::newRow("xmax typed 300.0") << Ctl::txtXmax << "300.0"
                                      << "" << 0.0 << 300.0;
    // The minimum returns to 0 while the maximum keeps its 200, unlike an order error, which moves
    // both ends.
    QTest::newRow("xmin below low") << Ctl::txtXmin << "-5"
                                    << "Xmin has to be larger than 0" << 0.0 << 200.0;
    QTest::newRow("xmin at low") << Ctl::txtXmin << "0"
                                 << "" << 0.0 << 200.0;
    QTest::newRow("xmin inside") << Ctl::txtXmin << "12.5"
                                 << "" << 12.5 << 200.0;
    // Equal ends count as an order error on Y as well: 10 and 10 give the limits 0 .. 200.
    QTest::newRow("ymin equals ymax") << Ctl::txtYmin << "10"
                                      << "Ymin has to less than Ymax" << 0.0 << 200.0;
    QTest::newRow("ymax above high") << Ctl::txtYmax << "250"
                                     << "Ymax has to be less than 200" << 0.0 << 200.0;
    QTest::newRow("ymax at high") << Ctl::txtYmax << "200"
                                  << "" << 0.0 << 200.0;
    QTest::newRow("ymin below low") << Ctl::txtYmin << "-1"
                                    << "Ymin has to be larger than 0" << 0.0 << 10.0;
    QTest::newRow("ymax small") << Ctl::txtYmax << "0.5"
                                << "" << 0.0 << 0.5;
}

void TstAxis::range()
{
    QFETCH(Ctl, field);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QFETCH(double, min);
    QFETCH(double, max);

    AppState st;
    FakeView view;
    Fixture(st, view);
    Commit(st, view, field, text);

    // Picks the axis to compare, since min and max stand for X in some rows and for Y in others.
    const bool blnX = field == Ctl::txtXmin || field == Ctl::txtXmax;
    QCOMPARE(view.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(blnX ? st.axes.dblXmin : st.axes.dblYmin, min);
    QCOMPARE(blnX ? st.axes.dblXmax : st.axes.dblYmax, max);
    QCOMPARE(view.intDrawCount, 1);
    // The plot has to be drawn last. Drawn earlier, it could show a range that the check was still
    // about to correct.
    QCOMPARE(view.log.last(), QString("draw"));
    if (warning.isEmpty()) {
        // No field may be written after an accepted commit, or the text would change under the
        // user's cursor.
        QVERIFY(view.Logged("text:").isEmpty());
        QCOMPARE(view.Text(field), text);
    } else {
        QCOMPARE(Shown(view), Expected(st));
    }

    // Leaving the field commits again: valid now, only a redraw.
    view.warnings.clear();
    // The redraw does not depend on a change: the second commit brings the same values and still
    // draws, which gives the count of 2.
    CommitField(st, view, field);
    QVERIFY(view.warnings.isEmpty());
    QCOMPARE(view.intDrawCount, 2);
}

void TstAxis::ticks_data()
{
    QTest::addColumn<Ctl>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    // Major and minor are the counts of one axis after the commit, chosen by the field. The one
    // not typed must keep its start value.
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");

    // Type 2 starts with X 4 x 5 and Y 10 x 1.
    QTest::newRow("x major 0") << Ctl::txtXmajor << "0"
                               << "Major ticks has to be >=1" << 1 << 5;
    QTest::newRow("x major 11") << Ctl::txtXmajor << "11"
                                << "Major ticks has to be =<10" << 10 << 5;
    QTest::newRow("x major 10") << Ctl::txtXmajor << "10"
                                << "" << 10 << 5;
    QTest::newRow("x major 1") << Ctl::txtXmajor << "1"
                               << "" << 1 << 5;
    // Ties go to the even neighbour, 2.5 to 2 and 3.5 to 4 in the next row.
    QTest::newRow("x major 2.5") << Ctl::txtXmajor << "2.5"
                                 << "" << 2 << 5;
    QTest::newRow("x major 3.5") << Ctl::txtXmajor << "3.5"
                                 << "" << 4 << 5;
    // Rounding comes before the check: 0.5 goes to 0 and is then raised to 1 with a warning.
    // Rounded up, it would have passed silently.
    QTest::newRow("x major 0.5") << Ctl::txtXmajor << "0.5"
                                 << "Major ticks has to be >=1" << 1 << 5;
    QTest::newRow("x minor 0") << Ctl::txtXminor << "0"
                               << "Minor ticks has to be >=1" << 4 << 1;
    QTest::newRow("x minor 12") << Ctl::txtXminor << "12"
                                << "Minor ticks has to be =<10" << 4 << 10;
    // The same rule works in favour of the entry here: 10.5 goes to the even 10, which is still
    // allowed.
    QTest::newRow("x minor 10.5") << Ctl::txtXminor << "10.5"
                                  << "" << 4 << 10;
    QTest::newRow("y major -3") << Ctl::txtYmajor << "-3"
                                << "Major ticks has to be >=1" << 1 << 1;
    // The largest value of a signed 16-bit integer still converts, so it reaches the range check
    // and is cut to 10.
    QTest::newRow("y major 32767") << Ctl::txtYmajor << "32767"
                                   << "Major ticks has to be =<10" << 10 << 1;
    QTest::newRow("y minor 11") << Ctl::txtYminor << "11"
                                << "Minor ticks has to be =<10" << 10 << 10;
    QTest::newRow("y minor 2") << Ctl::txtYminor << "2"
                               << "" << 10 << 2;
}

void TstAxis::ticks()
{
    QFETCH(Ctl, field);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QFETCH(int, major);
    QFETCH(int, minor);

    AppState st;
    FakeView view;
    Fixture(st, view);
    Commit(st, view, field, text);

    // Separates the X fields from the Y fields, so one pair of expected counts serves both axes.
    const bool blnX = field == Ctl::txtXmajor || field == Ctl::txtXminor;
    QCOMPARE(view.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(int(blnX ? st.axes.intXmajor : st.axes.intYmajor), major);
    QCOMPARE(int(blnX ? st.axes.intXminor : st.axes.intYminor), minor);
    QCOMPARE(view.intDrawCount, 1);
    if (warning.isEmpty())
        QCOMPARE(view.Text(field), text); // "2.5" stays while the setting is 2
    else
        QCOMPARE(Shown(view), Expected(st));
}

void TstAxis::minorOnlyWithValidMajor()
{
    AppState st;
    FakeView view;
    Fixture(st, view);
    // Both counts are spoiled directly in the state. Commits would correct the first before the
    // second could be entered.
    st.axes.intYmajor = 0;
    st.axes.intYminor = 20;
    checkYticks(st.axes, view);
    QCOMPARE(view.warnings, QStringList{"Major ticks has to be >=1"});
    // The bad major count ended the check, so the minor count of 20 has not been looked at yet.
    QCOMPARE(st.axes.intYminor, int16_t(20));
    // The first call raised the major count to 1, so this one gets as far as the minor count. The
    // warnings were not cleared, hence the look at the last entry only.
    checkYticks(st.axes, view);
    QCOMPARE(view.warnings.last(), QString("Minor ticks has to be =<10"));
    QCOMPARE(st.axes.intYminor, int16_t(10));
}

void TstAxis::fieldOrder()
{
    AppState st;
    FakeView view;
    Fixture(st, view);
    UpdateGraphFields(st.axes, view);
    QStringList names;
    for (const QString& s : view.Logged("text:"))
        names << s.section('=', 0, 0);
    QCOMPARE(names, (QStringList{"txtXmax", "txtXmin", "txtXmajor", "txtXminor", "txtYmax",
                                 "txtYmin", "txtYmajor", "txtYminor"}));
    QCOMPARE(Shown(view), (QStringList{"200", "0", "4", "5", "10", "0", "10", "1"}));
}

void TstAxis::presets_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QList<double>>("settings"); // Xmin Xmax Xmajor Xminor Ymin Ymax Ymajor Yminor

    // The Y values of presets 1 to 3 in the order minimum, maximum, major, minor. They are
    // appended unchanged for every type, since only the X maximum is expected to be cut.
    const QList<QList<double>> y{{0, 200, 4, 4}, {0, 10, 5, 2}, {0, 1, 5, 2}};
    const double dblPresetXmax[] = {400, 200, 200};
    for (int intType = 0; intType <= 4; ++intType) {
        // Presets are numbered from 1, the two tables from 0, hence p - 1 in the look-ups.
        for (int p = 1; p <= 3; ++p) {
            // Types 0 and 1 allow X up to 0, type 4 up to 20, types 2 and 3 up to 400.
            const double dblHigh = intType <= 1 ? 0 : (intType == 4 ? 20 : 400);
            // The expected maximum is the preset's own or the limit of the type, whichever is
            // lower. Type 4 with preset 1 gives min(400, 20) = 20.
            const double dblXmax = std::min(dblPresetXmax[p - 1], dblHigh);
            const QStringList warnings =
                dblXmax < dblPresetXmax[p - 1]
                    ? QStringList{QStringLiteral("Xmax has to be less than %1").arg(dblHigh)}
                    : QStringList{};
            QTest::addRow("type %d preset %d", intType, p)
                << intType << p << warnings << (QList<double>{0, dblXmax, 4, 4} + y[p - 1]);
        }
    }
}

void TstAxis::presets()
{
    QFETCH(int, type);
    QFETCH(int, preset);
    QFETCH(QStringList, warnings);
    QFETCH(QList<double>, settings);

    AppState st;
    FakeView view;
    Fixture(st, view, type);
    // Both values would trigger a warning if they survived until the check: 0 major ticks are too
    // few, and a Ymin of 50 is above the Ymax of 10 or 1 in presets 2 and 3.
    st.axes.intXmajor = 0; // presets replace every setting before any check
    st.axes.dblYmin = 50;
    cmdPreset_Click(st.axes, view, preset);

    QCOMPARE(view.warnings, warnings);
    QCOMPARE(Settings(st), settings);
    // Compares all eight texts, so a field left with its earlier text would be found even where
    // the state is right.
    QCOMPARE(Shown(view), Expected(st));
    QCOMPARE(view.intDrawCount, 1);
    QCOMPARE(view.log.last(), QString("draw"));
}

void TstAxis::presetsWithoutValues()
{
    for (int p : {4, 5, 6}) {
        AppState st;
        FakeView view;
        Fixture(st, view);
        const QList<double> before = Settings(st);
        cmdPreset_Click(st.axes, view, p);
        QCOMPARE(Settings(st), before);
        // The log records field texts as well as draws, so an empty one proves that these presets
        // neither rewrite the fields nor redraw. It relies on Fixture having cleared the log.
        QVERIFY(view.log.isEmpty());
    }
}

// Starts without a GUI application, as drawing is only counted by the fake view. The include below
// brings in the moc code for the class defined here.
QTEST_GUILESS_MAIN(TstAxis)
#include "tst_axis.moc"
