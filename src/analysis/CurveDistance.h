#pragma once

#include "CurveFamily.h"
#include "FamilyGrid.h"

#include <optional>
#include <string>
#include <vector>

// The whole-curve distance of two tubes: at sample points (an anode voltage and a current),
// the grid voltage that gives that current on each tube; the distance is the RMS of the
// differences of those grid voltages after their mean is taken off, so that two tubes whose
// curves differ only by a bias shift are at distance 0. Read only where both were measured.

// The lot's sample points: anode voltages over the range every family measured, and at each
// currents from 25 to 90 % of the smallest of the families' largest currents there (anode
// voltages where that is below a fifth of the largest are left out: near cut-off the grid
// voltage of a current is poorly defined).
struct CurveSamples {
    Current current = Current::Ia;
    std::vector<double> dblVa;  // V, one per sample
    std::vector<double> dblI;   // mA, one per sample
    bool blnKeepOffset = false; // the distance counts a bias shift (a window was given)
};

// False with a message naming the file (its strSource) when a family is not swept or stepped
// in Va and Vg, or when the families share no anode voltage range.
bool LotCurveSamples(const std::vector<const CurveFamily*>& lot, Current current,
                     CurveSamples& samples, std::string& strError);

// A window of the curves: anode voltages and currents (mA) from low to high.
struct CurveRange {
    double dblVaLow = 0, dblVaHigh = 0;
    double dblILow = 0, dblIHigh = 0;
};

// Sample points over the window instead (SampleCount anode voltages across it, as many
// currents across it at each, those above the resolution only), with blnKeepOffset: the
// distance is then the RMS of the grid voltage differences themselves, a bias shift included.
// False with a message when a family is not swept or stepped in Va and Vg, or when the lot
// shares no measured anode voltage within the window.
bool LotCurveSamples(const std::vector<const CurveFamily*>& lot, Current current,
                     const CurveRange& range, CurveSamples& samples, std::string& strError);

// The same sample points found a family at a time, for a lot read in passes rather than held
// whole: each family given to Narrow in the lot's order, then Spanned, then where NeedsTops()
// each family again to Top, then Samples. Without a range, the whole curves'.
class LotSampler
{
public:
    explicit LotSampler(Current current, const std::optional<CurveRange>& range = std::nullopt);
    // False with the message naming a family the distance cannot compare.
    bool Narrow(const CurveFamily& family, std::string& strError);
    // False where the lot shares no anode voltage.
    bool Spanned(std::string& strError);
    bool NeedsTops() const { return !range; }
    void Top(const CurveFamily& family);
    // False where the lot shares no current to sample.
    bool Samples(CurveSamples& samples, std::string& strError) const;

private:
    Current current;
    std::optional<CurveRange> range;
    size_t intFamilies = 0;
    double dblVaLow = 0, dblVaHigh = 0;
    double dblRes = 0;                 // mA, the coarsest family's current resolution
    std::vector<double> dblVa, dblTop; // whole curves: the sample voltages, least largest current
};

// The grid voltage giving each sample's current at its anode voltage, NaN where the family
// does not reach it; where the samples keep the offset, followed by the same voltages
// negated, so that the differences of two signatures average to 0 and CurveDistance, which
// takes their mean off, gives the RMS of the differences themselves.
std::vector<double> CurveSignature(const CurveFamily& family, const CurveSamples& samples);

// V; NaN when fewer than three samples were read on both.
double CurveDistance(const std::vector<double>& a, const std::vector<double>& b);
