#include "SerialLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSerialPort>
#include <QSysInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{

bool ProcessRuns(qint64 intPid)
{
    if (intPid <= 0)
        return false;
    // EPERM: the process is there but belongs to someone else.
    return ::kill(static_cast<pid_t>(intPid), 0) == 0 || errno == EPERM;
}

// "rm FILE" where this user may remove it, "sudo rm FILE" otherwise (another user's file in a
// sticky folder such as /run/lock, or a folder the user may not write).
QString RemoveCommand(const QString& strPath)
{
    const QFileInfo file(strPath);
    const QByteArray dir = file.absolutePath().toLocal8Bit();
    struct stat stDir {
    };
    bool blnMay = ::geteuid() == 0;
    if (!blnMay && ::access(dir.constData(), W_OK) == 0 && ::stat(dir.constData(), &stDir) == 0)
        blnMay = !(stDir.st_mode & S_ISVTX) || file.ownerId() == ::geteuid() ||
                 stDir.st_uid == ::geteuid();
    return (blnMay ? QStringLiteral("rm ") : QStringLiteral("sudo rm ")) + strPath;
}

QString OwnerText(const SerialLock& lock)
{
    QString strOwner = QStringLiteral("process %1").arg(lock.intPid);
    if (!lock.strHost.isEmpty() && lock.strHost != QSysInfo::machineHostName())
        strOwner += QStringLiteral(" on %1").arg(lock.strHost);
    if (!lock.strApp.isEmpty())
        strOwner += QStringLiteral(", ") + lock.strApp;
    return strOwner;
}

} // namespace

QStringList SerialLockDirs()
{
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp")};
}

QString SerialLockName(const QString& strDevice)
{
    // QSerialPort's own port name: the device path without "/dev/".
    QSerialPort port;
    port.setPortName(strDevice);
    QString strName = port.portName();
    strName.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + strName;
}

SerialLock FindSerialLock(const QString& strDevice, const QStringList& strDirs)
{
    SerialLock lock;
    const QString strName = SerialLockName(strDevice);
    for (const QString& strDir : strDirs) {
        const QString strPath = QDir(strDir).filePath(strName);
        if (QFileInfo(strPath).isFile()) {
            lock.strPath = strPath;
            break;
        }
    }
    if (lock.strPath.isEmpty())
        return lock;
    QLockFile file(lock.strPath);
    lock.blnOwnerKnown = file.getLockInfo(&lock.intPid, &lock.strHost, &lock.strApp);
    lock.blnStale = lock.blnOwnerKnown &&
                    (lock.strHost.isEmpty() || lock.strHost == QSysInfo::machineHostName()) &&
                    !ProcessRuns(lock.intPid);
    return lock;
}

bool RemoveStaleSerialLock(const SerialLock& lock)
{
    if (!lock.blnStale || lock.strPath.isEmpty())
        return false;
    return QFile::remove(lock.strPath);
}

QString SerialLockText(const SerialLock& lock)
{
    if (lock.blnStale)
        return QStringLiteral("a lock file left behind by a program that no longer runs (%1) "
                              "holds it; remove it with \"%2\"")
            .arg(OwnerText(lock), RemoveCommand(lock.strPath));
    if (lock.blnOwnerKnown)
        return QStringLiteral("it is in use by another program (%1)").arg(OwnerText(lock));
    return QStringLiteral("it is locked by %1, whose owner cannot be read; if no other program "
                          "uses it, remove that file with \"%2\"")
        .arg(lock.strPath, RemoveCommand(lock.strPath));
}
