#pragma once

#include <QString>
#include <functional>

// The serial facility the echo protocol relies on. One implementation over QSerialPort;
// tests use scripted fakes or the simulator's pseudo-terminal.
class SerialPort
{
public:
    virtual ~SerialPort() = default;

    virtual bool IsOpen() const = 0;
    // Opens the device at 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control,
    // DTR off. On failure the port stays closed and strError holds the system's reason.
    virtual bool Open(const QString& strDevice, QString& strError) = 0;
    virtual void Close() = 0;

    // Queues one character for transmission at once. False when the device is gone.
    virtual bool Write(char c) = 0;
    // Received characters not yet read.
    virtual int InBufferCount() = 0;
    // Blocks in the serial wait (no window events) until a character is available or intMs
    // have passed; true when one is available.
    virtual bool WaitForData(int intMs) = 0;
    // Takes one received character, in arrival order. False when none is there.
    virtual bool Input(char& c) = 0;
    // Drops every received character not yet read, the device's own buffer included.
    virtual void DiscardInput() = 0;
    // The device went away during use (unplugged adapter, closed pseudo-terminal).
    virtual bool IsLost() const = 0;
    // onReady is called from the event loop when characters have arrived or the device went
    // away, never from inside a call on the port: the run session waits on it instead of in
    // the serial wait. One listener; an empty function for none.
    virtual void SetDataReady(std::function<void()> onReady) = 0;
};
