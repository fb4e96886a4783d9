#pragma once

#include "FakeSerialPort.h"

#include <QByteArray>
#include <memory>

// The instrument behind a scripted port: every character echoed, and each complete measure
// command ("10...", 18 characters) answered with a 34-character result of zero currents: each
// first sense reading half its reference, as the instrument reads no current, and clear of the
// converter's limits.
inline void ActLikeInstrument(FakeSerialPort& port)
{
    auto strLine = std::make_shared<QByteArray>();
    port.onWrite = [&port, strLine](char c) {
        port.Feed(QByteArray(1, c));
        *strLine += c;
        if (strLine->size() == 18) {
            if (strLine->startsWith("10"))
                port.Feed("00"
                          "0100"
                          "0200"
                          "0100"
                          "0200"
                          "0000"
                          "0000"
                          "0000"
                          "0000");
            strLine->clear();
        }
    };
}
