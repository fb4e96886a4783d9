#pragma once

#include "TubeTable.h"

#include <cstdint>

// One individual tube of a type, as a lot from the factory holds them: its perveance (the
// cathode stream's scale, 1 / Kg1 and 1 / Kg2) and its amplification factor mu each off the
// type's value by a share drawn at random. The tolerance is the bound: each share is drawn
// from a normal distribution of standard deviation half the tolerance, and drawn again when it
// falls beyond it, so every tube lies within the tolerance and about 72 % of them within half
// of it. The draw depends on the seed alone (its own generator, not the noise's), and is the
// same on every platform: the raw Mersenne Twister output is turned into normal numbers here,
// not by the standard library's distributions, whose results differ between libraries.
struct TubeSpread {
    double dblPerveance = 0.0; // share off the type's value, -0.05 for 5 % below
    double dblMu = 0.0;
};

// No spread for a tolerance of 0 (or less).
TubeSpread DrawSpread(double dblTolerancePct, uint32_t intSeed);

// The type's parameters with the spread applied.
TubeParams IndividualTube(const TubeParams& type, const TubeSpread& spread);
