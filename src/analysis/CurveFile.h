#pragma once

#include "CurveFamily.h"

#include <string>
#include <string_view>

// Curve files of every kind this program reads, told apart by what they hold: this
// instrument's data file (.ovd, DataFileReader), the two-supply tracer's (.dat,
// TracerFileReader) and CSV with this program's header (CsvCurveReader). Where the content
// tells nothing, the file's ending decides which reader names what is wrong.

// The kind of the bytes: the first line that is not blank is the data file's header, this
// program's CSV header, a '%' comment or a tracer's data line.
CurveFormat DetectCurveFormat(std::string_view bytes, std::string_view strFileName);

// Reads the bytes with the reader of their kind; the family's origin names the kind and the
// file (strSource without its folder). False with one message naming the line; family is then
// left as it was.
bool ReadCurveFile(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                   std::string& strError);

// The same with the reader of the kind given.
bool ReadCurveFileAs(CurveFormat format, std::string_view bytes, const std::string& strSource,
                     CurveFamily& family, std::string& strError);

// "ovd", "dat", "csv": the kind as the library and the JSON output name it; FormatOfName reads
// it back (an unknown or empty name is this instrument's).
const char* FormatName(CurveFormat format);
CurveFormat FormatOfName(std::string_view strName);

// The file dialog's filter for the files this program opens, "text|patterns" as the dialogs
// take it.
const char* CurveFileDialogFilter();
