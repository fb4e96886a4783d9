#pragma once

#include "LinkIo.h"
#include "MainView.h"

#include <QString>

// Each of the three marks io.blnExchange from its start to its return, warning boxes included;
// none may start while it is set (a debug build asserts so).

// Opens the port with the device of the selected list entry when it is not open; when it
// cannot be opened, one warning names the entry, the device and what to do, and the port stays
// closed (the next exchange tries again). A port just opened drops what waits in its buffer.
bool OpenPort(MainView& view, LinkIo& io);
// The same for entry intIndex of the list (-1: none selected), without a window: false with
// the warning's text in strWarning.
bool OpenPortEntry(LinkIo& io, int intIndex, QString& strWarning);

// At the start of a user action that talks to the instrument, before its first command: when
// the last exchange ended in a fault or the escape character went out, the characters that wait
// in the receive buffer belong to no command of this action and are discarded. Sends nothing;
// after a healthy exchange nothing waits and nothing is done.
void BackInStep(LinkIo& io);

// Sends the first 18 characters of strCommandString one at a time, after dropping whatever
// waits in the receive buffer (the instrument sends nothing unasked); each echoed and compared
// before the next; lblStringSend and lblStringEcho grow with them, repainted after each
// character has gone out, so no repaint waits between an echo and the next character. Opens
// the port if needed. Sets blnFault on a failure (after its warning) and never clears it.
void SndString(MainView& view, LinkIo& io, const QString& strCommandString, bool& blnFault);

// Opens the port if needed and sends the escape character "'" (code 39), unchecked.
void SndEsc(MainView& view, LinkIo& io);

// Receives up to 34 result characters, each within 30 s. While it waits for one, the window
// may catch up on its repaints.
void RecString(MainView& view, LinkIo& io, QString& strResultString, bool& blnFault);
