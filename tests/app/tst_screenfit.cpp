// The window on a screen smaller than itself (run at scale 2 on a 1920 x 1080 screen, so
// 960 x 540 of the window's pixels): a scroll area of the screen's size holds the controls,
// each in its place and in its Tab order, and Tab scrolls the control it reaches into view.
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "Form1.h"
#include "ScreenFit.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace
{
std::unique_ptr<Form1> NewForm(FakeClock& clock)
{
    return std::make_unique<Form1>(std::make_unique<FakeSerialPort>(clock),
                                   ComDevices{"/dev/fake1"});
}

QStringList TabChain(QWidget* window)
{
    QStringList out;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
            out << w->objectName();
    return out;
}
} // namespace

class TstScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void exceeds_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("exceeds");
        QTest::newRow("fits") << QSize(952, 500) << QSize(0, 0) << false;
        QTest::newRow("exactly") << QSize(960, 540) << QSize(0, 0) << false;
        QTest::newRow("too high") << QSize(952, 596) << QSize(0, 0) << true;
        QTest::newRow("fits only without its frame") << QSize(952, 520) << QSize(4, 28) << true;
        QTest::newRow("too wide") << QSize(961, 100) << QSize(0, 0) << true;
    }
    void exceeds()
    {
        QFETCH(QSize, client);
        QFETCH(QSize, frame);
        QFETCH(bool, exceeds);
        QCOMPARE(ExceedsScreen(client, frame, QSize(960, 540)), exceeds);
    }

    void controlsReachable()
    {
        const QRect rcAvailable = QGuiApplication::primaryScreen()->availableGeometry();
        if (rcAvailable.height() >= 596)
            QSKIP("needs a screen lower than the window (QT_SCALE_FACTOR=2 on 1920 x 1080)");
        FakeClock clock;
        auto plain = NewForm(clock); // never shown: the form as designed
        auto form = NewForm(clock);
        form->Form_Load();
        form->ShowWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        auto* scroll = form->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY(form->width() <= rcAvailable.width());
        QVERIFY(form->height() <= rcAvailable.height());
        QVERIFY2(rcAvailable.contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(form->frameGeometry().x())
                                .arg(form->frameGeometry().y())
                                .arg(form->frameGeometry().width())
                                .arg(form->frameGeometry().height())));
        QCOMPARE(scroll->widget()->size(), QSize(952, 596));
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QCOMPARE(TabChain(form.get()), TabChain(plain.get()));

        // Every control keeps its place in its frame, or on the page for the frames.
        for (int i = 0; i < static_cast<int>(Ctl::Count); ++i) {
            const Ctl ctl = static_cast<Ctl>(i);
            QWidget* w = form->Widget(ctl);
            QWidget* d = plain->Widget(ctl);
            QCOMPARE(w->geometry(), d->geometry());
            QCOMPARE(w->isHidden(), d->isHidden());
            if (d->parentWidget() == plain.get())
                QCOMPARE(w->parentWidget(), scroll->widget());
            else
                QCOMPARE(w->parentWidget()->objectName(), d->parentWidget()->objectName());
        }

        // Tab brings every control it reaches into the visible part of the window.
        form->Widget(Ctl::cboMeasType)->setFocus(Qt::TabFocusReason);
        const QStringList strChain = TabChain(form.get());
        for (int i = 0; i < strChain.size(); ++i) {
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w);
            const QRect rcShown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            QVERIFY2(scroll->viewport()->rect().contains(rcShown), qPrintable(w->objectName()));
            QTest::keyClick(w, Qt::Key_Tab);
        }
    }
};

QTEST_MAIN(TstScreenFit)
#include "tst_screenfit.moc"
