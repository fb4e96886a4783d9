#include "DataFileReader.h"

#include "DataFileFormat.h"
#include "FamilyBuild.h"
#include "MeasMatrix.h"
#include "ReaderText.h"
#include "Readings.h"
#include "SenseRange.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace
{

// The header's words, those of the items' titles; blanks between them may be of any width.
const std::vector<std::string_view>& HeaderWords()
{
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> all;
        for (const DataFileItem& item : DataFileItems)
            for (std::string_view w : LineWords(item.strTitle))
                all.push_back(w);
        return all;
    }();
    return words;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A whole number from 1, as the point and curve columns hold it.
bool ReadCount(std::string_view w, int& intValue)
{
    if (w.empty() || w.size() > 6)
        return false;
    for (char c : w)
        if (!IsDigit(c))
            return false;
    intValue = 0;
    std::from_chars(w.data(), w.data() + w.size(), intValue);
    return intValue >= 1;
}

// Optional minus, digits, optionally one separator and digits: the number items the writer
// writes. chSeparator receives the separator used, or stays 0.
bool ReadDecimal(std::string_view w, double& dblValue, char& chSeparator)
{
    std::string s(w);
    size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    const size_t intDigits = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    if (i == intDigits)
        return false;
    chSeparator = 0;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        chSeparator = s[i];
        s[i] = '.';
        const size_t intFraction = ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        if (i == intFraction)
            return false;
    }
    if (i != s.size())
        return false;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), dblValue);
    return res.ec == std::errc() && std::isfinite(dblValue);
}

// A current may have been written from a reading that was not a number.
bool ReadNonFinite(std::string_view w, double& dblValue)
{
    if (w == "NaN")
        dblValue = std::numeric_limits<double>::quiet_NaN();
    else if (w == "Infinity")
        dblValue = std::numeric_limits<double>::infinity();
    else if (w == "-Infinity")
        dblValue = -std::numeric_limits<double>::infinity();
    else
        return false;
    return true;
}

// What the instrument can read of a current, mA, in its high range, with the file's cut to
// 0.01 mA; a value beyond is no reading of it.
bool Readable(const DataFileItem& item, double dblValue, std::string& strRange)
{
    const double dblTop =
        SenseFullScaleMa(item.intCol == ColIa ? AnodeSenseOhms[1] : ScreenSenseOhms[1]);
    if (dblValue >= -0.5 * dblTop - 0.01 && dblValue <= dblTop + 0.01)
        return true;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f to %.2f mA", -0.5 * dblTop, dblTop);
    strRange = buf;
    return false;
}

const char* SeparatorName(char c)
{
    return c == ',' ? "a decimal comma" : "a decimal point";
}

} // namespace

bool ReadDataFile(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                  std::string& strError)
{
    // A byte order mark from an editor is no part of the header; blank lines at the end are
    // the last line's end.
    const std::vector<std::string_view> lines = TextLines(bytes);
    if (lines.empty()) {
        strError = LineText(1) + "the file is empty";
        return false;
    }
    const std::vector<std::string_view> header = LineWords(lines[0]);
    if (header != HeaderWords()) {
        strError = LineText(1) + "not the header of a data file (\"";
        for (size_t w = 0; w < HeaderWords().size(); ++w)
            strError += (w > 0 ? " " : "") + std::string(HeaderWords()[w]);
        strError += "\")";
        return false;
    }

    CurveFamily read;
    read.strSource = strSource;
    int intLastCurve = 0;
    int intLastPoint = 0;
    int intPoints = 0;
    char chFileSeparator = 0;
    size_t intFileSeparatorLine = 0;
    for (size_t n = 1; n < lines.size(); ++n) {
        const size_t intLine = n + 1;
        const std::vector<std::string_view> words = LineWords(lines[n]);
        if (words.empty()) {
            strError = LineText(intLine) + "an empty line between the data lines";
            return false;
        }
        if (words.size() != DataFileItems.size()) {
            strError = LineText(intLine) + std::to_string(words.size()) +
                       (words.size() == 1 ? " value" : " values") + " where " +
                       std::to_string(DataFileItems.size()) + " are expected";
            return false;
        }
        int intPoint = 0, intCurve = 0;
        if (!ReadCount(words[DataFileItemPoint], intPoint) ||
            !ReadCount(words[DataFileItemCurve], intCurve)) {
            const size_t w = ReadCount(words[DataFileItemPoint], intPoint) ? DataFileItemCurve
                                                                           : DataFileItemPoint;
            strError = LineText(intLine) + "the " + DataFileItems[w].strName + " " +
                       Quoted(words[w]) + " is not a whole number from 1";
            return false;
        }
        // The values by the table column each item holds.
        std::array<double, MeasMatrix::Cols> dblByCol{};
        for (size_t w = DataFileFirstValue; w < words.size(); ++w) {
            const DataFileItem& item = DataFileItems[w];
            char chSeparator = 0;
            double& dblValue = dblByCol[static_cast<size_t>(item.intCol)];
            if (item.blnCurrent && ReadNonFinite(words[w], dblValue))
                continue;
            if (!ReadDecimal(words[w], dblValue, chSeparator)) {
                strError = LineText(intLine) + "the " + item.strName + " value " +
                           Quoted(words[w]) + " is not a number";
                return false;
            }
            if (chSeparator != 0 && chFileSeparator == 0) {
                chFileSeparator = chSeparator;
                intFileSeparatorLine = intLine;
            } else if (chSeparator != 0 && chSeparator != chFileSeparator) {
                strError = LineText(intLine) + "the " + item.strName + " value " +
                           Quoted(words[w]) + " has " + SeparatorName(chSeparator) +
                           " where line " + std::to_string(intFileSeparatorLine) + " has " +
                           SeparatorName(chFileSeparator);
                return false;
            }
            if (std::string strRange; item.blnCurrent && !Readable(item, dblValue, strRange)) {
                strError = LineText(intLine) + "the " + item.strName + " value " +
                           Quoted(words[w]) + " mA is beyond what the instrument reads (" +
                           strRange + ")";
                return false;
            }
        }
        // Curves are numbered from 1 in order, points from 1 within each curve.
        if (intCurve == intLastCurve) {
            if (intPoint != intLastPoint + 1) {
                strError = LineText(intLine) + "point " + std::to_string(intPoint) + " of curve " +
                           std::to_string(intCurve) + " follows point " +
                           std::to_string(intLastPoint);
                return false;
            }
        } else if (intCurve != intLastCurve + 1) {
            strError = LineText(intLine) + "curve " + std::to_string(intCurve) +
                       (intLastCurve == 0 ? " comes first; curve 1 is expected"
                                          : " follows curve " + std::to_string(intLastCurve));
            return false;
        } else if (intPoint != 1) {
            strError = LineText(intLine) + "curve " + std::to_string(intCurve) +
                       " starts with point " + std::to_string(intPoint) + "; point 1 is expected";
            return false;
        }
        if (++intPoints > MeasMatrix::MaxPoints) {
            strError = LineText(intLine) + "more than " + std::to_string(MeasMatrix::MaxPoints) +
                       " points";
            return false;
        }
        if (intCurve != intLastCurve)
            read.curves.emplace_back();
        intLastCurve = intCurve;
        intLastPoint = intPoint;
        CurvePoint p;
        p.dblIa = dblByCol[ColIa];
        p.dblIs = dblByCol[ColIs];
        p.dblVg = dblByCol[ColVg];
        p.dblVa = dblByCol[ColVa];
        p.dblVs = dblByCol[ColVs];
        p.dblVf = dblByCol[ColVf];
        read.curves.back().points.push_back(p);
    }

    size_t intCurve = 0, intPoint = 0;
    std::string strWhy;
    if (!InferElectrodes(read, strWhy, intCurve, intPoint)) {
        size_t intLine = 2;
        for (size_t j = 0; j < intCurve; ++j)
            intLine += read.curves[j].points.size();
        strError = LineText(intLine + intPoint) + strWhy;
        return false;
    }
    MarkClippedReadings(read);
    family = std::move(read);
    return true;
}

const std::vector<std::string_view>& DataFileHeaderWords()
{
    return HeaderWords();
}
