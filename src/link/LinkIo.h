#pragma once

#include "Clock.h"
#include "ComDevices.h"
#include "SerialPort.h"

#include <QString>

// What the echo protocol needs besides the window: the port, the clock, the device that each
// entry COM1..COM4 of the port list stands for, and whether an exchange is in progress.
struct LinkIo {
    SerialPort& port;
    const Clock& clock;
    ComDevices strDevices; // COM1..COM4
    // The last exchange ended in a fault or the escape character went out: what waits in the
    // receive buffer is stale (a late echo, the result behind a wrong last echo).
    bool blnOutOfStep = false;
    // Characters of the last command that went out: all 18 of a command the instrument may have
    // acted on, fewer of one it drops once the line has been quiet for a second.
    int intSent = 0;

    // SndString, RecString or SndEsc is on the stack, its warning box included. Only the
    // link writes it; the handlers read it through InstrumentFree (RunControl.h).
    bool blnExchange = false;
};
