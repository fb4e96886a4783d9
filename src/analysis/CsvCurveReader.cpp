/*
 * Turns CSV text into a CurveFamily in two stages. The header is matched to a column index for
 * each field, and every later row that is not blank is split, checked and added as a point to the
 * curve of its number. The swept and stepped electrodes are then worked out from the voltages:
 * InferElectrodes tries first, and InferMeasuredElectrodes, which allows for some wander, runs
 * when that fails. The line of each point is kept beside the curves so that an error found in the
 * second stage can still name it.
 */
#include "CsvCurveReader.h"

#include "FamilyBuild.h"
#include "ReaderText.h"
#include "SweepOrder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The values index FieldNames, so both keep one order, and the two whole-number fields stand
// before FIa so that the loop over currents and voltages can start there.
enum Field : size_t { FPoint, FCurve, FIa, FIs, FVg, FVs, FVa, FVf, FieldCount };

constexpr std::array<const char*, FieldCount> FieldNames = {"point", "curve", "Ia_mA", "Is_mA",
                                                            "Vg_V",  "Vs_V",  "Va_V",  "Vf_V"};

// The fields of one line; false when a quote is not closed.
bool CsvFields(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool blnQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (blnQuoted) {
            // Inside quotes a doubled quote stands for one quote character. This has to be tested
            // before the closing quote, or the field would end at the first of the pair.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                blnQuoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote may open in the middle of a field too, and a comma inside it is text:
            // x"1,2"y is the single field x1,2y.
            blnQuoted = true;
        } else if (c == ',') {
            fields.push_back(std::string(Trimmed(field)));
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; a trailing comma thus gives an empty
    // last field.
    fields.push_back(std::string(Trimmed(field)));
    return !blnQuoted;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Where each field stands in the header's columns; false when one is missing or doubled.
bool HeaderColumns(std::string_view line, std::array<size_t, FieldCount>& at)
{
    std::vector<std::string> names;
    if (!CsvFields(line, names))
        return false;
    // The column count is not a valid index, so it marks a field not found yet.
    at.fill(names.size());
    for (size_t k = 0; k < names.size(); ++k)
        for (size_t f = 0; f < FieldCount; ++f)
            if (SameName(names[k], FieldNames[f])) {
                if (at[f] != names.size())
                    return false;
                at[f] = k;
            }
    return std::none_of(at.begin(), at.end(), [&](size_t k) { return k == names.size(); });
}

bool ReadWhole(const std::string& s, int& intValue)
{
    // Nine digits at most keep the value within a 32-bit int: 999999999 is below 2147483647.
    if (s.empty() || s.size() > 9)
        return false;
    intValue = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        intValue = intValue * 10 + (c - '0');
    }
    return intValue >= 1;
}

constexpr Electrode Candidates[] = {Electrode::Va, Electrode::Vg, Electrode::Vs, Electrode::Vf};

// The largest change of the electrode's voltage within one curve.
double WithinRange(const CurveFamily& f, Electrode e)
{
    // Ranges are taken curve by curve, not over the family: a voltage stepped from -10 to 0 V
    // between curves but steady within each gives 0 here.
    double dblRange = 0;
    for (const Curve& c : f.curves) {
        if (c.points.empty())
            continue;
        double lo = Voltage(c.points.front(), e), hi = lo;
        for (const CurvePoint& p : c.points) {
            lo = std::min(lo, Voltage(p, e));
            hi = std::max(hi, Voltage(p, e));
        }
        dblRange = std::max(dblRange, hi - lo);
    }
    return dblRange;
}

// The curve must hold a point. Equal values are returned as they are, because a sum divided by the
// count can round away from them.
double CurveMean(const Curve& c, Electrode e)
{
    double dblSum = 0;
    bool blnSame = true;
    for (const CurvePoint& p : c.points) {
        dblSum += Voltage(p, e);
        blnSame = blnSame && Voltage(p, e) == Voltage(c.points.front(), e);
    }
    return blnSame ? Voltage(c.points.front(), e) : dblSum / double(c.points.size());
}

// Measured voltages: the swept one changes most within the curves, the others wander by a
// small part of that; the stepped one's curve means differ most. False when the others wander
// more.
bool InferMeasuredElectrodes(CurveFamily& f)
{
    bool blnTied = true;
    for (const Curve& c : f.curves)
        for (const CurvePoint& p : c.points)
            blnTied = blnTied && p.dblVa == p.dblVs;
    Electrode swept = Electrode::Va;
    double dblSwept = -1;
    for (Electrode e : Candidates)
        if (WithinRange(f, e) > dblSwept) {
            dblSwept = WithinRange(f, e);
            swept = e;
        }
    if (!(dblSwept > 0))
        return false;
    if (blnTied && (swept == Electrode::Va || swept == Electrode::Vs))
        swept = Electrode::VaVs;
    // With anode and screen tied both move through the sweep, so neither may be held to the limit
    // on wandering below.
    const auto partOfSweep = [&](Electrode e) {
        return swept == e ||
               (swept == Electrode::VaVs && (e == Electrode::Va || e == Electrode::Vs));
    };
    // This choice stands for a family of one curve, where no difference between curves can show
    // the stepped voltage.
    Electrode stepped = swept == Electrode::Vg ? Electrode::Va : Electrode::Vg;
    double dblStepped = -1;
    for (Electrode e : Candidates) {
        if (partOfSweep(e))
            continue;
        // For a sweep of 0 to 300 V, another voltage may move by up to 15 V within a curve.
        if (WithinRange(f, e) > 0.05 * dblSwept)
            return false;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Curve& c : f.curves) {
            lo = std::min(lo, CurveMean(c, e));
            hi = std::max(hi, CurveMean(c, e));
        }
        if (f.curves.size() > 1 && hi - lo > dblStepped) {
            dblStepped = hi - lo;
            stepped = e;
        }
    }
    f.swept = swept;
    f.stepped = stepped;
    LevelSteppedVoltages(f);
    return true;
}

} // namespace

bool IsCsvCurveHeader(std::string_view line)
{
    std::array<size_t, FieldCount> at{};
    return HeaderColumns(line, at);
}

bool ReadCsvCurves(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                   std::string& strError)
{
    const std::vector<std::string_view> lines = TextLines(bytes);
    std::array<size_t, FieldCount> at{};
    if (lines.empty() || !HeaderColumns(lines.front(), at)) {
        strError = LineText(1) + "not the header of a CSV file of curves (";
        for (size_t f = 0; f < FieldCount; ++f)
            strError += (f > 0 ? "," : "") + std::string(FieldNames[f]);
        strError += ")";
        return false;
    }
    // HeaderColumns has already split this line without error, so the result needs no test; each
    // row must match its field count, ignored columns included.
    std::vector<std::string> header;
    CsvFields(lines.front(), header);

    CurveFamily read;
    read.strSource = strSource;
    read.origin.format = CurveFormat::Csv;
    std::vector<int> intCurveNumbers;
    // The line of each point, for a message about it.
    std::vector<std::vector<size_t>> intLines;
    std::vector<std::string> fields;
    for (size_t n = 1; n < lines.size(); ++n) {
        const size_t intLine = n + 1;
        if (Trimmed(lines[n]).empty())
            continue;
        if (!CsvFields(lines[n], fields)) {
            strError = LineText(intLine) + "a quote that is not closed";
            return false;
        }
        if (fields.size() != header.size()) {
            strError = LineText(intLine) + std::to_string(fields.size()) +
                       (fields.size() == 1 ? " field" : " fields") + " where the header has " +
                       std::to_string(header.size());
            return false;
        }
        int intNumber = 0;
        // Both numbers are read into intNumber, the curve's last, so it holds the curve number
        // after the loop; the point number is checked and then dropped.
        for (size_t f : {FPoint, FCurve})
            if (!ReadWhole(fields[at[f]], intNumber)) {
                strError = LineText(intLine) + "the " + FieldNames[f] + " " +
                           Quoted(fields[at[f]]) + " is not a whole number from 1";
                return false;
            }
        double dblValues[FieldCount] = {};
        for (size_t f = FIa; f < FieldCount; ++f) {
            const std::string& s = fields[at[f]];
            if ((f == FIa || f == FIs) && s.empty()) {
                dblValues[f] = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            if (!ReadGeneralNumber(s, dblValues[f])) {
                strError = LineText(intLine) + "the " + FieldNames[f] + " value " + Quoted(s) +
                           " is not a number";
                return false;
            }
        }
        const auto it = std::find(intCurveNumbers.begin(), intCurveNumbers.end(), intNumber);
        // Taken before the push_back, which may invalidate the iterator. For a new number it is
        // the index of the curve about to be added: curve numbers 7, 3, 7 go to curves 0, 1, 0.
        const size_t c = size_t(it - intCurveNumbers.begin());
        if (it == intCurveNumbers.end()) {
            intCurveNumbers.push_back(intNumber);
            read.curves.emplace_back();
            intLines.emplace_back();
        }
        CurvePoint p;
        p.dblIa = dblValues[FIa];
        p.dblIs = dblValues[FIs];
        p.dblVg = dblValues[FVg];
        p.dblVs = dblValues[FVs];
        p.dblVa = dblValues[FVa];
        p.dblVf = dblValues[FVf];
        read.curves[c].points.push_back(p);
        intLines[c].push_back(intLine);
    }
    if (read.curves.empty()) {
        strError = LineText(lines.size() + 1) + "no measured points after the header";
        return false;
    }
    size_t intCurve = 0, intPoint = 0;
    std::string strWhy;
    // The second attempt sets no message, so when both fail strWhy and the point it concerns are
    // those of the first.
    if (!InferElectrodes(read, strWhy, intCurve, intPoint) && !InferMeasuredElectrodes(read)) {
        strError = LineText(intLines[intCurve][intPoint]) + strWhy;
        return false;
    }
    family = std::move(read);
    return true;
}
