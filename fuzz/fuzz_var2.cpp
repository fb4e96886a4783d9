// Fuzz entry for the stepping field: ProcessVar2String takes whatever is typed or pasted.
// Byte 0 of an input picks the measurement type (its limits) and the locale; the rest is the
// field's text.

#include "FakeView.h"
#include "MeasTypes.h"
#include "NumberText.h"
#include "SetupValidation.h"

#include <QLocale>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

// The warning names the decimal separator of the locale in use.
QString WarnNonNumeric()
{
    return QStringLiteral("Stepping var contains non-numeric values (decimal separator '%1')")
        .arg(QLocale().decimalPoint());
}

void Check(bool blnHolds, const char* what)
{
    if (!blnHolds) {
        std::fprintf(stderr, "fuzz_var2: %s\n", what);
        std::abort();
    }
}

QStringList Shown(const AppState& st)
{
    QStringList out;
    for (int k = 0; k < st.setup.intVar2Count; ++k)
        out << NumberText(st.setup.dblVar2[static_cast<size_t>(k)]);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t b = size > 0 ? data[0] : 0;
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::English, QLocale::UnitedStates)};
    QLocale::setDefault(locales[(b / 5) % 3]);
    const QString strText = size > 0 ? QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                                         static_cast<qsizetype>(size - 1))
                                     : QString();

    AppState st;
    FakeView view;
    view.C(Ctl::cboMeasType).intIndex = b % 5;
    cboMeasType_Click(st, view);
    view.warnings.clear();
    view.C(Ctl::txtVar2).strText = strText;
    ProcessVar2String(st.setup, view);

    // At most eleven values, each strictly inside the type's limits, or the default alone.
    Check(st.setup.intVar2Count >= 1 && st.setup.intVar2Count <= AppState::MaxVar2, "count");
    for (int k = 0; k < st.setup.intVar2Count; ++k) {
        const double v = st.setup.dblVar2[static_cast<size_t>(k)];
        Check(std::isfinite(v), "value not finite");
        const bool blnInside = v > st.setup.dblVar2Low && v < st.setup.dblVar2High;
        Check(blnInside || (st.setup.intVar2Count == 1 && v == st.setup.dblVar2Default),
              "value outside the limits");
    }
    Check(view.Text(Ctl::txtVar2) == Shown(st).join(QLatin1Char(' ')), "field text");

    // One warning for each part that is not a number, the empty parts sharing one.
    const QStringList strParts =
        strText.isEmpty() ? QStringList() : strText.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    int intWords = 0;
    bool blnEmpty = false;
    for (const QString& strPart : strParts) {
        blnEmpty = blnEmpty || strPart.isEmpty();
        intWords += !strPart.isEmpty() && !ReadNumber(strPart);
    }
    Check(view.warnings.count(WarnNonNumeric()) == intWords + (blnEmpty ? 1 : 0),
          "warnings for parts that are not numbers");
    Check(view.warnings.size() <= strParts.size(), "more warnings than parts");

    // The field's new text is a list of numbers: committed again, nothing is non-numeric and
    // no value is added.
    const int intCount = st.setup.intVar2Count;
    view.warnings.clear();
    ProcessVar2String(st.setup, view);
    Check(!view.warnings.contains(WarnNonNumeric()), "shown list not numeric");
    Check(st.setup.intVar2Count <= intCount, "shown list grew");
    QLocale::setDefault(QLocale::c());
    return 0;
}
