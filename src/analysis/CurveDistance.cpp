#include "CurveDistance.h"

#include "FixedDecimals.h"
#include "Readings.h"
#include "SmallSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int SampleCount = 9; // per axis
constexpr int ScanSteps = 32;  // grid voltages tried before the crossing is bisected
constexpr int BisectSteps = 40;

bool IsAnode(Electrode e)
{
    return e == Electrode::Va || e == Electrode::VaVs;
}

// The family's anode and grid voltages as the grid's axes: true when Va is swept.
bool AnodeSwept(const CurveFamily& f)
{
    return IsAnode(f.swept);
}

bool UsableFamily(const CurveFamily& f)
{
    return (IsAnode(f.swept) && f.stepped == Electrode::Vg) ||
           (f.swept == Electrode::Vg && IsAnode(f.stepped));
}

// The current at (va, vg), false where not measured.
bool CurrentAt(const FamilyGrid& grid, bool blnAnodeSwept, double va, double vg, double& dblI)
{
    return blnAnodeSwept ? grid.ValueAt(va, vg, dblI) : grid.ValueAt(vg, va, dblI);
}

// The grid voltage at which the current at va is dblTarget; the current rises with the grid
// voltage, so the first readable crossing found from the most negative grid voltage is taken.
double GridVoltageFor(const FamilyGrid& grid, bool blnAnodeSwept, double va, double dblTarget)
{
    const double dblLow = blnAnodeSwept ? grid.SLow() : grid.XLow();
    const double dblHigh = blnAnodeSwept ? grid.SHigh() : grid.XHigh();
    if (!(dblHigh > dblLow))
        return NaN;
    double dblPrevVg = NaN, dblPrevI = NaN;
    for (int k = 0; k <= ScanSteps; ++k) {
        const double vg = dblLow + (dblHigh - dblLow) * k / ScanSteps;
        double dblI = 0;
        if (!CurrentAt(grid, blnAnodeSwept, va, vg, dblI)) {
            dblPrevVg = NaN;
            continue;
        }
        if (dblI == dblTarget)
            return vg;
        if (std::isfinite(dblPrevVg) && dblPrevI < dblTarget && dblI > dblTarget) {
            double lo = dblPrevVg, hi = vg;
            for (int b = 0; b < BisectSteps; ++b) {
                const double mid = (lo + hi) / 2;
                double dblMid = 0;
                if (!CurrentAt(grid, blnAnodeSwept, va, mid, dblMid))
                    return NaN;
                (dblMid < dblTarget ? lo : hi) = mid;
            }
            return (lo + hi) / 2;
        }
        dblPrevVg = vg;
        dblPrevI = dblI;
    }
    return NaN;
}

// The largest current read at va over the grid voltages measured there; 0 where none.
double LargestCurrent(const FamilyGrid& grid, bool blnAnodeSwept, double va)
{
    const double dblLow = blnAnodeSwept ? grid.SLow() : grid.XLow();
    const double dblHigh = blnAnodeSwept ? grid.SHigh() : grid.XHigh();
    double dblMax = 0;
    for (int k = 0; k <= ScanSteps; ++k) {
        double dblI = 0;
        if (CurrentAt(grid, blnAnodeSwept, va, dblLow + (dblHigh - dblLow) * k / ScanSteps, dblI))
            dblMax = std::max(dblMax, dblI);
    }
    return dblMax;
}

// A family of the lot checked and [dblVaLow, dblVaHigh] narrowed to its anode voltages; false
// with strError for a family the curve distance cannot compare.
bool NarrowToFamily(const CurveFamily& f, Current current, double& dblVaLow, double& dblVaHigh,
                    std::string& strError)
{
    if (!UsableFamily(f)) {
        strError = f.strSource +
                   ": the curve distance needs a family swept in Va or Vg and stepped in the "
                   "other, not " +
                   FamilyKind(f);
        return false;
    }
    const FamilyGrid grid(f, current);
    if (grid.Empty()) {
        strError = f.strSource + ": holds no measured points";
        return false;
    }
    const bool blnAnodeSwept = AnodeSwept(f);
    dblVaLow = std::max(dblVaLow, blnAnodeSwept ? grid.XLow() : grid.SLow());
    dblVaHigh = std::min(dblVaHigh, blnAnodeSwept ? grid.XHigh() : grid.SHigh());
    return true;
}

} // namespace

LotSampler::LotSampler(Current current, const std::optional<CurveRange>& range)
    : current(current), range(range)
{
    dblVaLow = range ? range->dblVaLow : -std::numeric_limits<double>::infinity();
    dblVaHigh = range ? range->dblVaHigh : std::numeric_limits<double>::infinity();
}

bool LotSampler::Narrow(const CurveFamily& f, std::string& strError)
{
    if (!NarrowToFamily(f, current, dblVaLow, dblVaHigh, strError))
        return false;
    if (range)
        dblRes = std::max(dblRes, CurrentResolution(f, current));
    ++intFamilies;
    return true;
}

bool LotSampler::Spanned(std::string& strError)
{
    if (intFamilies == 0 || !(dblVaHigh >= dblVaLow)) {
        strError = range ? "The curves of the lot share no anode voltage within Va " +
                               FormatNumber(range->dblVaLow) + " to " +
                               FormatNumber(range->dblVaHigh) + " V"
                         : "The curves of the lot share no range of anode voltage";
        return false;
    }
    if (range)
        return true;
    dblVa.clear();
    for (int k = 0; k < SampleCount; ++k)
        dblVa.push_back(dblVaLow + (dblVaHigh - dblVaLow) * k / (SampleCount - 1));
    dblTop.assign(dblVa.size(), std::numeric_limits<double>::infinity());
    return true;
}

void LotSampler::Top(const CurveFamily& f)
{
    const FamilyGrid grid(f, current);
    for (size_t k = 0; k < dblVa.size(); ++k)
        dblTop[k] = std::min(dblTop[k], LargestCurrent(grid, AnodeSwept(f), dblVa[k]));
}

bool LotSampler::Samples(CurveSamples& samples, std::string& strError) const
{
    samples = CurveSamples{};
    samples.current = current;
    if (range) {
        samples.blnKeepOffset = true;
        // Near cut-off the grid voltage of a current is poorly defined: currents within three
        // resolution steps of 0 are left out.
        const double dblILow = std::max(range->dblILow, 3 * dblRes);
        if (!(dblILow <= range->dblIHigh)) {
            strError = "The window's currents, " + FormatNumber(range->dblILow) + " to " +
                       FormatNumber(range->dblIHigh) +
                       " mA, lie within three resolution steps of 0";
            return false;
        }
        for (int k = 0; k < SampleCount; ++k)
            for (int j = 0; j < SampleCount; ++j) {
                samples.dblVa.push_back(dblVaLow + (dblVaHigh - dblVaLow) * k / (SampleCount - 1));
                samples.dblI.push_back(dblILow +
                                       (range->dblIHigh - dblILow) * j / (SampleCount - 1));
            }
        return true;
    }
    const double dblOverall = *std::max_element(dblTop.begin(), dblTop.end());
    for (size_t k = 0; k < dblVa.size(); ++k) {
        if (!(dblTop[k] > 0.2 * dblOverall))
            continue;
        for (int j = 0; j < SampleCount; ++j) {
            samples.dblVa.push_back(dblVa[k]);
            samples.dblI.push_back(dblTop[k] * (0.25 + 0.65 * j / (SampleCount - 1)));
        }
    }
    if (samples.dblVa.empty()) {
        strError = "The curves of the lot share no range of current";
        return false;
    }
    return true;
}

namespace
{

bool SamplesOf(const std::vector<const CurveFamily*>& lot, LotSampler& sampler,
               CurveSamples& samples, std::string& strError)
{
    for (const CurveFamily* f : lot)
        if (!sampler.Narrow(*f, strError))
            return false;
    if (!sampler.Spanned(strError))
        return false;
    if (sampler.NeedsTops())
        for (const CurveFamily* f : lot)
            sampler.Top(*f);
    return sampler.Samples(samples, strError);
}

} // namespace

bool LotCurveSamples(const std::vector<const CurveFamily*>& lot, Current current,
                     CurveSamples& samples, std::string& strError)
{
    LotSampler sampler(current);
    return SamplesOf(lot, sampler, samples, strError);
}

bool LotCurveSamples(const std::vector<const CurveFamily*>& lot, Current current,
                     const CurveRange& range, CurveSamples& samples, std::string& strError)
{
    LotSampler sampler(current, range);
    return SamplesOf(lot, sampler, samples, strError);
}

std::vector<double> CurveSignature(const CurveFamily& family, const CurveSamples& samples)
{
    const FamilyGrid grid(family, samples.current);
    const bool blnAnodeSwept = AnodeSwept(family);
    std::vector<double> vg;
    vg.reserve(2 * samples.dblVa.size());
    for (size_t k = 0; k < samples.dblVa.size(); ++k)
        vg.push_back(GridVoltageFor(grid, blnAnodeSwept, samples.dblVa[k], samples.dblI[k]));
    if (samples.blnKeepOffset)
        for (size_t k = 0; k < samples.dblVa.size(); ++k)
            vg.push_back(-vg[k]);
    return vg;
}

double CurveDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    // Two passes over the samples read on both, summing in the same order as a list of the
    // differences would: no list is made, as a lot's search reads many pairs.
    const size_t n = std::min(a.size(), b.size());
    size_t intRead = 0;
    double dblMean = 0;
    for (size_t k = 0; k < n; ++k)
        if (std::isfinite(a[k]) && std::isfinite(b[k])) {
            dblMean += a[k] - b[k];
            ++intRead;
        }
    if (intRead < 3)
        return NaN;
    dblMean /= static_cast<double>(intRead);
    double dblSquares = 0;
    for (size_t k = 0; k < n; ++k)
        if (std::isfinite(a[k]) && std::isfinite(b[k])) {
            const double x = a[k] - b[k];
            dblSquares += (x - dblMean) * (x - dblMean);
        }
    return std::sqrt(dblSquares / static_cast<double>(intRead));
}
