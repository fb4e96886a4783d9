/*
 * Builds the text of a SPICE subcircuit from a tube model's parameters and handles the names that
 * go with it. SpiceModelText appends to one string in netlist order: comment header, .subckt line,
 * grid stopper, current sources, grid diode, capacitors, .ends. Each law is assembled as text from
 * the inside out: Num prints the constants, SoftPlusText wraps the argument, the result is pasted
 * into a source, and Wrapped breaks the finished line. Nothing is kept between calls. Divisors
 * such as MU, KP and KG1 go into the text as given, so they must be nonzero on entry.
 */
#include "SpiceExport.h"
#include "FixedDecimals.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <numbers>
#include <tuple>
#include <utility>

namespace
{

// The dialects' names, read both ways.
constexpr std::array<std::pair<SpiceDialect, const char*>, 2> DialectNames{
    {{SpiceDialect::Ngspice, "ngspice"}, {SpiceDialect::LTspice, "ltspice"}}};

// A number as SPICE reads it, with the precision of a double.
std::string Num(double dbl)
{
    // Twelve significant digits: 1/3 gives 0.333333333333 and 2000 stays 2000. The longest form,
    // such as -1.23456789012e-308, has 19 characters and fits the buffer.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", dbl);
    return buf;
}

// softplus(x) = max(x, 0) + ln(1 + e^-|x|), written so that no exponential overflows.
std::string SoftPlusText(const std::string& strX, SpiceDialect dialect)
{
    // uramp(x) is ngspice's max(x, 0), and LOG is the natural logarithm in the other dialect. For
    // x = 1000 the exponential is e^-1000, practically 0, and the result is 1000. The outer
    // brackets keep the sum whole when a caller multiplies or divides it.
    if (dialect == SpiceDialect::Ngspice)
        return "(uramp(" + strX + ")+ln(1+exp(-abs(" + strX + "))))";
    return "(MAX(" + strX + ",0)+LOG(1+EXP(-ABS(" + strX + "))))";
}

// One element line, broken into continuation lines ("+ ...") of at most 80 characters after
// a '*' or '/' (else a ','), which no number or name contains; SPICE joins them again.
std::string Wrapped(const std::string& strLine)
{
    constexpr size_t Width = 80;
    std::string strOut;
    size_t intStart = 0;
    while (strLine.size() - intStart > Width) {
        size_t intBreak = strLine.find_last_of("*/", intStart + Width - 1);
        // A '*' or '/' in the first half of the window would leave a short line, so the search is
        // repeated with commas allowed. The search can also hit a character before intStart, in a
        // part already written; the lower bounds here and below reject that.
        if (intBreak == std::string::npos || intBreak <= intStart + Width / 2)
            intBreak = strLine.find_last_of(",*/", intStart + Width - 1);
        // Without a usable break the rest stays on one line, since cutting inside a number or name
        // would change it. A break that is accepted moves intStart on by at least 4, so the loop
        // ends.
        if (intBreak == std::string::npos || intBreak <= intStart + 2)
            break;
        strOut += strLine.substr(intStart, intBreak + 1 - intStart) + "\n+ ";
        intStart = intBreak + 1;
    }
    return strOut + strLine.substr(intStart) + "\n";
}

} // namespace

const char* SpiceDialectName(SpiceDialect dialect)
{
    for (const auto& [d, strName] : DialectNames)
        if (d == dialect)
            return strName;
    // Reached only for a value that is not in the table; callers get a valid string, not a null
    // pointer.
    return DialectNames[0].second;
}

std::optional<SpiceDialect> SpiceDialectNamed(std::string_view strName)
{
    for (const auto& [d, strKnown] : DialectNames)
        if (strName == strKnown)
            return d;
    return std::nullopt;
}

std::string DefaultModelName(const std::string& strFileName)
{
    std::string strBase = strFileName;
    // Folders go first, so that a dot in a folder name is not taken for the extension:
    // "data.v2/ECC83.run1.csv" becomes "ECC83.run1.csv", then "ECC83.run1", and SpiceName makes it
    // "ECC83_run1".
    const size_t intSlash = strBase.find_last_of("/\\");
    if (intSlash != std::string::npos)
        strBase.erase(0, intSlash + 1);
    const size_t intDot = strBase.find_last_of('.');
    // A dot in first place starts the name and is no extension: ".tube" keeps its text and becomes
    // "_tube".
    if (intDot != std::string::npos && intDot > 0)
        strBase.erase(intDot);
    return SpiceName(strBase);
}

std::string SpiceName(const std::string& strTyped)
{
    std::string strName;
    for (char c : strTyped) {
        // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        const unsigned char u = static_cast<unsigned char>(c);
        strName += std::isalnum(u) || c == '_' || c == '-' ? c : '_';
    }
    // Each character yields exactly one, so only empty text gives "TUBE"; "..." gives "___". A
    // name already cleaned passes through unchanged.
    return strName.empty() ? "TUBE" : strName;
}

std::string SpiceModelText(const SpiceModelInfo& info, SpiceDialect dialect)
{
    const KorenParams& p = info.params;
    const bool blnDempwolf = info.kind == TubeModelKind::Dempwolf;
    const bool blnTriode = IsTriodeModel(info.kind);
    const bool blnNg = dialect == SpiceDialect::Ngspice;
    const std::string strName = SpiceName(info.strName);
    std::string s;
    s += "* " + strName + ": " +
         (blnDempwolf ? std::string("Dempwolf-Zoelzer triode")
                      : std::string("Koren ") + ModelKindName(info.kind)) +
         " model, " +
         (blnNg ? "ngspice dialect (B-sources)" : "LTspice/PSpice dialect (G sources)") + "\n";
    // These lines are for the reader only. The sources further down are built separately, so a
    // change to a law must be made in both places.
    if (blnDempwolf) {
        s += "*   Ik = G*(ln(1+exp(C*(Va/MU+Vg)))/C)^GAMMA\n";
        s += "*   Ig = GG*(ln(1+exp(CG*Vg))/CG)^XI+IG0, from the grid to K\n";
        s += "*   Ia = Ik-Ig (amperes)\n";
        s += "*   MU=" + Num(p.dblMu) + " GAMMA=" + Num(p.dblGamma) + " G=" + Num(p.dblG) +
             " C=" + Num(p.dblC) + " GG=" + Num(p.dblGg) + " CG=" + Num(p.dblCg) +
             " XI=" + Num(p.dblXi) + " IG0=" + Num(p.dblIg0) + "\n";
    } else if (blnTriode) {
        s += "*   E1 = (Va/KP)*ln(1+exp(KP*(1/MU+Vg/sqrt(KVB+Va^2))))\n";
        s += "*   Ia = 2*E1^EX/KG1 for E1 > 0, else 0 (amperes)\n";
    } else {
        s += "*   E1 = (Vs/KP)*ln(1+exp(KP*(1/MU+Vg/Vs)))\n";
        s += "*   Ia = 2*E1^EX/KG1*atan(Va/KVB) for E1 > 0, else 0 (amperes)\n";
        s += "*   Is = E1^EX/KG2*(1+KS*(1-atan(Va/KVS)/(pi/2))) for E1 > 0, else 0 (amperes)\n";
    }
    if (!blnDempwolf) {
        s += "*   MU=" + Num(p.dblMu) + " EX=" + Num(p.dblEx) + " KG1=" + Num(p.dblKg1);
        if (!blnTriode)
            s += " KG2=" + Num(p.dblKg2);
        s += " KP=" + Num(p.dblKp) + " KVB=" + Num(p.dblKvb);
        if (!blnTriode)
            s += " KS=" + Num(p.dblKs) + " KVS=" + Num(p.dblKvs);
        s += "\n";
    }
    if (info.blnFitted) {
        s += "*   Fitted: Ia RMS error " + PrintfFixed(info.error.dblRmsMa, 4) + " mA (" +
             PrintfFixed(info.error.dblRmsPercent, 3) + " % of " +
             PrintfFixed(info.error.dblMaxCurrentMa, 2) + " mA) over " +
             std::to_string(info.error.intPoints) + " points";
        if (!blnTriode && info.error.intScreenPoints > 0)
            s += "; Is RMS error " + PrintfFixed(info.error.dblScreenRmsMa, 4) + " mA (" +
                 PrintfFixed(info.error.dblScreenRmsPercent, 3) + " %)";
        s += "\n";
    } else {
        s += "*   Parameters set by hand, not fitted\n";
    }
    if (info.blnRange) {
        const FitRange& r = info.range;
        s += "*   Fitted over Va " + PrintfFixed(r.dblVaLow, 1) + " to " +
             PrintfFixed(r.dblVaHigh, 1) + " V, Vg " + PrintfFixed(r.dblVgLow, 2) + " to " +
             PrintfFixed(r.dblVgHigh, 2) + " V";
        if (!blnTriode)
            s += r.dblVsLow == r.dblVsHigh ? ", at Vs " + PrintfFixed(r.dblVsLow, 1) + " V"
                                           : ", Vs " + PrintfFixed(r.dblVsLow, 1) + " to " +
                                                 PrintfFixed(r.dblVsHigh, 1) + " V";
        s += "\n";
    }
    if (info.blnTriodeConnected)
        s += "*   Anode and screen tied (Va=Vs): the current is Ia + Is, the screen joined to the "
             "anode\n";
    if (!info.strSource.empty())
        s += "*   Measurement: " + info.strSource + "\n";
    const bool blnKoren = info.pins == SpicePins::Koren;
    // Koren's library has the same order; --pins koren says so in the header.
    const std::string strPins = blnTriode ? "A G K" : "A G2 G K";
    s += "*   Pins: " + strPins +
         (blnKoren ? " (the order of Koren's library: plate, screen, grid, cathode)\n" : "\n");
    if (info.dblGridStopper > 0)
        s += "*   Grid stopper " + Num(info.dblGridStopper) + " ohm in the grid lead\n";
    if (!blnNg)
        s += "*   In ngspice this dialect needs the PSpice compatibility mode: set "
             "ngbehavior=psa (in .spiceinit)\n";
    s += "*   A DC sweep follows the equations to the simulator's RELTOL (0.1 % by default)\n";
    s += ".subckt " + strName + " " + strPins + "\n";
    // The equations' grid: behind the stopper.
    const std::string strG = info.dblGridStopper > 0 ? "GI" : "G";
    // The stopper splits the grid into the pin G and the inner node GI: a grid current of 0.1 mA
    // through 2000 ohm leaves GI 0.2 V below G. At 0 the two are one node and no resistor is
    // written.
    if (info.dblGridStopper > 0)
        s += "Rgs G GI " + Num(info.dblGridStopper) + "\n";

    const std::string strMu = Num(p.dblMu), strEx = Num(p.dblEx), strKg1 = Num(p.dblKg1),
                      strKg2 = Num(p.dblKg2), strKp = Num(p.dblKp), strKvb = Num(p.dblKvb);
    const std::string strSqrt = blnNg ? "sqrt" : "SQRT";
    // The floor of 1e-9 V keeps the pentode's division finite when the screen sits at the
    // cathode's voltage, as it can while a simulator starts from zero.
    const std::string strArg = blnTriode ? strKp + "*(1/" + strMu + "+V(" + strG + ",K)/" +
                                               strSqrt + "(" + strKvb + "+V(A,K)*V(A,K)))"
                                         : strKp + "*(1/" + strMu + "+V(" + strG + ",K)/" +
                                               (blnNg ? "max" : "MAX") + "(V(G2,K),1e-9))";
    // The softplus is never negative, so with KP above 0 a negative E1 comes only from a reversed
    // anode (triode) or screen (pentode) voltage. Triode example: MU=100, KP=600, KVB=300, Va=250,
    // Vg=-2 give an argument of 1.211, a softplus of 1.472 and E1 = 250/600*1.472 = 0.613.
    const std::string strE1 = (blnTriode ? "V(A,K)" : "V(G2,K)") + std::string("/") + strKp + "*" +
                              SoftPlusText(strArg, dialect);
    // The screen's share below the knee, 1 + KS*(1 - atan(Va/KVS)/(pi/2)); 1 without KS.
    const bool blnKnee = !blnTriode && p.dblKs > 0.0 && p.dblKvs > 0.0;
    // Va is clipped at 0, so the factor peaks at 1+KS there and falls towards 1 as Va rises. With
    // KS=2 and Va=KVS, atan(1) is half of pi/2 and the factor is 1+2*0.5 = 2.
    const std::string strKnee = !blnKnee ? std::string()
                                : blnNg
                                    ? "*(1+" + Num(p.dblKs) + "*(1-atan(uramp(V(A,K))/" +
                                          Num(p.dblKvs) + ")/" + Num(std::numbers::pi / 2) + "))"
                                    : "*(1+" + Num(p.dblKs) + "*(1-ATAN(MAX(V(A,K),0)/" +
                                          Num(p.dblKvs) + ")/" + Num(std::numbers::pi / 2) + "))";
    // E1 is written into each source rather than onto a node of its own: a node's voltage
    // is solved only to the simulator's absolute voltage tolerance (1 uV), far too coarse for
    // E1 near cut-off, while a source's value is exact at the voltages of its pins.
    if (blnDempwolf) {
        // Each source holds its whole law, as the Koren sources below do.
        const std::string strGrid = Num(p.dblGg) + "*" + (blnNg ? "pow(" : "PWR(") +
                                    SoftPlusText(Num(p.dblCg) + "*V(" + strG + ",K)", dialect) +
                                    "/" + Num(p.dblCg) + "," + Num(p.dblXi) + ")+" + Num(p.dblIg0);
        const std::string strCathode =
            Num(p.dblG) + "*" + (blnNg ? "pow(" : "PWR(") +
            SoftPlusText(Num(p.dblC) + "*(V(A,K)/" + Num(p.dblMu) + "+V(" + strG + ",K))",
                         dialect) +
            "/" + Num(p.dblC) + "," + Num(p.dblGamma) + ")";
        // The anode source carries Ik-Ig and the grid source Ig, so K receives Ik in total. The
        // brackets around the grid law are needed because it ends in "+IG0": without them IG0
        // would be added to the anode current instead of subtracted.
        if (blnNg) {
            s += Wrapped("Ba A K I=" + strCathode + "-(" + strGrid + ")");
            s += Wrapped("Bg " + strG + " K I=" + strGrid);
        } else {
            s += Wrapped("G1 A K VALUE={" + strCathode + "-(" + strGrid + ")}");
            s += Wrapped("G2 " + strG + " K VALUE={" + strGrid + "}");
        }
    } else if (blnNg) {
        // uramp turns a negative E1 into 0, and the current with it. With E1 = 0.613, EX=1.4 and
        // KG1=1060 a triode carries 2*0.504/1060 A, about 0.95 mA.
        s += Wrapped("Ba A K I=2*pow(uramp(" + strE1 + ")," + strEx + ")/" + strKg1 +
                     (blnTriode ? "" : "*atan(uramp(V(A,K))/" + strKvb + ")"));
        if (!blnTriode)
            s += Wrapped("Bs G2 K I=pow(uramp(" + strE1 + ")," + strEx + ")/" + strKg2 + strKnee);
    } else {
        // PWR raises the magnitude and PWRS gives the result the sign of E1. Their sum is
        // therefore twice the power for a positive E1 and cancels to 0 for a negative one, which
        // replaces the uramp of the other dialect.
        s += Wrapped("G1 A K VALUE={(PWR(" + strE1 + "," + strEx + ")+PWRS(" + strE1 + "," + strEx +
                     "))/" + strKg1 + (blnTriode ? "" : "*ATAN(MAX(V(A,K),0)/" + strKvb + ")") +
                     "}");
        // The sum already holds the power twice, hence 2*KG2 to get E1^EX/KG2. In "G2 G2 K" the
        // first G2 names the element, the second is the screen's node.
        if (!blnTriode)
            s += Wrapped("G2 G2 K VALUE={(PWR(" + strE1 + "," + strEx + ")+PWRS(" + strE1 + "," +
                         strEx + "))/(2*" + strKg2 + ")" + strKnee + "}");
    }
    // The Dempwolf-Zoelzer law has a grid current of its own.
    if (info.blnGridDiode && !blnDempwolf) {
        // The .model line stands before .ends and so belongs to the subcircuit. The diode sits on
        // the inner grid, so its current also drops voltage across the stopper.
        const std::string strModel = "DG_" + strName;
        s += "* Grid current: a diode from the grid to K, IS = 1 nA, N = 1, 1 ohm in series\n";
        s += "Dg " + strG + " K " + strModel + "\n";
        s += ".model " + strModel + " D(IS=1n N=1 RS=1)\n";
    }
    const SpiceCaps& c = info.caps;
    // The list needs tuples of one type, hence the explicit std::string for "A K". A triode's Cg2
    // is forced to 0 because its subcircuit has no G2 pin to connect it to; values of 0 or less
    // write no line.
    for (const auto& [strCap, strNodes, dblF] :
         {std::tuple{"Cgk", strG + " K", c.dblCgk}, std::tuple{"Cga", strG + " A", c.dblCga},
          std::tuple{"Cak", std::string("A K"), c.dblCak},
          std::tuple{"Cg2", std::string("G2 K"), blnTriode ? 0.0 : c.dblCg2}})
        if (dblF > 0)
            s += std::string(strCap) + " " + strNodes + " " + Num(dblF) + "\n";
    s += ".ends " + strName + "\n";
    return s;
}
