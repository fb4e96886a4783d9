// What every test stands on: folders of the user's own that are the run's (Qt's file dialog
// state included), the answers tests give to dialogs, and the watchdog that fails a test whose
// dialog stays open. A file dialog takes the path it is answered with also when its name box
// has the focus (as a dialog whose kept state gave it the focus does), and a dialog left open
// fails the test, naming it, instead of hanging it.
#include "ModalAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
constexpr char ChildVariable[] = "ORVALO_TEST_LEFT_OPEN";
}

// Run as a child by TstTestSupport::leftOpenFailsTheTest: each function leaves a box open.
class LeftOpen : public QObject
{
    Q_OBJECT
private slots:
    void unanswered()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Nobody answers"),
                        QStringLiteral("Switch it off?"), QMessageBox::Yes | QMessageBox::No);
        box.exec();
        qInfo("went on after the box");
    }
    void answeredButOpen()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Answered in vain"),
                        QStringLiteral("Switch it off?"), QMessageBox::Yes | QMessageBox::No);
        WhenModal(this, [](QDialog*) {}); // an answer that presses nothing
        box.exec();
        qInfo("went on after the box");
    }
};

class TstTestSupport : public QObject
{
    Q_OBJECT
private slots:
    // Fresh, empty and apart from the user's; what Qt keeps of a file dialog goes there too.
    void userFoldersAreTheRunsOwn()
    {
        const QString strHome = QDir::homePath();
        for (const char* strVar : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const QString strDir = qEnvironmentVariable(strVar);
            QVERIFY2(strDir.startsWith(QDir::tempPath() + QLatin1Char('/')), strVar);
            QVERIFY2(!strDir.startsWith(strHome + QLatin1Char('/')) || strHome == QDir::tempPath(),
                     strVar);
            QVERIFY2(QDir(strDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     strVar);
        }
        {
            QFileDialog dialog(nullptr, QStringLiteral("Open Data"), QDir::tempPath());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            WhenModal(this, [](QDialog* d) { d->reject(); });
            dialog.exec();
        }
        const QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        QVERIFY2(qt.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + '/'),
                 qPrintable(qt.fileName()));
        QVERIFY2(QFileInfo::exists(qt.fileName()), qPrintable(qt.fileName()));
    }

    void fileDialogTakesThePath_data()
    {
        QTest::addColumn<bool>("blnSave");
        QTest::addColumn<QString>("strFocus"); // the dialog's widget that has the focus
        QTest::newRow("save, focus on the folder box") << true << "lookInCombo";
        QTest::newRow("save, focus in the name box") << true << "fileNameEdit";
        QTest::newRow("open, focus in the name box") << false << "fileNameEdit";
    }
    void fileDialogTakesThePath()
    {
        QFETCH(bool, blnSave);
        QFETCH(QString, strFocus);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile existing(dir.filePath(QStringLiteral("kept.ovd")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        const QString strPath = dir.filePath(blnSave ? "new.ovd" : "kept.ovd");

        QWidget owner;
        owner.show();
        QFileDialog dialog(&owner, blnSave ? "Save As" : "Open Data", dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(blnSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(blnSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QString strFocused;
        WhenModal(this, [&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            QVERIFY(fd);
            auto* focus = fd->findChild<QWidget*>(strFocus);
            QVERIFY(focus);
            fd->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(fd));
            focus->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(focus->hasFocus());
            strFocused = QApplication::focusWidget()->objectName();
            AnswerFileDialog(fd, strPath);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(strFocused, strFocus);
        QCOMPARE(dialog.selectedFiles(), QStringList{strPath});
    }

    // A name given without an ending is taken as the dialog shows it, with the ending it adds;
    // its question about the file there is answered by a WhenModal over the dialog, and after
    // "No" the dialog stays open for another name.
    void fileDialogAsksOverItself_data()
    {
        QTest::addColumn<QString>("strAnswer");
        QTest::addColumn<bool>("blnClosed");
        QTest::newRow("replaced") << "Yes" << true;
        QTest::newRow("kept") << "No" << false;
    }
    void fileDialogAsksOverItself()
    {
        QFETCH(QString, strAnswer);
        QFETCH(bool, blnClosed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile existing(dir.filePath(QStringLiteral("kept.ovd")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        QWidget owner;
        owner.show();
        QFileDialog dialog(&owner, QStringLiteral("Save Data"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ovd"));
        QString strQuestion;
        bool blnSeenClosed = !blnClosed;
        WhenModal(this, [&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            QVERIFY(fd);
            WhenModal(
                this,
                [&](QDialog* box) {
                    auto* msg = qobject_cast<QMessageBox*>(box);
                    QVERIFY(msg);
                    strQuestion = msg->text();
                    QVERIFY(ClickButton(box, strAnswer));
                },
                fd);
            // Events go on while the dialog is still the one open: the answer waits for the box.
            QTest::qWait(20);
            blnSeenClosed = ChooseInFileDialog(fd, dir.filePath(QStringLiteral("kept")),
                                               dir.filePath(QStringLiteral("kept.ovd")));
            if (!blnSeenClosed)
                fd->reject();
        });
        QCOMPARE(dialog.exec(), int(blnClosed ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(blnSeenClosed, blnClosed);
        QVERIFY2(strQuestion.contains(QStringLiteral("kept.ovd")), qPrintable(strQuestion));
        if (blnClosed)
            QCOMPARE(dialog.selectedFiles(), QStringList{dir.filePath(QStringLiteral("kept.ovd"))});
    }

    // The child fails, names the box, and goes on past it rather than waiting for CTest.
    void leftOpenFailsTheTest_data()
    {
        QTest::addColumn<QString>("strFunction");
        QTest::addColumn<QString>("strFailure");
        QTest::newRow("unanswered") << "unanswered"
                                    << "The dialog \"Nobody answers\" (Switch it off?) stayed "
                                       "open without an answer; it was closed";
        QTest::newRow("answered, still open")
            << "answeredButOpen"
            << "The dialog \"Answered in vain\" (Switch it off?) was answered but stayed open; "
               "it was closed";
    }
    void leftOpenFailsTheTest()
    {
        QFETCH(QString, strFunction);
        QFETCH(QString, strFailure);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {strFunction});
        QVERIFY(child.waitForFinished(60000));
        const QString strOut = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() != 0, qPrintable(strOut));
        QVERIFY2(strOut.contains(
                     QStringLiteral("FAIL!  : LeftOpen::%1() %2").arg(strFunction, strFailure)),
                 qPrintable(strOut));
        QVERIFY2(strOut.contains(QLatin1String("went on after the box")), qPrintable(strOut));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        LeftOpen child;
        return QTest::qExec(&child, argc, argv);
    }
    TstTestSupport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testsupport.moc"
