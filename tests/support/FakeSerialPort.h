#pragma once

#include "FakeClock.h"
#include "SerialPort.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

// A scripted serial port for tests without a pseudo-terminal. Every written character is
// passed to onWrite, which may queue answer bytes with Feed(). A wait with nothing to read
// advances the fake clock by the whole wait, so timeouts are covered without waiting. For a
// listener of SetDataReady (the run session) each Feed posts one notification through post
// (FakeTimers::Post, or the application's event loop without one), as the event loop would,
// and never calls it from inside Feed.
class FakeSerialPort final : public SerialPort
{
public:
    explicit FakeSerialPort(FakeClock& clock) : clock(clock) {}
    ~FakeSerialPort() override { *alive = false; }
    FakeSerialPort(const FakeSerialPort&) = delete;
    FakeSerialPort& operator=(const FakeSerialPort&) = delete;

    FakeClock& clock;
    QByteArray written;  // every character written, in order
    QByteArray received; // queued for reading
    QStringList opened;  // devices asked for, in order
    bool blnOpen = false;
    bool blnLost = false;
    QString strRefuse; // when not empty, Open fails with this reason
    int intDiscards = 0;
    std::function<void(char)> onWrite;
    std::function<void()> onDataReady; // the listener SetDataReady set
    // Puts a call on the fake event loop; needed once a listener is set.
    std::function<void(std::function<void()>)> post;

    void Feed(const QByteArray& bytes)
    {
        received += bytes;
        NotifyLater();
    }
    // Tells the listener later, as readyRead does: once for all that arrived meanwhile.
    void NotifyLater()
    {
        if (!onDataReady || blnNotifyPosted)
            return;
        blnNotifyPosted = true;
        auto notify = [this, alive = alive] {
            if (!*alive)
                return; // the port went first
            blnNotifyPosted = false;
            if (onDataReady)
                onDataReady();
        };
        // On the fake loop when there is one, else on the application's event loop.
        if (post)
            post(notify);
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), notify, Qt::QueuedConnection);
    }
    // Echoes every character back unchanged.
    void EchoAll()
    {
        onWrite = [this](char c) { Feed(QByteArray(1, c)); };
    }

    bool IsOpen() const override { return blnOpen; }
    bool Open(const QString& strDevice, QString& strError) override
    {
        opened << strDevice;
        if (!strRefuse.isEmpty()) {
            strError = strRefuse;
            return false;
        }
        blnOpen = true;
        blnLost = false;
        return true;
    }
    void Close() override { blnOpen = false; }
    bool Write(char c) override
    {
        if (!blnOpen || blnLost)
            return false;
        written += c;
        if (onWrite)
            onWrite(c);
        return true;
    }
    int InBufferCount() override { return static_cast<int>(received.size()); }
    bool WaitForData(int intMs) override
    {
        if (!received.isEmpty())
            return true;
        clock.Advance(intMs / 1000.0);
        return !received.isEmpty();
    }
    bool Input(char& c) override
    {
        if (received.isEmpty())
            return false;
        c = received.at(0);
        received.remove(0, 1);
        return true;
    }
    void DiscardInput() override
    {
        received.clear();
        ++intDiscards;
    }
    bool IsLost() const override { return blnLost; }
    void SetDataReady(std::function<void()> onReady) override { onDataReady = std::move(onReady); }

private:
    bool blnNotifyPosted = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
