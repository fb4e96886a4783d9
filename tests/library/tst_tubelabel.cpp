/*
 * Checks NextLabel as a plain text mapping: each row pairs a label with the one expected to follow
 * it, covering kept zeros, carries and labels that come back unchanged.
 */
#include "TubeLabel.h"

#include <QTest>

class TestTubeLabel : public QObject
{
    Q_OBJECT

private slots:
    void next_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("next");
        QTest::newRow("zero kept") << "EL34-07"
                                   << "EL34-08";
        QTest::newRow("carry into a new digit") << "A9"
                                                << "A10";
        QTest::newRow("carry within the zeros") << "lot3-099"
                                                << "lot3-100";
        // The digits in 12AX7 and the middle 3 stay as they are; just the trailing 19 becomes 20.
        QTest::newRow("only the last number") << "12AX7-3-19"
                                              << "12AX7-3-20";
        QTest::newRow("all digits") << "999"
                                    << "1000";
        QTest::newRow("no number at the end") << "EL34-A"
                                              << "EL34-A";
        QTest::newRow("empty") << ""
                               << "";
        // The number exceeds what 64 bits hold, so an integer conversion could not yield this
        // carry.
        QTest::newRow("beyond a 64-bit number") << "s99999999999999999999"
                                                << "s100000000000000000000";
    }
    void next()
    {
        QFETCH(QString, label);
        QTEST(NextLabel(label), "next");
    }
};

QTEST_GUILESS_MAIN(TestTubeLabel)
#include "tst_tubelabel.moc"
