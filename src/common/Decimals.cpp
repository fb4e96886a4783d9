#include "Decimals.h"

#include <cmath>

double Decimals(double dblInvar, int i)
{
    double dblScale = 0;
    switch (i) {
    case 1: dblScale = 10; break;
    case 2: dblScale = 100; break;
    case 3: dblScale = 1000; break;
    default: return 0;
    }
    return std::floor(dblInvar * dblScale) / dblScale;
}
