#include "SweepMatrix.h"

#include <algorithm>
#include <cmath>

namespace
{

// Writes the four set-points of one point: V the swept value, S the curve's stepping value,
// each constant into the column of the electrode its caption names.
void PutSetPoints(const SetupState& setup, MeasMatrix& m, int j, double V, double S)
{
    double dblVf = 0, dblVg = 0, dblVs = 0, dblVa = 0;
    switch (setup.intMeasType) {
    case 0: // sweep Vg, step Va; Const1 Vs, Const2 Vf
        dblVf = setup.dblConst2, dblVg = V, dblVs = setup.dblConst1, dblVa = S;
        break;
    case 1: // sweep Vg, step Va = Vs; Const1 Vf
        dblVf = setup.dblConst1, dblVg = V, dblVs = S, dblVa = S;
        break;
    case 2: // sweep Va, step Vg; Const1 Vs, Const2 Vf
        dblVf = setup.dblConst2, dblVg = S, dblVs = setup.dblConst1, dblVa = V;
        break;
    case 3: // sweep Va = Vs, step Vg; Const1 Vf
        dblVf = setup.dblConst1, dblVg = S, dblVs = V, dblVa = V;
        break;
    case 4: // sweep Vf, step Vg; Const1 Va, Const2 Vs
        dblVf = V, dblVg = S, dblVs = setup.dblConst2, dblVa = setup.dblConst1;
        break;
    default:
        break;
    }
    m(j, ColVf) = dblVf;
    m(j, ColVg) = dblVg;
    m(j, ColVs) = dblVs;
    m(j, ColVa) = dblVa;
}

} // namespace

void ComposeMatrix(const SetupState& setup, TableState& tables, const Ui& ui)
{
    MeasMatrix& m = tables.dblMatrix;
    // Only the row states are cleared; currents stay until their point is measured again.
    for (int r = 0; r < MeasMatrix::Rows; ++r)
        m(r, ColCurve) = 0;
    tables.rowSense.fill({});

    const int n = setup.intNintervals;
    if (n < 1)
        return; // no sweep to plan
    const int intCurves = std::clamp<int>(setup.intVar2Count, 0, AppState::MaxVar2);

    int j = 0;
    for (int c = 0; c < intCurves; ++c) {
        const double S = setup.dblVar2[static_cast<size_t>(c)];
        for (int k = 0; k <= n; ++k) {
            const double d = setup.dblVar1Stop - setup.dblVar1Start;
            double V;
            if (!ui.IsChecked(Ctl::chkMeasLog))
                V = k * (d / n) + setup.dblVar1Start;
            else
                V = std::exp(std::log(d + 1) * k / n) - 1 + setup.dblVar1Start; // crowds at start
            if (j >= MeasMatrix::MaxPoints)
                continue; // beyond the 200th point: dropped
            m(j, ColCurve) = -(c + 1);
            PutSetPoints(setup, m, j, V, S);
            ++j;
        }
    }
}

int LeaveOutRestOfCurve(TableState& tables, int i)
{
    MeasMatrix& m = tables.dblMatrix;
    if (i < 0 || i >= MeasMatrix::Rows)
        return 0;
    const int intCurve = std::abs(m.Curve(i));
    int intEnd = i + 1; // first row after the curve's pending rest
    while (intEnd < MeasMatrix::MaxPoints && m.Curve(intEnd) == -intCurve && intCurve != 0)
        ++intEnd;
    const int intGone = intEnd - (i + 1);
    if (intGone == 0)
        return 0;
    for (int r = i + 1; r < MeasMatrix::Rows; ++r) {
        const int intFrom = r + intGone;
        for (int c = 0; c < MeasMatrix::Cols; ++c)
            m(r, c) = intFrom < MeasMatrix::Rows ? m(intFrom, c) : 0.0;
        tables.rowSense[static_cast<size_t>(r)] =
            intFrom < MeasMatrix::Rows ? tables.rowSense[static_cast<size_t>(intFrom)] : RowSense{};
    }
    return intGone;
}
