#pragma once

#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FakeView.h"
#include "LinkIo.h"

// The link over the scripted port on the fake clock, for a recording window whose port list
// stands at COM1 (/dev/ttyS0).
struct FakeLink {
    FakeLink() { view.C(Ctl::cboComNumber).intIndex = 0; }
    FakeClock clock;
    FakeSerialPort port{clock};
    FakeView view;
    LinkIo io{port, clock, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}};
};
