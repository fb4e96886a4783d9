// Fuzz entry for number text, as users type it and as the program writes it: ReadNumber,
// NumberText and ToInt16. Byte 0 of an input picks the locale (point, comma, comma with a
// blank as group separator, point with a comma as group separator); the rest is the typed
// text, and its first eight bytes are also taken as a double to be written.

#include "NumberText.h"
#include "Rounding.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

void Check(bool blnHolds, const char* what)
{
    if (!blnHolds) {
        std::fprintf(stderr, "fuzz_number: %s\n", what);
        std::abort();
    }
}

const QLocale& PickLocale(uint8_t b)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::French, QLocale::France),
                                      QLocale(QLocale::English, QLocale::UnitedStates)};
    return locales[b % 4];
}

// A value written is plain decimal text in the locale, and reads back as (nearly) itself:
// fifteen significant digits.
void CheckWritten(double v, const QLocale& locale)
{
    const QString s = NumberText(v, locale);
    Check(!s.isEmpty(), "empty text");
    Check(!s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('E')), "exponent written");
    Check(!s.contains(locale.groupSeparator()), "group separator written");
    Check(!s.startsWith(QLatin1Char(' ')) && !s.startsWith(QLatin1Char('+')), "sign or blank");
    Check(s.startsWith(QLatin1Char('-')) == (v < 0), "minus sign");
    if (s.contains(locale.decimalPoint()))
        Check(!s.endsWith(QLatin1Char('0')) && !s.endsWith(locale.decimalPoint()),
              "trailing zero after the decimal separator");
    // Within 5e-15 of the largest double, fifteen digits round beyond it and read as
    // infinity; no field's limits come near.
    if (std::fabs(v) > 1.7976931348623e308)
        return;
    const std::optional<double> w = ReadNumber(s, locale);
    Check(w.has_value(), "written text does not read back");
    const double dblTolerance = 1e-14 * std::fabs(v) + std::numeric_limits<double>::denorm_min();
    Check(std::fabs(*w - v) <= dblTolerance, "written text reads back as another value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QLocale& locale = PickLocale(size > 0 ? data[0] : 0);
    const char* text = size > 0 ? reinterpret_cast<const char*>(data + 1) : "";
    const qsizetype intLen = size > 0 ? static_cast<qsizetype>(size - 1) : 0;

    for (const QString& strText :
         {QString::fromUtf8(text, intLen), QString::fromLatin1(text, intLen)}) {
        const std::optional<double> v = ReadNumber(strText, locale);
        // Blanks around a number are allowed and change nothing.
        const std::optional<double> vBlanks =
            ReadNumber(QStringLiteral("  ") + strText + QStringLiteral(" "), locale);
        Check(v.has_value() == vBlanks.has_value() && (!v || *v == *vBlanks), "blanks around");
        if (!v)
            continue;
        Check(std::isfinite(*v), "value read is not finite");
        CheckWritten(*v, locale);
        const std::optional<int16_t> i = ToInt16(*v);
        if (i)
            Check(std::fabs(*i - *v) <= 0.5, "16-bit value not the nearest");
        else
            Check(std::fabs(*v) > 32767, "in-range value refused as 16-bit");
    }

    if (intLen >= 8) {
        double d = 0;
        std::memcpy(&d, text, sizeof d);
        if (std::isfinite(d))
            CheckWritten(d, locale);
    }
    return 0;
}
