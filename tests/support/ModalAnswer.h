#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

// Set on a dialog once a test has answered it: the GUI tests' watchdog (ModalWatchdog.cpp) then
// fails the test if the dialog is still open a few seconds later.
inline constexpr char AnsweredProperty[] = "orvaloTestAnswered";
// Set on a dialog a test drives itself for longer than an answer takes (a measurement running
// in it): the watchdog gives it up to two minutes before it fails the test.
inline constexpr char DrivenProperty[] = "orvaloTestDriven";

// Answers the next modal dialog as soon as it is shown: act receives it (for a message box,
// press the button of a caption with ClickButton; for a file dialog, AnswerFileDialog). The
// timer deletes itself once it has acted; a dialog that never comes leaves the timer to its
// owner. A dialog still open a few seconds after act fails the test (ModalWatchdog.cpp).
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
        dialog->setProperty(AnsweredProperty, true);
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

// Chooses strPath in file dialog fd and accepts it, as a user choosing it would. The dialog
// takes the answer only once its choice shows strPath: a name box that has the focus keeps
// what is in it through selectFile (as it would keep what the user types), and the folder's
// contents load on a thread. Fails the running test naming the dialog, and closes it, when
// it does not take strPath within seconds or stays open once accepted.
inline void AnswerFileDialog(QFileDialog* fd, const QString& strPath)
{
    const QString strWanted = QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
    const auto taken = [fd, &strWanted] {
        const QStringList strChosen = fd->selectedFiles();
        return strChosen.size() == 1 && QDir::cleanPath(strChosen[0]) == strWanted;
    };
    const auto fail = [fd](const QString& strWhy) {
        QTest::qFail(
            qPrintable(QStringLiteral("The file dialog \"%1\" %2").arg(fd->windowTitle(), strWhy)),
            __FILE__, __LINE__);
        fd->reject();
    };
    fd->selectFile(strWanted);
    if (!taken())
        if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(strWanted).fileName());
    if (!QTest::qWaitFor(taken, 5000)) {
        fail(QStringLiteral("does not show %1 as its choice but %2")
                 .arg(strWanted, fd->selectedFiles().join(QLatin1String(", "))));
        return;
    }
    static_cast<QDialog*>(fd)->accept(); // QFileDialog makes it protected
    if (fd->isVisible())
        fail(QStringLiteral("stayed open when accepted with %1").arg(strWanted));
}
