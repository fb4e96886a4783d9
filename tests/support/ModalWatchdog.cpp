// Linked into every GUI test binary: a modal window that stays open fails the running test
// within seconds, naming its title, and is closed, so that the test goes on (and fails) instead
// of waiting for CTest's timeout. A dialog answered through WhenModal has less time: it should
// have closed at once.
#include "ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace
{
constexpr qint64 UnansweredMs = 10000;
constexpr qint64 AnsweredMs = 5000;
constexpr qint64 DrivenMs = 120000;

struct OpenModal {
    QPointer<QWidget> w;
    QElapsedTimer since;
    bool blnAnswered = false;
};

// The title, and a message box's text, which often says more than its title.
QString Described(const QWidget* w)
{
    QString str = QStringLiteral("\"%1\"").arg(w->windowTitle());
    if (const auto* box = qobject_cast<const QMessageBox*>(w))
        str += QStringLiteral(" (%1)").arg(box->text());
    return str;
}

void CloseLeftOpen(QWidget* w)
{
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->done(QDialog::Rejected);
    if (w->isVisible())
        w->hide(); // ends a dialog's exec too
}

void LookAtModals()
{
    static std::vector<OpenModal> open;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    std::erase_if(open, [](const OpenModal& m) { return !m.w || !m.w->isVisible(); });
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal())
            continue;
        auto it = std::find_if(open.begin(), open.end(),
                               [w](const OpenModal& m) { return m.w.data() == w; });
        if (it == open.end()) {
            open.push_back({w, {}, false});
            open.back().since.start();
            continue;
        }
        if (!it->blnAnswered && w->property(AnsweredProperty).toBool()) {
            it->blnAnswered = true;
            it->since.restart();
        }
        const qint64 intLimit = w->property(DrivenProperty).toBool() ? DrivenMs
                                : it->blnAnswered                    ? AnsweredMs
                                                                     : UnansweredMs;
        if (it->since.elapsed() < intLimit)
            continue;
        const QString strWhy =
            it->blnAnswered
                ? QStringLiteral("The dialog %1 was answered but stayed open; it was closed")
                : QStringLiteral("The dialog %1 stayed open without an answer; it was closed");
        open.erase(it);
        QTest::qFail(qPrintable(strWhy.arg(Described(w))), __FILE__, __LINE__);
        CloseLeftOpen(w);
    }
}

void StartModalWatchdog()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, &LookAtModals);
    timer->start();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartModalWatchdog)
