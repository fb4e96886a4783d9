#include "TracerFileReader.h"

#include "ReaderText.h"
#include "SweepOrder.h"

#include <array>
#include <cctype>
#include <cmath>
#include <vector>

namespace
{

constexpr size_t Columns = 11;

enum Column : size_t {
    AnodeSetV,
    AnodeSetA,
    AnodeV,
    AnodeA,
    AnodeLimited,
    GridSetV,
    GridSetA,
    GridV,
    GridA,
    GridLimited,
    Temperature
};

constexpr std::array<const char*, Columns> ColumnNames = {
    "supply 1 set voltage",  "supply 1 set current",  "supply 1 voltage",     "supply 1 current",
    "supply 1 limiter flag", "supply 2 set voltage",  "supply 2 set current", "supply 2 voltage",
    "supply 2 current",      "supply 2 limiter flag", "temperature"};

bool IsNotAvailable(std::string_view w)
{
    return w == "NA" || w == "na" || w == "NaN" || w == "nan";
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A comment's text that reads as a date or a time: digits with at least two of - / . : between.
bool LooksLikeDate(std::string_view s)
{
    int intDigits = 0, intMarks = 0;
    for (char c : s) {
        intDigits += c >= '0' && c <= '9';
        intMarks += c == '-' || c == '/' || c == '.' || c == ':';
    }
    return intDigits >= 4 && intMarks >= 2;
}

// "% Sample: 300B no. 4", "% date = 2024-05-01", or the text alone: the sample's name first,
// a date where it looks like one.
void ReadComment(std::string_view text, FamilyOrigin& origin)
{
    text = Trimmed(text);
    if (text.empty())
        return;
    const size_t intMark = text.find_first_of(":=");
    if (intMark != std::string_view::npos) {
        const std::string strKey = Lower(Trimmed(text.substr(0, intMark)));
        const std::string_view value = Trimmed(text.substr(intMark + 1));
        if (strKey.find("sample") != std::string::npos || strKey == "name" || strKey == "tube") {
            if (origin.strSample.empty())
                origin.strSample = value;
            return;
        }
        if (strKey.find("date") != std::string::npos || strKey.find("time") != std::string::npos) {
            if (origin.strDate.empty())
                origin.strDate = value;
            return;
        }
        if (strKey.find(' ') == std::string::npos && !LooksLikeDate(text))
            return; // another item the tracer notes ("% step: 0.5")
    }
    if (LooksLikeDate(text)) {
        if (origin.strDate.empty())
            origin.strDate = text;
    } else if (origin.strSample.empty()) {
        origin.strSample = text;
    }
}

struct Row {
    std::array<double, Columns> values{};
};

// The row's values; false with the message for the first that is not one.
bool ReadRow(const std::vector<std::string_view>& words, Row& row, std::string& strWhy)
{
    if (words.size() != Columns) {
        strWhy = std::to_string(words.size()) + (words.size() == 1 ? " value" : " values") +
                 " where " + std::to_string(Columns) +
                 " are expected (set voltage, set current, voltage, current and limiter flag "
                 "of each supply, then the temperature)";
        return false;
    }
    for (size_t c = 0; c < Columns; ++c) {
        if (c == Temperature && IsNotAvailable(words[c]))
            continue;
        if (!ReadGeneralNumber(words[c], row.values[c])) {
            strWhy =
                "the " + std::string(ColumnNames[c]) + " " + Quoted(words[c]) + " is not a number";
            return false;
        }
    }
    return true;
}

// The grid voltage the tube saw: the measured magnitude with the set value's sign, as a
// supply may show its output either way.
double GridVoltage(const Row& row)
{
    const double dblMagnitude = std::fabs(row.values[GridV]);
    return row.values[GridSetV] > 0 ? dblMagnitude : -dblMagnitude;
}

} // namespace

bool IsTracerDataLine(std::string_view line)
{
    Row row;
    std::string strIgnored;
    return ReadRow(LineWords(line), row, strIgnored);
}

bool ReadTracerFile(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                    std::string& strError)
{
    const std::vector<std::string_view> lines = TextLines(bytes);
    CurveFamily read;
    read.strSource = strSource;
    read.origin.format = CurveFormat::PsuTracer;
    read.swept = Electrode::Va;
    read.stepped = Electrode::Vg;
    // One curve per set voltage of the grid supply.
    std::vector<double> dblGridSets;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = Trimmed(lines[n]);
        if (line.empty())
            continue;
        if (line.front() == '%') {
            ReadComment(line.substr(1), read.origin);
            continue;
        }
        Row row;
        std::string strWhy;
        if (!ReadRow(LineWords(line), row, strWhy)) {
            strError = LineText(n + 1) + strWhy;
            return false;
        }
        size_t c = 0;
        while (c < dblGridSets.size() && dblGridSets[c] != row.values[GridSetV])
            ++c;
        if (c == dblGridSets.size()) {
            dblGridSets.push_back(row.values[GridSetV]);
            read.curves.emplace_back();
        }
        CurvePoint p;
        p.dblVa = row.values[AnodeV];
        p.dblVg = GridVoltage(row);
        p.dblIa = row.values[AnodeA] * 1000.0;
        // Held by a current limit, the point is not where the supplies were set, and its
        // current is the limit's rather than the tube's: clipped, as a reading at the top of a
        // range is.
        p.blnIaClipped = row.values[AnodeLimited] != 0 || row.values[GridLimited] != 0;
        read.curves[c].points.push_back(p);
    }
    if (read.curves.empty()) {
        strError = LineText(lines.size() + 1) + "no measured points (one line a point of " +
                   std::to_string(Columns) + " values)";
        return false;
    }
    LevelSteppedVoltages(read);
    family = std::move(read);
    return true;
}
