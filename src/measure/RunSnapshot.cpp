/*
 * Takes a copy of the set-up, boxes and protection when a run starts, and later compares that copy
 * with the live state to tell the user once that a change will not affect the running measurement.
 * TakeRunSnapshot has to run first: until blnTaken is set, ChangedSinceRunStart reports nothing.
 * NoteChangeDuringRun builds its notice from that list, and blnChangeShown in the snapshot keeps
 * it to one per snapshot.
 */
#include "RunSnapshot.h"

namespace
{

bool SameSetup(const SetupState& a, const SetupState& b)
{
    if (a.intMeasType != b.intMeasType || a.dblVar1Start != b.dblVar1Start ||
        a.dblVar1Stop != b.dblVar1Stop || a.intNintervals != b.intNintervals ||
        a.intVar2Count != b.intVar2Count || a.dblConst1 != b.dblConst1 ||
        a.dblConst2 != b.dblConst2)
        return false;
    // The counts are equal by now, so a's count serves both; entries beyond it are ignored, as
    // they are not in use.
    for (int c = 0; c < a.intVar2Count && c < SetupState::MaxVar2; ++c)
        if (a.dblVar2[static_cast<size_t>(c)] != b.dblVar2[static_cast<size_t>(c)])
            return false;
    return true;
}

// The settings a run reads after its start; the soft start acts before it.
bool SameProtection(const ProtectionState& a, const ProtectionState& b)
{
    return a.dblPaMax == b.dblPaMax && a.dblPg2Max == b.dblPg2Max && a.dblIaMax == b.dblIaMax &&
           a.dblWarmUp == b.dblWarmUp && a.blnAutoRange == b.blnAutoRange &&
           a.blnSafeIdle == b.blnSafeIdle;
}

} // namespace

void TakeRunSnapshot(AppState& st)
{
    st.snapshot.blnTaken = true;
    st.snapshot.setup = st.setup;
    st.snapshot.meas = st.meas;
    st.snapshot.protection = st.protection;
    st.snapshot.blnChangeShown = false;
}

QStringList ChangedSinceRunStart(const AppState& st)
{
    const RunSnapshot& s = st.snapshot;
    QStringList names;
    if (!s.blnTaken)
        return names;
    // The log box lives in the measuring options but is named as part of the set-up.
    if (!SameSetup(s.setup, st.setup) || s.meas.blnLog != st.meas.blnLog)
        names << QStringLiteral("the set-up");
    if (s.meas.blnIaHigh != st.meas.blnIaHigh)
        names << QStringLiteral("Ia > 20 mA");
    if (s.meas.blnIsHigh != st.meas.blnIsHigh)
        names << QStringLiteral("Is > 5 mA");
    if (!SameProtection(s.protection, st.protection))
        names << QStringLiteral("the protection");
    return names;
}

void NoteChangeDuringRun(AppState& st, MainView& view)
{
    if (!st.run.blnInRun || st.run.blnHeating || st.snapshot.blnChangeShown)
        return;
    const QStringList names = ChangedSinceRunStart(st);
    if (names.isEmpty())
        return;
    // Set before the notice is shown, so a call arriving while it is being shown returns early.
    st.snapshot.blnChangeShown = true;
    view.ShowNotice(QStringLiteral("Changed during the run: %1. This run goes on as it started; "
                                   "the change applies from the next run.")
                        .arg(names.join(QStringLiteral(", "))));
}
