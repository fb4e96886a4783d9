#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the readers of curve files share: the file cut into lines, a line into words, numbers
// as other tools write them, and the parts of a message naming a line.

// The lines of the bytes: a leading byte order mark dropped, LF or CR LF ends, blank lines at
// the end dropped.
std::vector<std::string_view> TextLines(std::string_view bytes);

// The words of a line, between blanks and tabs.
std::vector<std::string_view> LineWords(std::string_view line);

// The line without leading and trailing blanks and tabs.
std::string_view Trimmed(std::string_view line);

// A finite decimal number with a point, optionally signed and with an exponent ("-1.5e-3",
// "+2", ".5"), the whole word; false for anything else.
bool ReadGeneralNumber(std::string_view word, double& dblValue);

// "line 7: "
std::string LineText(size_t intLine);

// The word in double quotes, cut to 24 characters and with control characters shown as '?',
// so that a message stays one readable line.
std::string Quoted(std::string_view word);
