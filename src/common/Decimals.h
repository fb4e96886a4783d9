#pragma once

// The value cut toward minus infinity to i decimals (the name is the one the panel's readings,
// the data file and the documentation know, kept on purpose though it floors):
// Int(dblInvar * 10^i) / 10^i for i = 1, 2 or 3 (Int rounds toward minus infinity:
// -2.345 with i = 2 gives -2.35, 12.3456 gives 12.34); 0 for any other i.
double Decimals(double dblInvar, int i);
