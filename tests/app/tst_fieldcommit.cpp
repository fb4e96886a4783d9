// FakeSerialPort.h uses QStringList without including it.
#include <QStringList>

#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "Form1.h"
#include "WindowActive.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The field-commit convention on the real window: Enter typed into a field commits it, leaving
// the field commits it again, and text set from code commits nothing.
class TstFieldCommit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, so every test gets a new window
    // with start-up values.
    void init();
    void cleanup();
    void enterCommitsSetupField();
    void leavingCommitsAxisField();
    void enterThenLeaveWarnsOnce();
    void textFromCodeCommitsNothing();

private:
    // Null if ctl is not a line edit; callers use the result unchecked, so pass entry fields only.
    QLineEdit* Field(Ctl ctl) const { return qobject_cast<QLineEdit*>(form->Widget(ctl)); }
    void Type(Ctl ctl, const QString& strText);

    FakeClock clock;
    Form1* form = nullptr;
    // Child of the test object, not of the form, so cleanup has to delete it separately.
    QTimer* boxCloser = nullptr;
    QStringList warnings; // texts of the warning boxes, dismissed as they open
};

void TstFieldCommit::init()
{
    warnings.clear();
    form = new Form1(std::make_unique<FakeSerialPort>(clock),
                     {QString("COM1"), QString("COM2"), QString("COM3"), QString("COM4")});
    form->Form_Load();
    form->show();
    // The tests rely on real focus changes, which need an active window.
    QVERIFY(WaitWindowActive(form));
    boxCloser = new QTimer(this);
    // Polling lets a modal box be answered while it holds the window's input; its text is recorded
    // before it is accepted.
    connect(boxCloser, &QTimer::timeout, this, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warnings << box->text();
            box->accept();
        }
    });
    boxCloser->start(10);
}

void TstFieldCommit::cleanup()
{
    delete boxCloser;
    delete form;
    form = nullptr;
}

void TstFieldCommit::Type(Ctl ctl, const QString& strText)
{
    QLineEdit* edit = Field(ctl);
    edit->setFocus(Qt::TabFocusReason);
    // With the old text selected, the first key replaces it; otherwise "-20" would be mixed into
    // "-10".
    edit->selectAll();
    QTest::keyClicks(edit, strText);
}

void TstFieldCommit::enterCommitsSetupField()
{
    Type(Ctl::txtMeasStart, "-20");
    QCOMPARE(form->State().setup.dblVar1Start, -10.0); // typing alone commits nothing
    QTest::keyClick(Field(Ctl::txtMeasStart), Qt::Key_Return);
    QCOMPARE(form->State().setup.dblVar1Start, -20.0);
    QCOMPARE(Field(Ctl::txtMeasStart)->text(), QString("-20"));
    QVERIFY(Field(Ctl::txtMeasStart)->hasFocus()); // Enter does not move the focus
    QVERIFY(warnings.isEmpty());
}

void TstFieldCommit::leavingCommitsAxisField()
{
    Type(Ctl::txtXmajor, "2.5");
    QCOMPARE(form->State().axes.intXmajor, int16_t(10));
    Field(Ctl::txtXminor)->setFocus(Qt::TabFocusReason);
    // The state holds a whole number, so 2.5 becomes 2, while the field keeps the text as typed.
    QCOMPARE(form->State().axes.intXmajor, int16_t(2));
    QCOMPARE(Field(Ctl::txtXmajor)->text(), QString("2.5"));
    QVERIFY(warnings.isEmpty());
}

void TstFieldCommit::enterThenLeaveWarnsOnce()
{
    Type(Ctl::txtMeasNintv, "51");
    QTest::keyClick(Field(Ctl::txtMeasNintv), Qt::Key_Return);
    // Retries with events running, giving the 10 ms timer time to dismiss the box.
    QTRY_COMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0], QString("The number of intervals in Var1 has to be smaller than 50"));
    // The refused 51 has been replaced by the earlier 10, which the commit on leaving then
    // accepts.
    QCOMPARE(Field(Ctl::txtMeasNintv)->text(), QString("10"));
    Field(Ctl::txtDelay)->setFocus(Qt::TabFocusReason);
    // Several timer ticks, so that a second box would be recorded before the count is checked.
    QTest::qWait(50);
    QCOMPARE(warnings.size(), 1); // the second commit finds a valid value
    QCOMPARE(form->State().setup.intNintervals, int16_t(10));
}

void TstFieldCommit::textFromCodeCommitsNothing()
{
    // -70 differs from the start-up 0, so a commit would show in dblXmax.
    form->SetText(Ctl::txtXmax, "-70");
    form->SetText(Ctl::txtMeasStop, "abc");
    QCOMPARE(form->State().axes.dblXmax, 0.0);
    QCOMPARE(form->State().setup.dblVar1Stop, 0.0);
    QTest::qWait(50);
    QVERIFY(warnings.isEmpty());
}

QTEST_MAIN(TstFieldCommit)
#include "tst_fieldcommit.moc"
