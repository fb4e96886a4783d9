#include "StartError.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// A failed start of the simulated instrument: one line on standard error, and the box only
// when standard error is no terminal (a start from the desktop entry).
class TstStartError : public QObject
{
    Q_OBJECT

    struct Seen {
        bool blnShown = false;
        QString strTitle, strText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int intButtons = 0;
    };

    // Calls ReportStartError with standard error on intFd; a box that opens is read and
    // dismissed. What went to standard error is left in intFd.
    static Seen Report(int intFd, const QString& strReason)
    {
        Seen seen;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = {true, box->windowTitle(), box->text(), box->icon(),
                    static_cast<int>(box->buttons().size())};
            box->accept();
        });
        timer.start();
        std::fflush(stderr);
        const int intSaved = ::dup(STDERR_FILENO);
        ::dup2(intFd, STDERR_FILENO);
        ReportStartError(QStringLiteral("orvalo"), strReason);
        std::fflush(stderr);
        ::dup2(intSaved, STDERR_FILENO);
        ::close(intSaved);
        QCoreApplication::processEvents(); // a timer tick after a box would have opened
        return seen;
    }

private slots:
    void IntoAFile()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        const QString strReason = QStringLiteral("--simulate: the simulated instrument could not "
                                                 "be started: the simulator /x/orvalo-sim was not "
                                                 "found");
        const Seen seen = Report(file.handle(), strReason);
        QVERIFY(seen.blnShown);
        QCOMPARE(seen.strTitle, QStringLiteral("Orvalo"));
        QCOMPARE(seen.strText, strReason);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.intButtons, 1);
        file.seek(0);
        QCOMPARE(QString::fromLocal8Bit(file.readAll()), "orvalo: " + strReason + "\n");
    }

    void IntoATerminal()
    {
        const int intMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(intMaster >= 0);
        QVERIFY(::grantpt(intMaster) == 0 && ::unlockpt(intMaster) == 0);
        const int intSlave = ::open(::ptsname(intMaster), O_RDWR | O_NOCTTY);
        QVERIFY(intSlave >= 0);
        const Seen seen = Report(intSlave, QStringLiteral("--simulate: no pseudo-terminals"));
        QVERIFY(!seen.blnShown);
        char buf[256] = {};
        const ssize_t n = ::read(intMaster, buf, sizeof buf - 1);
        QVERIFY(n > 0);
        QVERIFY(QByteArray(buf, int(n)).startsWith("orvalo: --simulate: no pseudo-terminals"));
        ::close(intSlave);
        ::close(intMaster);
    }
};

QTEST_MAIN(TstStartError)
#include "tst_starterror.moc"
