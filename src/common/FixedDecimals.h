#pragma once

// Numbers as text with a fixed count of decimals. Qt-free and header-only, so that the analysis
// writes its messages and its SPICE text with them; the QString forms are in NumberText.h.

#include <cmath>
#include <cstdio>
#include <string>

// A number with a fixed count of decimals, never "-0.0"; "-" for a value that is not finite.
inline std::string FormatFixed(double dblValue, int intDecimals)
{
    if (!std::isfinite(dblValue))
        return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", intDecimals, dblValue);
    std::string s = buf;
    // "-0.0" reads as a sign that is not there.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// A number as messages and reports show it: FormatFixed to three decimals without trailing
// zeros ("450", "-2.5", "0.125").
inline std::string FormatNumber(double dblValue)
{
    std::string s = FormatFixed(dblValue, 3);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

// printf's "%.*f" as it is, "-0.000" and "nan" included: the numbers of a SPICE file's notes.
inline std::string PrintfFixed(double dblValue, int intDecimals)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", intDecimals, dblValue);
    return buf;
}
