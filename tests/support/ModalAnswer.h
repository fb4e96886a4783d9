#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

// Answers the next modal dialog as soon as it is shown: act receives it (for a message box,
// press the button of a caption with ClickButton). The timer deletes itself once it has acted;
// a dialog that never comes leaves the timer to its owner.
inline QTimer* WhenModal(QObject* owner, std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
    return timer;
}

// Presses the button captioned strCaption (mnemonic ampersands ignored) of a message box;
// false when box is no message box or has no such button.
inline bool ClickButton(QDialog* box, const QString& strCaption)
{
    auto* msg = qobject_cast<QMessageBox*>(box);
    if (!msg)
        return false;
    for (QAbstractButton* b : msg->buttons()) {
        if (b->text().remove(QLatin1Char('&')) == strCaption) {
            b->click();
            return true;
        }
    }
    return false;
}
