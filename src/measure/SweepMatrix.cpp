#include "SweepMatrix.h"

#include "MeasTypeTable.h"

#include <algorithm>
#include <cmath>

namespace
{

// Writes the four set-points of one point: V the swept value, S the curve's stepping value,
// each electrode as the type's row sets it.
void PutSetPoints(const SetupState& setup, MeasMatrix& m, int j, double V, double S)
{
    const MeasTypeRow* type = MeasTypeOf(setup.intMeasType);
    const SetPoints p =
        type ? SetPointsOf(*type, V, S, setup.dblConst1, setup.dblConst2) : SetPoints{};
    m(j, ColVf) = p.dblVf;
    m(j, ColVg) = p.dblVg;
    m(j, ColVs) = p.dblVs;
    m(j, ColVa) = p.dblVa;
}

} // namespace

void ComposeMatrix(const SetupState& setup, const MeasOptions& meas, TableState& tables)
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
            if (!meas.blnLog)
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
