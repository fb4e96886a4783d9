#pragma once

#include <string>
#include <vector>

// A family of measured curves, the one input of everything the analysis reads from a
// measurement: small-signal parameters, comparison and fitting. Qt-free.
//
// A family comes from the current measurement table, the stored table or a data file. Each
// curve holds the points of one stepped value in sweep order; every point carries all four
// set voltages, so the held voltages (Vs, Vf) are known wherever they are needed.

// The electrode a voltage is applied to. VaVs: anode and screen grid tied together.
enum class Electrode { Va, Vg, Vs, Vf, VaVs };

struct CurvePoint {
    double dblVa = 0; // V, set
    double dblVg = 0; // V, set
    double dblVs = 0; // V, set
    double dblVf = 0; // V, set
    double dblIa = 0; // mA, measured
    double dblIs = 0; // mA, measured
    // The reading sat at the top of its converter range: the current was that much or more.
    bool blnIaClipped = false;
    bool blnIsClipped = false;
};

struct Curve {
    double dblStep = 0;             // the stepped electrode's voltage for this curve
    std::vector<CurvePoint> points; // in the order measured (the sweep's order)
};

// The kind of file a family was read from. Instrument: this instrument's data file (.ovd), or
// a table of its own; the others are foreign and keep their voltages as they are given.
enum class CurveFormat { Instrument, PsuTracer, Csv };

// Where a family came from, as its file tells it.
struct FamilyOrigin {
    CurveFormat format = CurveFormat::Instrument;
    std::string strFileName; // the file's name as given, without its folder; empty for a table
    std::string strSample;   // the sample's name where the file gives one
    std::string strDate;     // the date the file gives, as written
};

struct CurveFamily {
    Electrode swept = Electrode::Va;
    Electrode stepped = Electrode::Vg;
    std::vector<Curve> curves; // in the order of the stepping values
    std::string strSource;     // where it came from: "current", "stored", or a file name
    // The current resolution, mA: the converter step of the range read where it is known, 0
    // where not (a file: CurrentResolution finds it from the readings).
    double dblIaStep = 0;
    double dblIsStep = 0;
    // V, one set-point code of the anode (and screen) and of the grid where the instrument set
    // the voltages (ApplySetPoints): a voltage asked for within one step of a measured one is
    // that one. 0 where not known (a foreign family): its own values, exactly.
    double dblVaStep = 0;
    double dblVgStep = 0;
    FamilyOrigin origin;
};

// A family from another tool's file: its voltages are what the tube saw, not this instrument's
// converter codes, and this instrument's limits do not bind it.
inline bool IsForeign(const CurveFamily& family)
{
    return family.origin.format != CurveFormat::Instrument;
}

// The voltage of an electrode at a point (Va for tied anode and screen).
inline double Voltage(const CurvePoint& p, Electrode e)
{
    switch (e) {
    case Electrode::Va:
    case Electrode::VaVs:
        return p.dblVa;
    case Electrode::Vg:
        return p.dblVg;
    case Electrode::Vs:
        return p.dblVs;
    case Electrode::Vf:
        return p.dblVf;
    }
    return 0;
}

// The short name users read: "Va", "Vg", "Vs", "Vf", "Va=Vs".
inline const char* ElectrodeName(Electrode e)
{
    switch (e) {
    case Electrode::Va:
        return "Va";
    case Electrode::Vg:
        return "Vg";
    case Electrode::Vs:
        return "Vs";
    case Electrode::Vf:
        return "Vf";
    case Electrode::VaVs:
        return "Va=Vs";
    }
    return "";
}
