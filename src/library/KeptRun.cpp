/*
 * Turns a run held in the application state into the record the library stores, and tells whether
 * a run is complete. Both functions walk the table from row 0 and rely on the sign of Curve(k):
 * positive is measured, negative pending, zero the end of the used rows.
 */
#include "KeptRun.h"

bool RunIsFinished(const MeasMatrix& m)
{
    if (m.Curve(0) <= 0)
        return false;
    // Curves 1, 1, 2, 0 pass; 1, 1, -2 fail.
    for (int k = 0; k < MeasMatrix::Rows && m.Curve(k) != 0; ++k)
        if (m.Curve(k) < 0)
            return false;
    return true;
}

KeptMeasurement KeptRun(const AppState& st, const QByteArray& bytes, const QDateTime& measured,
                        const QString& strProgramVersion)
{
    KeptMeasurement item;
    item.bytes = bytes;
    item.measured = measured.toUTC();
    item.strProgramVersion = strProgramVersion;
    // What the run measured with, not what the window shows now.
    const SetupState& setup = st.snapshot.setup;
    const MeasOptions& meas = st.snapshot.meas;
    KeptSetup s;
    s.intMeasType = setup.intMeasType;
    s.dblVar1Start = setup.dblVar1Start;
    s.dblVar1Stop = setup.dblVar1Stop;
    s.intNintervals = setup.intNintervals;
    s.blnLog = meas.blnLog;
    s.dblVar2.assign(setup.dblVar2.begin(), setup.dblVar2.begin() + setup.intVar2Count);
    s.dblConst1 = setup.dblConst1;
    s.dblConst2 = setup.dblConst2;
    s.dblDelay = setup.dblDelay;
    s.blnIa20mA = meas.blnIaHigh;
    s.blnIs5mA = meas.blnIsHigh;
    item.setup = s;
    // The file holds the leading measured rows, one line each, in table order.
    for (int k = 0; k < MeasMatrix::Rows && st.tables.dblMatrix.Curve(k) > 0; ++k) {
        const RowSense& sense = st.tables.rowSense[size_t(k)];
        if (sense.blnIaAtLimit || sense.blnIsAtLimit)
            item.flags.push_back({k + 1, sense.blnIaAtLimit, sense.blnIsAtLimit});
    }
    return item;
}
