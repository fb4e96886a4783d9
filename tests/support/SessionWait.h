#pragma once

#include "Form1.h"

#include <QTest>

// A click on the start, Abort or esc button asks the window's run session and returns at once:
// waits until the session is at rest again (the run, the filament command, the bias test over),
// the events meanwhile processed as the program's own loop would. False after intMs.
inline bool WaitForRest(Form1& form, int intMs = 120000)
{
    return QTest::qWaitFor([&form] { return form.Session().AtRest(); }, intMs);
}
