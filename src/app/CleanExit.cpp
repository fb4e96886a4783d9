#include "CleanExit.h"

#include "InstrumentCommands.h"
#include "RunControl.h"

void SwitchOffAndClose(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    // Abort in RunFilamentOn: the filament-off command, with its warnings if it fails.
    if (st.run.intRunState == RunFilamentOn)
        cmdMeasStop_Click(st, view, pump, io);
    else if (st.run.blnFilamentUnsure && InstrumentFree(st.run, io, InstrumentUse::Command))
        st.run.blnFilamentUnsure = !TurnOffFilament(view, io); // the failed one, once more
    io.port.Close();
}
