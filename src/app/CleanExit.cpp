#include "CleanExit.h"

#include "RunControl.h"

void SwitchOffAndClose(AppState& st, Ui& ui, LinkIo& io)
{
    // Abort in RunFilamentOn: the filament-off command, with its warnings if it fails.
    if (st.run.intRunState == RunFilamentOn && !st.run.blnInRun)
        cmdMeasStop_Click(st, ui, io);
    io.port.Close();
}
