/*
 * Turns the typed text of a stage into a StageCircuit in two steps. The first splits the text at
 * the commas and keeps each value in an optional of its own, so that a key left out can be told
 * from a value of 0. The second checks which keys came together and then fills the circuit.
 * Parsing stops at the first mistake with one message, and the caller's circuit is then left as it
 * was.
 */
#include "StageSpec.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace
{

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A number in the C locale, the whole text and finite.
bool ParseNumber(std::string_view s, double& dbl)
{
    if (s.empty())
        return false;
    // from_chars takes a minus sign but no plus, so a leading plus is dropped first: "+250" reads
    // as 250.
    if (s.front() == '+')
        s.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), dbl);
    // The end pointer must reach the end of the text, so "1.5x" fails although 1.5 was read.
    // isfinite turns away "inf" and "nan", which from_chars accepts.
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(dbl);
}

} // namespace

bool ParseResistance(std::string_view strText, double& dblOhm)
{
    std::string_view s = Trimmed(strText);
    double dblScale = 1;
    // The suffix must touch the number: "1.5k" leaves "1.5" and gives 1500, while "1.5 k" leaves a
    // trailing blank that ParseNumber refuses.
    if (!s.empty() && (s.back() == 'k' || s.back() == 'M')) {
        dblScale = s.back() == 'k' ? 1e3 : 1e6;
        s.remove_suffix(1);
    }
    double dbl = 0;
    if (!ParseNumber(s, dbl))
        return false;
    dblOhm = dbl * dblScale;
    return true;
}

bool ParseStageSpec(std::string_view strSpec, StageCircuit& c, std::string& strError)
{
    std::optional<double> bplus, ra, rk, rl, vg;
    bool blnUnbypassed = false;
    size_t intStart = 0;
    // The <= lets an empty last part through: "Ra=1k," has length 6, and the pass starting at 6
    // sees an empty part, which matches no key and is refused.
    while (intStart <= strSpec.size()) {
        size_t intEnd = strSpec.find(',', intStart);
        if (intEnd == std::string_view::npos)
            intEnd = strSpec.size();
        const std::string_view strPart = Trimmed(strSpec.substr(intStart, intEnd - intStart));
        intStart = intEnd + 1;
        if (strPart == "unbypassed") {
            if (blnUnbypassed) {
                strError = "unbypassed is given twice";
                return false;
            }
            blnUnbypassed = true;
            continue;
        }
        const size_t intEq = strPart.find('=');
        // Without "=" intEq is npos and substr takes the whole part, so a bare "Rk" is still known
        // as a key and gets the message about its value.
        const std::string strKey(Trimmed(strPart.substr(0, intEq)));
        std::optional<double>* slot = strKey == "Bplus" ? &bplus
                                      : strKey == "Ra"  ? &ra
                                      : strKey == "Rk"  ? &rk
                                      : strKey == "RL"  ? &rl
                                      : strKey == "Vg"  ? &vg
                                                        : nullptr;
        if (!slot) {
            strError = "\"" + std::string(strPart) +
                       "\" is not one of Bplus, Ra, Rk, RL, Vg and unbypassed (for example "
                       "Bplus=250,Ra=100k,Rk=1.5k)";
            return false;
        }
        if (slot->has_value()) {
            strError = strKey + " is given twice";
            return false;
        }
        const std::string_view strValue =
            intEq == std::string_view::npos ? std::string_view() : strPart.substr(intEq + 1);
        const bool blnVolts = slot == &bplus || slot == &vg;
        double dbl = 0;
        if (intEq == std::string_view::npos ||
            !(blnVolts ? ParseNumber(Trimmed(strValue), dbl) : ParseResistance(strValue, dbl))) {
            strError = strKey + (blnVolts ? " needs a number of volts after \"=\" (with a decimal "
                                            "point)"
                                          : " needs a resistance after \"=\" (ohm, with k or M: "
                                            "1.5k, 2.2M)");
            return false;
        }
        // RL=0 is refused as well: in StageCircuit a load of 0 stands for no load, which is typed
        // by leaving RL out.
        if (!blnVolts && !(dbl > 0)) {
            strError =
                strKey + " " + std::string(Trimmed(strValue)) + ": a resistor must be above 0 ohm";
            return false;
        }
        *slot = dbl;
    }
    if (!bplus || !ra) {
        strError = std::string(!bplus ? "Bplus" : "Ra") + " is missing (for example "
                                                          "Bplus=250,Ra=100k,Rk=1.5k)";
        return false;
    }
    if (rk.has_value() == vg.has_value()) {
        strError = rk ? "Rk and Vg are both given: cathode bias or fixed bias, not both"
                      : "Rk (cathode bias) or Vg (fixed bias) is missing";
        return false;
    }
    if (blnUnbypassed && !rk) {
        strError = "unbypassed is said of Rk; a fixed bias has none";
        return false;
    }
    // Nothing of the caller's old circuit remains, and the value of the bias not chosen becomes 0
    // instead of the struct's default.
    c = StageCircuit{};
    c.dblBplus = *bplus;
    c.dblRa = *ra;
    c.bias = rk ? StageBias::Cathode : StageBias::Fixed;
    c.dblRk = rk.value_or(0);
    c.blnBypassed = !blnUnbypassed;
    c.dblVgFixed = vg.value_or(0);
    c.dblRl = rl.value_or(0);
    return true;
}
