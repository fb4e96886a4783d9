#pragma once

#include "MeasMatrix.h"

// Writes one planned or measured row of the table: curve (negative pending, positive
// measured), Ia, Is, Vf, Vg, Vs, Va.
inline void SetRow(MeasMatrix& m, int k, double c, double ia, double is, double vf, double vg,
                   double vs, double va)
{
    m(k, ColCurve) = c;
    m(k, ColIa) = ia;
    m(k, ColIs) = is;
    m(k, ColVf) = vf;
    m(k, ColVg) = vg;
    m(k, ColVs) = vs;
    m(k, ColVa) = va;
}
