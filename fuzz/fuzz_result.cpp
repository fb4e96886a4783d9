// Fuzz entry for result decoding: ReadHexField and DeComposeString take any text at all.
// Byte 0 of the input picks the range boxes (bit 0 Ia > 20 mA, bit 1 Is > 5 mA) and the row;
// the rest is the received result string, one byte per character as the link receives it.

#include "FakeView.h"
#include "PointPanel.h"
#include "ResultString.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void Check(bool blnHolds, const char* what)
{
    if (!blnHolds) {
        std::fprintf(stderr, "fuzz_result: %s\n", what);
        std::abort();
    }
}

// A field reads as a whole number; four characters or fewer as a 16-bit one.
void CheckField(const QString& strField)
{
    const double r = ReadHexField(strField);
    Check(std::isfinite(r) && r == std::floor(r), "field value not whole");
    Check(r >= -2147483648.0 && r <= 2147483647.0, "field value beyond 32 bits");
    if (strField.size() <= 4)
        Check(r >= -32768.0 && r <= 32767.0, "short field beyond 16 bits");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t intFlags = size > 0 ? data[0] : 0;
    const char* text = size > 0 ? reinterpret_cast<const char*>(data + 1) : "";
    const qsizetype intLen = size > 0 ? static_cast<qsizetype>(size - 1) : 0;
    const QString strLatin1 = QString::fromLatin1(text, intLen);
    const QString strUtf8 = QString::fromUtf8(text, intLen); // any QChar, surrogates included

    CheckField(strLatin1);
    CheckField(strUtf8);
    for (qsizetype p = 0; p < strLatin1.size(); p += 4)
        CheckField(strLatin1.mid(p, 4));

    // Every cell holds a sentinel; only Ia and Is of the decoded row may change.
    AppState st;
    for (int r = 0; r < MeasMatrix::Rows; ++r)
        for (int c = 0; c < MeasMatrix::Cols; ++c)
            st.tables.dblMatrix(r, c) = r + 0.25 * c;
    const int i = intFlags % MeasMatrix::Rows;
    FakeView view;
    st.meas.blnIaHigh = (intFlags & 1) != 0;
    st.meas.blnIsHigh = (intFlags & 2) != 0;

    for (const QString& strResult : {strLatin1, strUtf8}) {
        AppState after = st;
        DeComposeString(after.meas, after.tables, view, i, strResult);
        for (int r = 0; r < MeasMatrix::Rows; ++r)
            for (int c = 0; c < MeasMatrix::Cols; ++c)
                if (r != i || (c != ColIa && c != ColIs))
                    Check(after.tables.dblMatrix(r, c) == st.tables.dblMatrix(r, c),
                          "other cell changed");
        Check(std::isfinite(after.tables.dblMatrix(i, ColIa)), "Ia not finite");
        Check(std::isfinite(after.tables.dblMatrix(i, ColIs)), "Is not finite");
        Check(view.Text(Ctl::lblStat) == strResult.left(2), "status label");
        for (int k = 1; k <= 8; ++k)
            Check(view.Text(LblStr(k)) == strResult.mid(4 * k - 2, 4), "field label");
    }
    return 0;
}
