#pragma once

#include "SpiceExport.h"

#include <QString>

// What --spice writes beside the model: the dialect (--dialect), the pin order (--pins), the
// interelectrode capacitances (--caps) and whether an implausible fit is written all the same
// (--force).
struct SpiceFileOptions {
    SpiceDialect dialect = SpiceDialect::Ngspice;
    SpicePins pins = SpicePins::Standard;
    SpiceCaps caps;
    bool blnForce = false;
};

// "Cgk=1.6p,Cga=1.7p,Cak=0.46p" (Cg2 for a pentode's screen too): each value in farads, with
// an optional SPICE scale letter (p, n, u) and an optional "F". False with an error line.
bool ParseCaps(const QString& strValue, SpiceCaps& caps, QString& strError);

// "koren" or "standard".
bool ParsePins(const QString& strValue, SpicePins& pins, QString& strError);
