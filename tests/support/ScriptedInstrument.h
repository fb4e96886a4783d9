#pragma once

#include "FakeClock.h"
#include "FakeSerialPort.h"

#include <QByteArray>
#include <QList>
#include <functional>

// The instrument behind a scripted port, keeping what it received with the clock: echoes
// every character, answers each whole measure command ("10", 18 characters) with the result
// resultOf gives for the reading's number, and drops a partial command a second old, as the
// instrument does. It can be told to fail once: no echo from a character on (for good), a
// wrong echo, or a result cut short.
struct ScriptedInstrument {
    struct Command {
        QByteArray text;
        double dblStart = 0; // clock when its first character came in
        double dblDone = 0;  // clock when its last character came in
    };
    struct Byte {
        char c = 0;
        double dblAt = 0;
        bool operator==(const Byte&) const = default;
    };
    enum Fault { None, NoEcho, WrongEcho, CutResult };

    FakeSerialPort& port;
    FakeClock& clock;
    QList<Command> commands;
    QList<Byte> bytes; // every character received, escape characters included
    QByteArray partial;
    int intEscapes = 0;
    int intReadings = 0;
    Fault fault = None;
    int intFaultCommand = -1; // 0-based index of the command that fails
    int intFaultChar = 0;     // 0-based character of that command (echo faults)
    int intCutAfter = 10;     // result characters sent before the cut
    bool blnMute = false;
    double dblLastChar = -1;
    std::function<QByteArray(int)> resultOf; // Result() if unset
    std::function<void(char)> onByte;        // after each character has been taken in

    ScriptedInstrument(FakeSerialPort& port, FakeClock& clock) : port(port), clock(clock)
    {
        port.onWrite = [this](char c) { Receive(c); };
    }

    // A result of low currents whose first sense field is 0x100 plus the number of the reading.
    static QByteArray Result(int intReading)
    {
        return "00" + QByteArray::number(0x100 + intReading, 16).rightJustified(4, '0').toUpper() +
               "0040" + "0080" + "0020" + "01F2" + "00F9" + "0300" + "0200";
    }

    void Receive(char c)
    {
        bytes << Byte{c, clock.dblNow};
        Take(c);
        if (onByte)
            onByte(c);
    }

    QStringList Codes() const
    {
        QStringList out;
        for (const Command& cmd : commands)
            out << QString::fromLatin1(cmd.text.left(2));
        return out;
    }

private:
    void Take(char c)
    {
        if (c == '\'') {
            ++intEscapes;
            partial.clear();
            return;
        }
        if (!partial.isEmpty() && clock.dblNow - dblLastChar > 1.0)
            partial.clear();
        dblLastChar = clock.dblNow;
        if (partial.isEmpty())
            commands << Command{QByteArray(), clock.dblNow, 0};
        const int intIndex = static_cast<int>(commands.size()) - 1;
        partial += c;
        commands.last().text = partial;
        const int intChar = static_cast<int>(partial.size()) - 1;
        const bool blnHere = intIndex == intFaultCommand && intChar == intFaultChar;
        if (blnMute || (fault == NoEcho && blnHere)) {
            blnMute = true;
            return;
        }
        port.Feed(QByteArray(1, fault == WrongEcho && blnHere ? char(c ^ 0x20) : c));
        if (fault == WrongEcho && blnHere) {
            partial.clear(); // the program sends no more of this command
            return;
        }
        if (partial.size() < 18)
            return;
        commands.last().dblDone = clock.dblNow;
        if (partial.startsWith("10")) {
            QByteArray result = resultOf ? resultOf(intReadings) : Result(intReadings);
            ++intReadings;
            if (fault == CutResult && intIndex == intFaultCommand)
                result = result.left(intCutAfter);
            port.Feed(result);
        }
        partial.clear();
    }
};
