#pragma once

#include "SerialLock.h"
#include "SerialPort.h"

#include <QSerialPort>

// The serial facility over QSerialPort: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control, DTR off. The echo protocol's waits block in QSerialPort::waitForReadyRead, never in
// the event loop; the run session waits for readyRead in the event loop instead.
class QtSerialPort final : public SerialPort
{
public:
    // strLockDirs: where a lock file that keeps the device from opening is looked for.
    explicit QtSerialPort(const QStringList& strLockDirs = SerialLockDirs());
    ~QtSerialPort() override;

    bool IsOpen() const override;
    bool Open(const QString& strDevice, QString& strError) override;
    void Close() override;
    bool Write(char c) override;
    int InBufferCount() override;
    bool WaitForData(int intMs) override;
    bool Input(char& c) override;
    void DiscardInput() override;
    bool IsLost() const override;
    void SetDataReady(std::function<void()> onReady) override;

private:
    void OnError(QSerialPort::SerialPortError error);
    bool OpenDevice(const QString& strDevice, QString& strError);

    QSerialPort port;
    QStringList strLockDirs;
    bool blnLost = false;
    std::function<void()> onDataReady;
};

// The hint for a device the user may not open, read from the device file itself: join the group
// that owns it ("dialout") where that group may read and write it; otherwise the device allows
// its group no access and a udev rule must give it. Empty when the file cannot be examined.
QString DeviceGroupHint(const QString& strDevice);
