/*
 * Writes a solved stage as the text of an ngspice deck. StageDeckText first settles the cathode
 * and output nodes from the bias and the load, then appends the comment header, the model's
 * subcircuit, the circuit and the control block, which share those node names. The circuit, tube
 * and result passed in must belong to the same solve, since the header quotes the result beside
 * the circuit.
 */
#include "StageSpice.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"

#include <cstdio>

namespace
{

// Twelve significant digits and no suffix: 2.2 megohm is written 2200000, because SPICE reads a
// suffix M as milli.
std::string Num(double dbl)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", dbl);
    return buf;
}

} // namespace

std::string ResistanceText(double dblOhm)
{
    const char* strPrefix = "";
    double dblValue = dblOhm;
    if (dblOhm >= 1e6) {
        strPrefix = "M";
        dblValue = dblOhm / 1e6;
    } else if (dblOhm >= 1e3) {
        strPrefix = "k";
        dblValue = dblOhm / 1e3;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g%s", dblValue, strPrefix);
    return buf;
}

std::string StageCircuitLine(const StageCircuit& c)
{
    std::string s = "B+ " + FormatNumber(c.dblBplus) + " V, Ra " + ResistanceText(c.dblRa);
    if (c.bias == StageBias::Cathode)
        s += ", Rk " + ResistanceText(c.dblRk) + (c.blnBypassed ? " bypassed" : " unbypassed");
    else
        s += ", Vg " + FormatNumber(c.dblVgFixed) + " V";
    if (c.dblRl > 0)
        s += ", RL " + ResistanceText(c.dblRl);
    return s;
}

std::string StageDeckText(const SpiceModelInfo& model, const StageTube& tube, const StageCircuit& c,
                          const StageResult& r)
{
    const bool blnPentode = tube.kind == TubeModelKind::Pentode;
    const bool blnCathode = c.bias == StageBias::Cathode;
    const bool blnLoad = c.dblRl > 0;
    const std::string strName = SpiceName(model.strName);
    const std::string strK = blnCathode ? "k" : "0";
    // Without a load there is no coupling capacitor, and the output is taken at the anode itself.
    const std::string strOut = blnLoad ? "out" : "a";
    const double dblVgDc = blnCathode ? 0.0 : c.dblVgFixed;

    std::string s;
    s += "* Common-cathode stage of " + strName + ": " + StageCircuitLine(c) + "\n";
    if (blnPentode)
        s += "* Screen held at Vs " + FormatNumber(tube.dblVs) + " V above the cathode\n";
    s += "* The large capacitors stand for ideal ones: open at DC, short over the signal\n";
    s += "* The program's own results on the same model: Va " + FormatFixed(r.dblVa, 3) +
         " V, Vg " + FormatFixed(r.dblVg, 4) + " V, Ia " + FormatFixed(r.dblIa, 4) + " mA, gain " +
         FormatFixed(r.dblGain, 3);
    if (r.blnDistortion)
        s += ", THD " + FormatFixed(r.dblThd, 4) + " % (H2 " + FormatFixed(r.dblH2, 4) + " %, H3 " +
             FormatFixed(r.dblH3, 4) + " %) at " + FormatNumber(r.dblSwing) + " V peak out, " +
             Num(r.dblInputPeak) + " V peak in";
    // The circuit below wires the pins in the order of this program's own models.
    SpiceModelInfo standard = model;
    standard.pins = SpicePins::Standard;
    s += "\n\n" + SpiceModelText(standard, SpiceDialect::Ngspice) + "\n";

    s += "VB bplus 0 DC " + Num(c.dblBplus) + "\n";
    s += "RA bplus a " + Num(c.dblRa) + "\n";
    s += "VIN g 0 DC " + Num(dblVgDc) + " AC 1 SIN(" + Num(dblVgDc) + " " +
         Num(r.blnDistortion ? r.dblInputPeak : 0.0) + " 1k)\n";
    if (blnPentode) {
        // ES copies the cathode voltage to node sk, and VS stands on that copy. Were VS tied to k
        // directly, the screen current would circle through VS and the tube and miss Rk; this way
        // it comes from ground and leaves through Rk.
        if (blnCathode) {
            s += "ES sk 0 k 0 1\n";
            s += "VS s sk DC " + Num(tube.dblVs) + "\n";
        } else {
            s += "VS s 0 DC " + Num(tube.dblVs) + "\n";
        }
        s += "X1 a s g " + strK + " " + strName + "\n";
    } else {
        s += "X1 a g " + strK + " " + strName + "\n";
    }
    if (blnCathode) {
        s += "RK k 0 " + Num(c.dblRk) + "\n";
        // At 1 kHz 1 F is about 0.16 milliohm, and the 10 uF of CC below about 16 ohm.
        if (c.blnBypassed)
            s += "CK k 0 1\n";
    }
    if (blnLoad) {
        s += "CC a out 10u\n";
        s += "RL out 0 " + Num(c.dblRl) + "\n";
    }
    // The anode sits hundreds of volts up while the harmonics are millivolts: a relative
    // tolerance of 1e-6 keeps them clear of the solver's own error.
    s += "\n.options reltol=1e-6\n";
    s += ".control\n";
    s += "op\n";
    const std::string strVk = blnCathode ? "-v(k)" : "";
    s += "let Va = v(a)" + strVk + "\n";
    s += "let Vg = v(g)" + strVk + "\n";
    s += "let Ia_mA = (v(bplus)-v(a))/" + Num(c.dblRa) + "*1000\n";
    s += "echo \"Va = $&Va\"\necho \"Vg = $&Vg\"\necho \"Ia_mA = $&Ia_mA\"\n";
    // SPICE counts a source's current as positive into its plus terminal, so a source that
    // delivers current reads negative.
    if (blnPentode)
        s += "let Is_mA = -i(VS)*1000\necho \"Is_mA = $&Is_mA\"\n";
    // The input's AC amplitude is 1, so the output voltage is the gain itself; its real part keeps
    // the minus sign of an inverting stage.
    s += "ac lin 1 1k 1k\n";
    s += "let gain = real(v(" + strOut + "))\n";
    s += "echo \"gain = $&gain\"\n";
    if (r.blnDistortion) {
        // 3 ms is three periods at 1 kHz, and a step of at most 1 us gives at least 1000 steps in
        // each.
        s += "tran 1u 3m 0 1u\n";
        s += "fourier 1k v(" + strOut + ")\n";
    }
    s += ".endc\n.end\n";
    return s;
}
