#include "FakeClock.h"
#include "RepaintPacer.h"

#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace
{

// A window with one label whose paintings are recorded with the text they showed.
struct Window : QObject {
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        label = new QLabel(QStringLiteral("start"), &window);
        layout->addWidget(label);
        label->installEventFilter(this);
        window.resize(200, 60);
        window.show();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label && event->type() == QEvent::Paint)
            painted << label->text();
        return false;
    }
    QWidget window;
    QLabel* label = nullptr;
    QStringList painted;
};

} // namespace

// The window's painting paced to the display's frame: at most one painting a frame, what
// waits is painted in its latest state once the frame is due or the event loop runs, nothing
// while held, and a box opened while held paints as usual.
class TstRepaintPacer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneFrameOneRepaint();
    void latestStatePaintedByEventLoop();
    void windowUpdatesPacedToo();
    void holdDefersPainting();
    void nestedLoopPaintsWhileHeld();

private:
    std::unique_ptr<Window> w;
    std::unique_ptr<FakeClock> fake;
};

void TstRepaintPacer::init()
{
    w = std::make_unique<Window>();
    QVERIFY(QTest::qWaitForWindowExposed(&w->window));
    QTest::qWait(50); // the first painting of the window is over
    fake = std::make_unique<FakeClock>();
    w->painted.clear();
}

void TstRepaintPacer::cleanup()
{
    w.reset();
}

void TstRepaintPacer::oneFrameOneRepaint()
{
    RepaintPacer pacer(&w->window, *fake);
    QVERIFY(pacer.FrameSeconds() > 0 && pacer.FrameSeconds() <= 1.0 / 24);
    w->label->setText(QStringLiteral("1"));
    pacer.Repaint(w->label);
    QCOMPARE(w->painted, QStringList{"1"}); // due: painted at once

    // Within the same frame nothing more is painted, however often it is asked.
    w->label->setText(QStringLiteral("2"));
    pacer.Repaint(w->label);
    w->label->setText(QStringLiteral("3"));
    pacer.Repaint(w->label);
    pacer.PaintIfDue();
    QCOMPARE(w->painted, QStringList{"1"});
    const double dblLeft = pacer.SecondsToFrame();
    QVERIFY2(dblLeft > 0 && dblLeft <= pacer.FrameSeconds(), qPrintable(QString::number(dblLeft)));

    // Once the frame is due, the latest state; "2" is never shown.
    fake->Advance(pacer.FrameSeconds());
    pacer.PaintIfDue();
    QCOMPARE(w->painted, (QStringList{"1", "3"}));
    QCOMPARE(pacer.Paintings(), 2);
    QVERIFY(pacer.SecondsToFrame() < 0);
    pacer.PaintIfDue(); // nothing waits
    QCOMPARE(pacer.Paintings(), 2);
}

void TstRepaintPacer::latestStatePaintedByEventLoop()
{
    RepaintPacer pacer(&w->window, *fake);
    pacer.Repaint(w->label);
    w->label->setText(QStringLiteral("last"));
    pacer.Repaint(w->label);
    QCOMPARE(w->painted.size(), 1);
    // No call comes any more: the frame timer paints what waits when the event loop runs.
    QTRY_COMPARE(w->painted.size(), 2);
    QCOMPARE(w->painted.last(), QStringLiteral("last"));
}

void TstRepaintPacer::windowUpdatesPacedToo()
{
    RepaintPacer pacer(&w->window, *fake);
    pacer.Repaint(w->label); // a painting now: the next frame is not due yet
    w->painted.clear();
    // A change the window paints by itself waits for the frame as well, then shows.
    w->label->setText(QStringLiteral("own"));
    QCoreApplication::processEvents();
    QVERIFY(w->painted.isEmpty());
    QTRY_COMPARE(w->painted, QStringList{"own"});
}

void TstRepaintPacer::holdDefersPainting()
{
    RepaintPacer pacer(&w->window, *fake);
    pacer.Hold(true);
    fake->Advance(1);
    w->label->setText(QStringLiteral("held"));
    QCoreApplication::processEvents();
    pacer.PaintIfDue();
    QTest::qWait(50);
    QVERIFY(w->painted.isEmpty());
    pacer.Hold(false);
    QTRY_COMPARE(w->painted, QStringList{"held"});
}

void TstRepaintPacer::nestedLoopPaintsWhileHeld()
{
    RepaintPacer pacer(&w->window, *fake);
    pacer.Hold(true);
    fake->Advance(1);
    // A modal box opened from a held event processing runs its own loop: the window paints.
    QEventLoop loop;
    QTimer::singleShot(0, [&] { w->label->setText(QStringLiteral("in the box")); });
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(w->painted, QStringList{"in the box"});
    pacer.Hold(false);
}

QTEST_MAIN(TstRepaintPacer)
#include "tst_repaintpacer.moc"
