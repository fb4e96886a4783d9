#pragma once

#include <QString>
#include <QStringList>

// The lock file that QSerialPort keeps for an open device on Linux: "LCK.." and the device's
// name below /dev with "/" as "_" (/dev/ttyUSB0 gives LCK..ttyUSB0, /dev/pts/3 LCK..pts_3), in
// the first lock folder it can use, holding the owner's process id, program name and host.
// When opening fails because another lock is there, these say who holds it and what to do.

// Where lock files of serial devices are looked for, in this order.
QStringList SerialLockDirs();

// "LCK..ttyUSB0" for /dev/ttyUSB0.
QString SerialLockName(const QString& strDevice);

// The lock file of a device as far as it can be read.
struct SerialLock {
    QString strPath; // the file found; empty when no folder holds one
    bool blnOwnerKnown = false;
    qint64 intPid = 0;
    QString strApp;
    QString strHost;       // empty when the file names none
    bool blnStale = false; // its owner ran on this computer and runs no more
};

// The first lock file of the device in strDirs.
SerialLock FindSerialLock(const QString& strDevice, const QStringList& strDirs = SerialLockDirs());

// Removes a stale lock file; false when it is not stale or may not be removed.
bool RemoveStaleSerialLock(const SerialLock& lock);

// Why the device could not be opened, for a lock that holds it: the owner that still runs, or
// the file left behind and the command that removes it.
QString SerialLockText(const SerialLock& lock);
