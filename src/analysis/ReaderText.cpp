/*
 * Cuts the bytes of a text file into lines and words without copying them: each piece is a view
 * into the caller's bytes, which must outlive it. Numbers are parsed from single words,
 * independent of the locale, and small helpers build the parts of messages.
 */
#include "ReaderText.h"

#include <charconv>
#include <cmath>

std::vector<std::string_view> TextLines(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t intPos = 0;
    // After a final LF, or for empty bytes, intPos equals the size and one more empty line is
    // pushed; the loop below drops it, so "a\n" gives one line and empty bytes give none.
    while (intPos <= bytes.size()) {
        size_t intEnd = bytes.find('\n', intPos);
        const bool blnLast = intEnd == std::string_view::npos;
        if (blnLast)
            intEnd = bytes.size();
        std::string_view line = bytes.substr(intPos, intEnd - intPos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (blnLast)
            break;
        intPos = intEnd + 1;
    }
    while (!lines.empty() && Trimmed(lines.back()).empty())
        lines.pop_back();
    return lines;
}

std::vector<std::string_view> LineWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t intStart = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > intStart)
            words.push_back(line.substr(intStart, i - intStart));
    }
    return words;
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool ReadGeneralNumber(std::string_view word, double& dblValue)
{
    // from_chars takes neither a plus sign nor "inf" or "nan" spelt out, which are refused.
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    if (word.empty() || word.front() == '+')
        return false;
    // Letters other than e and E are refused here, so "inf" and "nan" never reach from_chars,
    // which would parse them.
    for (char c : word)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    const auto res = std::from_chars(word.data(), word.data() + word.size(), dblValue,
                                     std::chars_format::general);
    // "1.5-3" stops at the second sign and is refused, but dblValue may have been written by then:
    // use it only on true.
    return res.ec == std::errc() && res.ptr == word.data() + word.size() && std::isfinite(dblValue);
}

std::string LineText(size_t intLine)
{
    return "line " + std::to_string(intLine) + ": ";
}

std::string Quoted(std::string_view w)
{
    std::string s;
    // The cast keeps bytes from 0x80 up from counting as control characters where char is signed.
    for (char c : w.substr(0, 24))
        s += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (w.size() > 24)
        s += "...";
    return "\"" + s + "\"";
}
