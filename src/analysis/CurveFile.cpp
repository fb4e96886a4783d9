/*
 * Picks the reader for a curve file and gives what it returns an origin. ReadCurveFile has
 * DetectCurveFormat judge the bytes by their first line with text, then ReadCurveFileAs runs the
 * matching reader on a local family. That family replaces the caller's only after the reader
 * succeeds. FormatName and FormatOfName turn the kind into its short name and back.
 */
#include "CurveFile.h"

#include "CsvCurveReader.h"
#include "DataFileReader.h"
#include "ReaderText.h"
#include "TracerFileReader.h"

#include <cctype>

namespace
{

// Only the name is lower-cased, so strEnding must be given in lower case: "RUN.DAT" ends with
// ".dat".
bool EndsWith(std::string_view s, std::string_view strEnding)
{
    if (s.size() < strEnding.size())
        return false;
    for (size_t i = 0; i < strEnding.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - strEnding.size() + i])) !=
            strEnding[i])
            return false;
    return true;
}

// Cuts after the last slash of either kind, so "a\b/run.ovd" gives "run.ovd"; a path without one
// comes back whole.
std::string BaseName(const std::string& strPath)
{
    const size_t intSlash = strPath.find_last_of("/\\");
    return intSlash == std::string::npos ? strPath : strPath.substr(intSlash + 1);
}

} // namespace

CurveFormat DetectCurveFormat(std::string_view bytes, std::string_view strFileName)
{
    for (std::string_view line : TextLines(bytes)) {
        line = Trimmed(line);
        if (line.empty())
            continue;
        if (line.front() == '%' || IsTracerDataLine(line))
            return CurveFormat::PsuTracer;
        if (IsCsvCurveHeader(line))
            return CurveFormat::Csv;
        if (LineWords(line) == DataFileHeaderWords())
            return CurveFormat::Instrument;
        // One line with text decides; if it matched nothing, later lines are not consulted and the
        // ending is asked.
        break;
    }
    if (EndsWith(strFileName, ".dat"))
        return CurveFormat::PsuTracer;
    if (EndsWith(strFileName, ".csv"))
        return CurveFormat::Csv;
    return CurveFormat::Instrument;
}

bool ReadCurveFile(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                   std::string& strError)
{
    return ReadCurveFileAs(DetectCurveFormat(bytes, strSource), bytes, strSource, family, strError);
}

bool ReadCurveFileAs(CurveFormat format, std::string_view bytes, const std::string& strSource,
                     CurveFamily& family, std::string& strError)
{
    CurveFamily read;
    bool blnRead = false;
    switch (format) {
    case CurveFormat::Instrument:
        blnRead = ReadDataFile(bytes, strSource, read, strError);
        break;
    case CurveFormat::PsuTracer:
        blnRead = ReadTracerFile(bytes, strSource, read, strError);
        break;
    case CurveFormat::Csv:
        blnRead = ReadCsvCurves(bytes, strSource, read, strError);
        break;
    }
    if (!blnRead)
        return false;
    // Set here, after the reader, so that the origin is filled in the same way for all three
    // kinds.
    read.origin.format = format;
    read.origin.strFileName = BaseName(strSource);
    family = std::move(read);
    return true;
}

const char* FormatName(CurveFormat format)
{
    switch (format) {
    case CurveFormat::Instrument:
        return "ovd";
    case CurveFormat::PsuTracer:
        return "dat";
    case CurveFormat::Csv:
        return "csv";
    }
    // Reached only by a value outside the enumeration; the name agrees with the fallback of
    // FormatOfName.
    return "ovd";
}

CurveFormat FormatOfName(std::string_view strName)
{
    if (strName == "dat")
        return CurveFormat::PsuTracer;
    if (strName == "csv")
        return CurveFormat::Csv;
    return CurveFormat::Instrument;
}

const char* CurveFileDialogFilter()
{
    return "Curve files (*.ovd *.dat *.csv *.txt)|*.ovd *.dat *.csv *.txt";
}
