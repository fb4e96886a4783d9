#include "CleanExit.h"

#include "InstrumentCommands.h"
#include "RunControl.h"

void SwitchOffAndClose(AppState& st, Ui& ui, EventPump& pump, LinkIo& io)
{
    // Abort in RunFilamentOn: the filament-off command, with its warnings if it fails.
    if (st.run.intRunState == RunFilamentOn)
        cmdMeasStop_Click(st, ui, pump, io);
    else if (st.run.blnFilamentUnsure && InstrumentFree(st.run, io, InstrumentUse::Command))
        st.run.blnFilamentUnsure = !TurnOffFilament(ui, io); // the failed one, once more
    io.port.Close();
}
