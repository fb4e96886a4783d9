/*
 * Puts unusable text into entry fields under two locales and checks that CommitField leaves the
 * stored numbers as they were. Each run starts from the set-up that cboMeasType_Click makes, then
 * bends it so that a range check, had one run, would find something to correct. The numbers are
 * compared before and after, while FakeView supplies the warnings, the field's text and the count
 * of redraws. A second test walks through all control identifiers to tie the EntryFields list to
 * the controls named txt.
 */
#include "FakeView.h"
#include "FieldCommit.h"
#include "MeasTypes.h"

#include <QLocale>
#include <QTest>

// Lets QTest keep a Ctl in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(Ctl)

// Text that cannot be taken over, in every entry field of the set-up and the axes: one warning
// naming the field and its own limits, the field shows its value again, nothing is stored, no
// check runs; axis fields still redraw.
class TstFieldTable : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after each test function and each data row. The default locale holds for
    // the whole process, so a German separator would otherwise carry over into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void refused_data();
    void refused();
    void everyFieldOnce();
};

namespace
{

// Every scalar the entry fields set.
QList<double> Values(const AppState& st)
{
    return {st.setup.dblVar1Start,     st.setup.dblVar1Stop,     double(st.setup.intNintervals),
            st.setup.dblConst1,        st.setup.dblConst2,       st.setup.dblDelay,
            st.axes.dblXmin,           st.axes.dblXmax,          double(st.axes.intXmajor),
            double(st.axes.intXminor), st.axes.dblYmin,          st.axes.dblYmax,
            double(st.axes.intYmajor), double(st.axes.intYminor)};
}

// Relies on the axis fields standing together in Ctl, from txtXmin to txtYminor. A control
// inserted between them would be expected to redraw too.
bool IsAxisField(Ctl ctl)
{
    return static_cast<int>(ctl) >= static_cast<int>(Ctl::txtXmin) &&
           static_cast<int>(ctl) <= static_cast<int>(Ctl::txtYminor);
}

} // namespace

void TstFieldTable::refused_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Ctl>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    // This is the stored value even where it lies outside the limits in the warning: Xmax stays
    // 200 with a limit of 100, and Ymax 10 with a limit of 5.
    QTest::addColumn<QString>("shown"); // the field shows the value it had

    // Type 2: Start and Stop 20..400, Nintervals up to 50, Vs 20..400, Vf 0..19, Delay 0..60;
    // the fixture narrows the axes to X 0..100 and Y 0..5.
    for (const QString& loc : {QString("C"), QString("de_DE")}) {
        const bool blnDe = loc == "de_DE";
        // Returns a pointer because a plain auto return would try to copy the row that newRow
        // refers to. The locale in front keeps the row names of the two passes apart.
        const auto Row = [&](const char* name) {
            return &QTest::newRow(qPrintable(loc + " " + name));
        };
        // The Vf in the set-up, 6.3, as the field writes it in this locale.
        const QString strVf = blnDe ? "6,3" : "6.3";
        // Fields that take decimals name the separator; whole-number fields do not.
        const QString strSep = blnDe ? " (decimal separator ',')" : " (decimal separator '.')";
        *Row("empty start") << loc << Ctl::txtMeasStart << ""
                            << "Start: a number from 20 to 400 is expected" + strSep << "20";
        *Row("inf start") << loc << Ctl::txtMeasStart << "inf"
                          << "Start: a number from 20 to 400 is expected" + strSep << "20";
        *Row("blank stop") << loc << Ctl::txtMeasStop << "  "
                           << "Stop: a number from 20 to 400 is expected" + strSep << "200";
        *Row("overflow stop") << loc << Ctl::txtMeasStop << "1e999"
                              << "Stop: a number from 20 to 400 is expected" + strSep << "200";
        *Row("intervals 40000") << loc << Ctl::txtMeasNintv << "40000"
                                << "Nintervals: a number from 1 to 50 is expected"
                                << "10";
        *Row("intervals rounds out") << loc << Ctl::txtMeasNintv << "32767.5"
                                     << "Nintervals: a number from 1 to 50 is expected"
                                     << "10";
        *Row("const1 letters") << loc << Ctl::txtConst1 << "abc"
                               << "Vs: a number from 20 to 400 is expected" + strSep << "200";
        *Row("const2 nan") << loc << Ctl::txtConst2 << "nan"
                           << "Vf: a number from 0 to 19 is expected" + strSep << strVf;
        *Row("const2 other separator") << loc << Ctl::txtConst2 << (blnDe ? "6.5" : "6,5")
                                       << "Vf: a number from 0 to 19 is expected" + strSep << strVf;
        *Row("delay -40000") << loc << Ctl::txtDelay << "-40000"
                             << "Delay: a number from 0 to 60 is expected"
                             << "0";
        *Row("delay empty") << loc << Ctl::txtDelay << ""
                            << "Delay: a number from 0 to 60 is expected"
                            << "0";
        *Row("xmin empty") << loc << Ctl::txtXmin << ""
                           << "Xmin: a number from 0 to 100 is expected" + strSep
                           << (blnDe ? "12,5" : "12.5");
        *Row("xmin -inf") << loc << Ctl::txtXmin << "-inf"
                          << "Xmin: a number from 0 to 100 is expected" + strSep
                          << (blnDe ? "12,5" : "12.5");
        *Row("xmax abc") << loc << Ctl::txtXmax << "abc"
                         << "Xmax: a number from 0 to 100 is expected" + strSep << "200";
        *Row("xmax other separator")
            << loc << Ctl::txtXmax << (blnDe ? "150.5" : "150,5")
            << "Xmax: a number from 0 to 100 is expected" + strSep << "200";
        *Row("ymin 1e999") << loc << Ctl::txtYmin << "1e999"
                           << "Ymin: a number from 0 to 5 is expected" + strSep << "0";
        *Row("ymax nan") << loc << Ctl::txtYmax << "nan"
                         << "Ymax: a number from 0 to 5 is expected" + strSep << "10";
        *Row("x major 40000") << loc << Ctl::txtXmajor << "40000"
                              << "X major ticks: a number from 1 to 10 is expected"
                              << "4";
        *Row("x minor -40000") << loc << Ctl::txtXminor << "-40000"
                               << "X minor ticks: a number from 1 to 10 is expected"
                               << "5";
        *Row("y major 32767.5") << loc << Ctl::txtYmajor << "32767.5"
                                << "Y major ticks: a number from 1 to 10 is expected"
                                << "10";
        *Row("y minor empty") << loc << Ctl::txtYminor << ""
                              << "Y minor ticks: a number from 1 to 10 is expected"
                              << "1";
    }
}

void TstFieldTable::refused()
{
    QFETCH(QString, locale);
    QFETCH(Ctl, field);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QFETCH(QString, shown);

    QLocale::setDefault(QLocale(locale));
    AppState st;
    FakeView view;
    // The type has to be chosen before the click, which loads the set-up and limits that the
    // expected texts rely on.
    view.C(Ctl::cboMeasType).intIndex = 2;
    cboMeasType_Click(st, view);
    // Values that every check would correct: a check that ran would warn.
    if (field == Ctl::txtDelay)
        st.setup.dblConst1 = 500;
    else
        st.setup.dblDelay = 99;
    // The fraction in Xmin makes the locale's separator visible when the field is shown again. The
    // two high values become the upper limits quoted in the axis warnings.
    st.axes.dblXmin = 12.5;
    st.axes.dblXhigh = 100;
    st.axes.dblYhigh = 5;
    // The 0 goes into the partner of the field under test, minor for major and the reverse,
    // because the tested field must still show its own old value.
    if (field == Ctl::txtXmajor || field == Ctl::txtXminor)
        (field == Ctl::txtXmajor ? st.axes.intXminor : st.axes.intXmajor) = 0;
    if (field == Ctl::txtYmajor || field == Ctl::txtYminor)
        (field == Ctl::txtYmajor ? st.axes.intYminor : st.axes.intYmajor) = 0;
    // Drops what the type change above caused, so that the counts below belong to the commit
    // alone.
    view.warnings.clear();
    view.intDrawCount = 0;
    const QList<double> before = Values(st);

    view.C(field).strText = text;
    CommitField(st, view, field);

    // Comparing the whole list also rules out a second warning, which a check of the planted
    // values would add.
    QCOMPARE(view.warnings, QStringList{warning});
    QCOMPARE(Values(st), before);
    QCOMPARE(view.Text(field), shown);
    QCOMPARE(view.intDrawCount, IsAxisField(field) ? 1 : 0);
}

// Every entry field is in the table once, and no other control commits anything.
void TstFieldTable::everyFieldOnce()
{
    const std::vector<Ctl>& fields = EntryFields();
    QCOMPARE(fields.size(), size_t(15));
    // Needs the Ctl values to run from 0 to Count without gaps, as each number is cast to a
    // control.
    for (int i = 0; i < static_cast<int>(Ctl::Count); ++i) {
        const Ctl ctl = static_cast<Ctl>(i);
        const auto intCount = std::count(fields.begin(), fields.end(), ctl);
        // The name decides what counts as an entry field, so a new txt control missing from the
        // table fails here.
        const bool blnEntry = QByteArray(CtlName(ctl)).startsWith("txt");
        QCOMPARE(intCount, blnEntry ? 1 : 0);
        if (blnEntry)
            continue;
        // A fresh view for each control, so that the empty log speaks for this one only.
        AppState st;
        FakeView view;
        view.C(ctl).strText = QStringLiteral("x");
        CommitField(st, view, ctl);
        QVERIFY(view.log.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TstFieldTable)
#include "tst_fieldtable.moc"
