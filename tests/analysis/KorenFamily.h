#pragma once

#include "CurveFamily.h"
#include "SetPointReadback.h"

#include <cmath>
#include <vector>

// The triode equation of a 12AX7-like tube and its derivatives, in mA and V:
// E1 = (Va/KP) ln(1 + exp(KP (1/MU + Vg / sqrt(KVB + Va^2)))), Ia = 2 E1^EX / KG1.
struct KorenTriode {
    double MU = 100, EX = 1.4, KG1 = 1060, KP = 600, KVB = 300;

    struct Value {
        double ia;  // mA
        double dVa; // dIa/dVa, mA/V
        double dVg; // dIa/dVg, mA/V
    };
    Value At(double va, double vg) const
    {
        const double r = std::sqrt(KVB + va * va);
        const double u = KP * (1 / MU + vg / r);
        const double soft = u > 40 ? u : std::log1p(std::exp(u));
        const double sigma = 1 / (1 + std::exp(-u));
        const double e1 = va / KP * soft;
        const double de1dvg = va * sigma / r;
        const double de1dva = soft / KP - sigma * vg * va * va / (r * r * r);
        const double dia = 2 * EX * std::pow(e1, EX - 1) / KG1 * 1000;
        return {2 * std::pow(e1, EX) / KG1 * 1000, dia * de1dva, dia * de1dvg};
    }
};

// A family of the model: Ia(Va) with one curve per Vg (blnAnodeSwept), or Ia(Vg) with one
// curve per Va. Is = dblScreenShare * Ia stands in for a screen current. With applied, the
// currents are the model's at the voltages the instrument applies for the set-points, as it
// measures them; the points keep the set-points, as the table and the file do.
inline CurveFamily KorenFamily(bool blnAnodeSwept, const std::vector<double>& dblSteps,
                               const std::vector<double>& dblSweep, double dblScreenShare = 0,
                               double dblScale = 1, const SetPointReadback* applied = nullptr)
{
    const KorenTriode tube;
    CurveFamily f;
    f.swept = blnAnodeSwept ? Electrode::Va : Electrode::Vg;
    f.stepped = blnAnodeSwept ? Electrode::Vg : Electrode::Va;
    for (double s : dblSteps) {
        Curve c;
        c.dblStep = s;
        for (double x : dblSweep) {
            CurvePoint p;
            p.dblVa = blnAnodeSwept ? x : s;
            p.dblVg = blnAnodeSwept ? s : x;
            p.dblVs = 0;
            p.dblVf = 12.6;
            p.dblIa = (applied ? tube.At(applied->va(p.dblVa), applied->vg(p.dblVg))
                               : tube.At(p.dblVa, p.dblVg))
                          .ia *
                      dblScale;
            p.dblIs = p.dblIa * dblScreenShare;
            c.points.push_back(p);
        }
        f.curves.push_back(c);
    }
    return f;
}

// from, from + step, ... up to and with to.
inline std::vector<double> Steps(double from, double to, double step)
{
    std::vector<double> v;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        v.push_back(from + i * step);
    return v;
}
