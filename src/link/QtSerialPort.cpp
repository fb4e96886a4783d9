#include "QtSerialPort.h"

#include <cstring>
#include <utility>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

QtSerialPort::QtSerialPort(const QStringList& strLockDirs) : strLockDirs(strLockDirs)
{
    QObject::connect(&port, &QSerialPort::errorOccurred, &port,
                     [this](QSerialPort::SerialPortError error) { OnError(error); });
    QObject::connect(&port, &QSerialPort::readyRead, &port, [this] {
        if (onDataReady)
            onDataReady();
    });
}

void QtSerialPort::SetDataReady(std::function<void()> onReady)
{
    onDataReady = std::move(onReady);
}

QtSerialPort::~QtSerialPort()
{
    Close();
}

void QtSerialPort::OnError(QSerialPort::SerialPortError error)
{
    // A device that went away (unplugged adapter, hung-up pseudo-terminal) reports a resource
    // error; reads and writes that fail on an open port mean the same for the link.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    if (!port.isOpen() || blnLost)
        return;
    blnLost = true;
    // A hung-up device stays readable for ever: left open, its read notifier would keep the
    // event loop busy between exchanges. Close it once this notification has returned.
    QMetaObject::invokeMethod(
        &port,
        [this] {
            if (blnLost && port.isOpen())
                port.close();
            if (onDataReady)
                onDataReady(); // a listener waiting for a character learns of the loss
        },
        Qt::QueuedConnection);
}

bool QtSerialPort::IsOpen() const
{
    return port.isOpen();
}

// Opens the device. A lock file in the way is explained by its owner; one left behind by a
// process that no longer runs is removed and the opening tried once more.
bool QtSerialPort::OpenDevice(const QString& strDevice, QString& strError)
{
    if (port.open(QIODevice::ReadWrite))
        return true;
    const QSerialPort::SerialPortError error = port.error();
    strError = port.errorString();
    port.clearError();
    const QByteArray path = strDevice.toLocal8Bit();
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        // QSerialPort words some failures as a lock problem; the system's reason is exact.
        if (errno == ENAMETOOLONG || errno == ENOTDIR)
            strError = QString::fromLocal8Bit(std::strerror(errno));
        if (errno == EACCES) {
            const QString strHint = DeviceGroupHint(strDevice);
            if (!strHint.isEmpty())
                strError += QStringLiteral(". ") + strHint;
        }
        return false;
    }
    // The device itself may be opened: QSerialPort reports a lock held by someone else as a
    // permission error.
    if (error != QSerialPort::PermissionError)
        return false;
    const SerialLock lock = FindSerialLock(strDevice, strLockDirs);
    if (lock.strPath.isEmpty())
        return false;
    if (RemoveStaleSerialLock(lock)) {
        if (port.open(QIODevice::ReadWrite))
            return true;
        strError = port.errorString();
        port.clearError();
        const SerialLock again = FindSerialLock(strDevice, strLockDirs);
        if (!again.strPath.isEmpty())
            strError = SerialLockText(again);
        return false;
    }
    strError = SerialLockText(lock);
    return false;
}

bool QtSerialPort::Open(const QString& strDevice, QString& strError)
{
    Close();
    blnLost = false;
    port.setPortName(strDevice);
    if (!OpenDevice(strDevice, strError))
        return false;
    const bool blnSet =
        port.setBaudRate(QSerialPort::Baud9600) && port.setDataBits(QSerialPort::Data8) &&
        port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
        port.setFlowControl(QSerialPort::NoFlowControl);
    if (!blnSet) {
        strError = port.errorString();
        port.clearError();
        port.close();
        return false;
    }
    // A device without modem lines (a pseudo-terminal) refuses DTR; the line is then simply
    // not there to hold off, which is no error.
    if (!port.setDataTerminalReady(false))
        port.clearError();
    blnLost = false;
    return true;
}

void QtSerialPort::Close()
{
    if (port.isOpen())
        port.close();
    port.clearError();
}

bool QtSerialPort::Write(char c)
{
    if (!port.isOpen() || blnLost)
        return false;
    if (port.write(&c, 1) != 1) {
        blnLost = true;
        return false;
    }
    // Hand the character to the device now; without an event loop QSerialPort would hold it.
    port.flush();
    if (port.bytesToWrite() > 0)
        port.waitForBytesWritten(50);
    return !blnLost;
}

int QtSerialPort::InBufferCount()
{
    return port.isOpen() ? static_cast<int>(port.bytesAvailable()) : 0;
}

bool QtSerialPort::WaitForData(int intMs)
{
    if (!port.isOpen())
        return false;
    if (port.bytesAvailable() > 0)
        return true;
    if (blnLost)
        return false;
    port.waitForReadyRead(intMs);
    return port.bytesAvailable() > 0;
}

bool QtSerialPort::Input(char& c)
{
    if (!port.isOpen() || port.bytesAvailable() <= 0)
        return false;
    return port.read(&c, 1) == 1;
}

void QtSerialPort::DiscardInput()
{
    // Qt's own buffer and the terminal's input queue alike.
    if (port.isOpen() && !blnLost)
        port.clear(QSerialPort::Input);
}

bool QtSerialPort::IsLost() const
{
    return blnLost;
}

QString DeviceGroupHint(const QString& strDevice)
{
    struct stat st {
    };
    // Groups and udev rules are about devices; a plain file's access is its owner's business.
    if (::stat(strDevice.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    const struct group* grp = ::getgrgid(st.st_gid);
    const QString strGroup =
        grp != nullptr ? QString::fromLocal8Bit(grp->gr_name) : QString::number(st.st_gid);
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return QStringLiteral("The user must be a member of the group \"%1\", which owns %2")
            .arg(strGroup, strDevice);
    return QStringLiteral(
               "%1 gives its group \"%2\" no read and write access, so joining the "
               "group does not help; a udev rule must give the group that access (GROUP=\"%2\", "
               "MODE=\"0660\")")
        .arg(strDevice, strGroup);
}
