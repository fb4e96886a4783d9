/*
 * Converts between measurement tables and curve families, and works out which electrode a family
 * sweeps and which it steps. That comes either from the measurement type's row or, in
 * InferElectrodes, from the voltages themselves: changes are gathered in a Changes record, first
 * within curves and then between them, and ChangedElectrode reduces the record to one electrode.
 * Each curve's dblStep follows from its first point, so the functions that alter the stepped
 * electrode or the voltages set it anew.
 */
#include "FamilyBuild.h"

#include "MeasTypeTable.h"

#include <algorithm>
#include <cmath>

namespace
{

CurvePoint PointOfRow(const MeasMatrix& m, int k)
{
    CurvePoint p;
    p.dblVa = m(k, ColVa);
    p.dblVg = m(k, ColVg);
    p.dblVs = m(k, ColVs);
    p.dblVf = m(k, ColVf);
    p.dblIa = m(k, ColIa);
    p.dblIs = m(k, ColIs);
    return p;
}

// Index into Changes::blnChanged and ElectrodeOfIndex; the order here and in that array must
// agree, and IxCount must stay last as it gives their size.
enum VoltageIndex { IxVa, IxVg, IxVs, IxVf, IxCount };

constexpr Electrode ElectrodeOfIndex[IxCount] = {Electrode::Va, Electrode::Vg, Electrode::Vs,
                                                 Electrode::Vf};

// Which voltages change among the points given; Va and Vs that change and stay equal count as
// one (VaVs). Returns the electrode, or false when none or more than one changes.
struct Changes {
    // Flags are only ever added by NoteChanges, so one record sums up all the pairs of points
    // shown to it.
    bool blnChanged[IxCount] = {};
    bool blnTied = true; // Va == Vs at every point
};

// Compares exactly, without tolerance: 250.00 and 250.01 count as a change. One point with Va and
// Vs apart is enough to lose the tie for good.
void NoteChanges(Changes& ch, const CurvePoint& a, const CurvePoint& b)
{
    for (int i = 0; i < IxCount; ++i)
        if (Voltage(a, ElectrodeOfIndex[i]) != Voltage(b, ElectrodeOfIndex[i]))
            ch.blnChanged[i] = true;
    if (a.dblVa != a.dblVs || b.dblVa != b.dblVs)
        ch.blnTied = false;
}

// 0: nothing changes; 1: one electrode (in e); 2: more than one.
int ChangedElectrode(const Changes& ch, Electrode& e)
{
    int intCount = 0;
    for (int i = 0; i < IxCount; ++i) {
        if (ch.blnChanged[i]) {
            ++intCount;
            e = ElectrodeOfIndex[i];
        }
    }
    // Tied Va and Vs were counted as two and become one. If Vg changes as well, 3 - 1 leaves 2,
    // still more than one.
    if (ch.blnChanged[IxVa] && ch.blnChanged[IxVs] && ch.blnTied) {
        intCount -= 1;
        e = Electrode::VaVs;
    }
    return intCount == 0 ? 0 : intCount == 1 ? 1 : 2;
}

std::string ChangedNames(const Changes& ch)
{
    std::string s;
    for (int i = 0; i < IxCount; ++i) {
        if (!ch.blnChanged[i])
            continue;
        if (!s.empty())
            s += ", ";
        s += ElectrodeName(ElectrodeOfIndex[i]);
    }
    return s;
}

// Two electrodes that cannot be swept and stepped together: the same, or one of them tied.
bool Clash(Electrode a, Electrode b)
{
    // VaVs occupies both Va and Vs, so it clashes with either; Va against Vs alone is no clash.
    auto tied = [](Electrode t, Electrode o) {
        return t == Electrode::VaVs && (o == Electrode::Va || o == Electrode::Vs);
    };
    return a == b || tied(a, b) || tied(b, a);
}

// The electrode usually stepped with a sweep of e, and swept with a step of e.
Electrode SteppedPartner(Electrode swept)
{
    // Never returns its argument or an electrode tied to it, so using the partner always ends a
    // clash.
    return (swept == Electrode::Vg) ? Electrode::Va : Electrode::Vg;
}
Electrode SweptPartner(Electrode stepped)
{
    return (stepped == Electrode::Vg) ? Electrode::Va : Electrode::Vg;
}

} // namespace

bool ElectrodesOfMeasType(int intMeasType, Electrode& swept, Electrode& stepped)
{
    const MeasTypeRow* type = MeasTypeOf(intMeasType);
    // Leaves swept and stepped untouched; FamilyFromMatrix for a type number relies on this to
    // keep its defaults.
    if (!type)
        return false;
    // The type's row names the columns; Va and Vs following one value are VaVs.
    const auto electrode = [type](SetFrom what) {
        const MeasCol col = FirstColumnFrom(*type, what);
        // Va has to be checked against Vs first, or a tied type would come out as plain Va.
        if (col == ColVa && SetFromOf(*type, ColVs) == what)
            return Electrode::VaVs;
        return col == ColVa ? Electrode::Va : col == ColVg ? Electrode::Vg : Electrode::Vf;
    };
    swept = electrode(SetFrom::Swept);
    stepped = electrode(SetFrom::Stepped);
    return true;
}

CurveFamily FamilyFromMatrix(const MeasMatrix& m, Electrode swept, Electrode stepped,
                             const std::string& strSource)
{
    CurveFamily family;
    family.swept = swept;
    family.stepped = stepped;
    family.strSource = strSource;
    int intLastCurve = 0;
    for (int k = 0; k < MeasMatrix::Rows; ++k) {
        const int intCurve = m.Curve(k);
        if (intCurve == 0)
            break;
        // A pending row neither ends the table nor splits a curve, as intLastCurve stays the same.
        if (intCurve < 0)
            continue; // planned, not measured yet
        const CurvePoint p = PointOfRow(m, k);
        // Only the row before counts: curve numbers 1, 1, 2, 1 give three curves, the last one
        // separate from the first.
        if (family.curves.empty() || intCurve != intLastCurve) {
            Curve c;
            c.dblStep = Voltage(p, stepped);
            family.curves.push_back(std::move(c));
            intLastCurve = intCurve;
        }
        family.curves.back().points.push_back(p);
    }
    return family;
}

CurveFamily FamilyFromMatrix(const MeasMatrix& m, int intMeasType, const std::string& strSource)
{
    Electrode swept = Electrode::Va;
    Electrode stepped = Electrode::Vg;
    ElectrodesOfMeasType(intMeasType, swept, stepped);
    return FamilyFromMatrix(m, swept, stepped, strSource);
}

bool InferElectrodes(CurveFamily& family, std::string& strError)
{
    size_t intCurve = 0, intPoint = 0;
    return InferElectrodes(family, strError, intCurve, intPoint);
}

bool InferElectrodes(CurveFamily& family, std::string& strError, size_t& intCurve, size_t& intPoint)
{
    // Swept: what changes between the points of a curve.
    Changes within;
    Electrode swept = family.swept;
    for (size_t j = 0; j < family.curves.size(); ++j) {
        const Curve& c = family.curves[j];
        for (size_t i = 1; i < c.points.size(); ++i) {
            NoteChanges(within, c.points[i - 1], c.points[i]);
            Electrode e;
            // Asked after every pair, so that the indices name the first point at which a second
            // voltage is seen to change. With Va/Vs at 10/10, 20/20 and 30/25 the tie breaks at
            // point index 2, and that point is reported.
            if (ChangedElectrode(within, e) == 2) {
                intCurve = j;
                intPoint = i;
                strError =
                    "more than one voltage changes within a curve (" + ChangedNames(within) + ")";
                return false;
            }
        }
    }
    const int intWithin = ChangedElectrode(within, swept);

    // Stepped: what else differs between the first points of consecutive curves.
    Changes stepping;
    // A tie already broken within a curve stays broken here, so Va and Vs then count as two steps.
    stepping.blnTied = within.blnTied;
    Electrode stepped = family.stepped;
    for (size_t j = 1; j < family.curves.size(); ++j) {
        const Curve& a = family.curves[j - 1];
        const Curve& b = family.curves[j];
        if (a.points.empty() || b.points.empty())
            continue;
        NoteChanges(stepping, a.points.front(), b.points.front());
        // Sweeps may start at different values, which is no step. If Va starts at 0 in one curve
        // and at 5 in the next while Vg goes from -1 to -2, only Vg may remain. The flags are
        // cleared after each pair because NoteChanges can set them again.
        if (intWithin == 1) {
            if (swept == Electrode::Va || swept == Electrode::VaVs)
                stepping.blnChanged[IxVa] = false;
            if (swept == Electrode::Vs || swept == Electrode::VaVs)
                stepping.blnChanged[IxVs] = false;
            if (swept == Electrode::Vg)
                stepping.blnChanged[IxVg] = false;
            if (swept == Electrode::Vf)
                stepping.blnChanged[IxVf] = false;
        }
        Electrode e;
        if (ChangedElectrode(stepping, e) == 2) {
            intCurve = j;
            intPoint = 0;
            strError = "more than one voltage changes from curve to curve (" +
                       ChangedNames(stepping) + ")";
            return false;
        }
    }
    const int intAcross = ChangedElectrode(stepping, stepped);

    // What the values leave open stays as given, unless it clashes with what they show.
    if (intWithin == 0 && intAcross == 1 && Clash(swept, stepped))
        swept = SweptPartner(stepped);
    // In the remaining clashes the step gives way: a lone curve sweeping Vg, given with Vg
    // stepped, gets Va as its stepped electrode.
    if (Clash(swept, stepped))
        stepped = SteppedPartner(swept);
    // Written only now, after both checks have passed, so a refused family keeps its electrodes
    // and stepped values.
    family.swept = swept;
    family.stepped = stepped;
    for (Curve& c : family.curves)
        if (!c.points.empty())
            c.dblStep = Voltage(c.points.front(), stepped);
    return true;
}

MeasMatrix MatrixFromFamily(const CurveFamily& family)
{
    MeasMatrix m;
    int k = 0;
    int intCurve = 0;
    for (const Curve& c : family.curves) {
        // Skipped before counting, so that an empty curve leaves no gap in the curve numbers.
        if (c.points.empty())
            continue;
        ++intCurve;
        for (const CurvePoint& p : c.points) {
            // The limit counts points, not curves, so the table may end in the middle of a curve.
            if (k >= MeasMatrix::MaxPoints)
                return m;
            m(k, ColCurve) = intCurve;
            m(k, ColIa) = p.dblIa;
            m(k, ColIs) = p.dblIs;
            m(k, ColVf) = p.dblVf;
            m(k, ColVg) = p.dblVg;
            m(k, ColVs) = p.dblVs;
            m(k, ColVa) = p.dblVa;
            ++k;
        }
    }
    return m;
}

void ApplySetPoints(CurveFamily& family, const SetPointReadback& readback)
{
    for (Curve& curve : family.curves) {
        for (CurvePoint& p : curve.points) {
            // Replaces the set voltages in place. A second call would take the applied voltages
            // for set ones and convert them again.
            p.dblVa = readback.va(p.dblVa);
            p.dblVs = readback.vs(p.dblVs);
            p.dblVg = readback.vg(p.dblVg);
            p.dblVf = readback.vf(p.dblVf);
        }
        // Must follow the loop over the points, since the stepped value is taken from the
        // converted first point.
        if (!curve.points.empty())
            curve.dblStep = Voltage(curve.points.front(), family.stepped);
    }
    family.dblVaStep = readback.dblVaStep;
    family.dblVgStep = readback.dblVgStep;
}

double LowestGridVoltage(const CurveFamily& family)
{
    double dblLowest = 0;
    bool blnAny = false;
    for (const Curve& curve : family.curves)
        for (const CurvePoint& p : curve.points) {
            // The first point is taken as it is; comparing it with the initial 0 would give 0 for
            // a family whose grid voltages are all positive.
            dblLowest = blnAny ? std::min(dblLowest, p.dblVg) : p.dblVg;
            blnAny = true;
        }
    return dblLowest;
}
