#include "CleanExit.h"

#include "RunControl.h"

void SwitchOffAndClose(AppState& st, Ui& ui, EventPump& pump, LinkIo& io)
{
    // Abort in RunFilamentOn: the filament-off command, with its warnings if it fails.
    if (st.run.intRunState == RunFilamentOn)
        cmdMeasStop_Click(st, ui, pump, io);
    io.port.Close();
}
