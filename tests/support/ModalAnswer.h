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
// over: a dialog open already, which the answer is not for (a box it asks comes over it).
inline QTimer* WhenModal(QObject* owner, std::function<void(QDialog*)> act,
                         const QDialog* over = nullptr)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, over] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == over)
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

// Chooses strPath in file dialog fd and accepts it, as a user choosing it would; true when the
// dialog closed. The dialog takes the answer only once its choice shows strShown (strPath
// itself where empty; strPath with the ending the dialog adds to a name given without one):
// a name box that has the focus keeps what is in it through selectFile (as it would keep what
// the user types), and the folder's contents load on a thread. Fails the running test naming
// the dialog, and closes it, when it does not take the answer within seconds. A box the dialog
// asks on accepting (a file to replace, a name it refuses), answered by the test (WhenModal
// over fd), may keep it open for another name: false then, the dialog still open.
inline bool ChooseInFileDialog(QFileDialog* fd, const QString& strPath,
                               const QString& strShown = QString())
{
    const QString strWanted = QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
    const QString strChoice =
        strShown.isEmpty() ? strWanted : QDir::cleanPath(QFileInfo(strShown).absoluteFilePath());
    const auto taken = [fd, &strChoice] {
        const QStringList strChosen = fd->selectedFiles();
        return strChosen.size() == 1 && QDir::cleanPath(strChosen[0]) == strChoice;
    };
    fd->selectFile(strWanted);
    if (!taken())
        if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(strWanted).fileName());
    if (!QTest::qWaitFor(taken, 5000)) {
        QTest::qFail(qPrintable(QStringLiteral("The file dialog \"%1\" does not show %2 as its "
                                               "choice but %3")
                                    .arg(fd->windowTitle(), strChoice,
                                         fd->selectedFiles().join(QLatin1String(", ")))),
                     __FILE__, __LINE__);
        fd->reject();
        return true;
    }
    static_cast<QDialog*>(fd)->accept(); // QFileDialog makes it protected
    return !fd->isVisible();
}

// ChooseInFileDialog for a dialog that asks nothing more: one that stays open once accepted
// fails the running test, and is closed.
inline void AnswerFileDialog(QFileDialog* fd, const QString& strPath)
{
    if (ChooseInFileDialog(fd, strPath))
        return;
    QTest::qFail(qPrintable(QStringLiteral("The file dialog \"%1\" stayed open when accepted "
                                           "with %2")
                                .arg(fd->windowTitle(),
                                     QDir::cleanPath(QFileInfo(strPath).absoluteFilePath()))),
                 __FILE__, __LINE__);
    fd->reject();
}
