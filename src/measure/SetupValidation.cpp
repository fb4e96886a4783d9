#include "SetupValidation.h"

#include "MeasTypes.h"
#include "NumberText.h"
#include "Rounding.h"

namespace
{

// The name a warning gives a set-up field: its column title, or the caption beside it.
QString FieldName(const Ui& ui, Ctl ctl, const char* strFallback)
{
    switch (ctl) {
    case Ctl::txtMeasStart:
        return QStringLiteral("Start");
    case Ctl::txtMeasStop:
        return QStringLiteral("Stop");
    case Ctl::txtMeasNintv:
        return QStringLiteral("Nintervals");
    case Ctl::txtDelay:
        return QStringLiteral("Delay");
    default: {
        const QString strCaption =
            ui.Text(ctl == Ctl::txtConst1 ? Ctl::lblNameConst1 : Ctl::lblNameConst2).trimmed();
        return strCaption.isEmpty() ? QString::fromLatin1(strFallback) : strCaption;
    }
    }
}

// Text that cannot be taken over: one warning naming the field, and the field shows the
// value it had again. Nothing is stored and no rule is tested.
void RefuseText(const AppState& st, Ui& ui, Ctl ctl, bool blnInt16)
{
    const char* strFallback = ctl == Ctl::txtConst1 ? "Const1" : "Const2";
    ui.ShowWarning(NumberExpectedWarning(FieldName(ui, ctl, strFallback), blnInt16));
    switch (ctl) {
    case Ctl::txtMeasStart:
        ui.SetText(ctl, NumberText(st.setup.dblVar1Start));
        break;
    case Ctl::txtMeasStop:
        ui.SetText(ctl, NumberText(st.setup.dblVar1Stop));
        break;
    case Ctl::txtMeasNintv:
        ui.SetText(ctl, IntText(st.setup.intNintervals));
        break;
    case Ctl::txtConst1:
        ui.SetText(ctl, NumberText(st.setup.dblConst1));
        break;
    case Ctl::txtConst2:
        ui.SetText(ctl, NumberText(st.setup.dblConst2));
        break;
    case Ctl::txtDelay:
        ui.SetText(ctl, NumberText(st.setup.dblDelay));
        break;
    default:
        break;
    }
}

} // namespace

void CommitSetupField(AppState& st, Ui& ui, Ctl ctl)
{
    if (ctl == Ctl::txtVar2) {
        ProcessVar2String(st, ui);
        return;
    }

    double* pdblTarget = nullptr;
    switch (ctl) {
    case Ctl::txtMeasStart:
        pdblTarget = &st.setup.dblVar1Start;
        break;
    case Ctl::txtMeasStop:
        pdblTarget = &st.setup.dblVar1Stop;
        break;
    case Ctl::txtConst1:
        pdblTarget = &st.setup.dblConst1;
        break;
    case Ctl::txtConst2:
        pdblTarget = &st.setup.dblConst2;
        break;
    case Ctl::txtMeasNintv:
    case Ctl::txtDelay:
        break;
    default:
        return; // not a set-up field
    }

    const bool blnInt16 = pdblTarget == nullptr;
    const std::optional<double> dblRead = ReadNumber(ui.Text(ctl));
    const std::optional<int16_t> intRead = dblRead ? ToInt16(*dblRead) : std::nullopt;
    if (!dblRead || (blnInt16 && !intRead)) {
        RefuseText(st, ui, ctl, blnInt16);
        return;
    }

    if (pdblTarget)
        *pdblTarget = *dblRead;
    else if (ctl == Ctl::txtMeasNintv)
        st.setup.intNintervals = *intRead;
    else
        st.setup.dblDelay = *intRead; // whole seconds
    CheckMeasFields(st, ui);
}

void CheckMeasFields(AppState& st, Ui& ui)
{
    QString strMessage;
    if (st.setup.dblVar1Start >= st.setup.dblVar1Stop) {
        strMessage = QStringLiteral("Var1 Start has to less than Stop value");
        st.setup.dblVar1Start = st.setup.dblVar1Low;
        st.setup.dblVar1Stop = st.setup.dblVar1High;
    } else if (st.setup.dblVar1Stop > st.setup.dblVar1High) {
        strMessage = QStringLiteral("Var1 Stop value has to be less than ") +
                     NumberText(st.setup.dblVar1High);
        st.setup.dblVar1Stop = st.setup.dblVar1High;
    } else if (st.setup.dblVar1Start < st.setup.dblVar1Low) {
        strMessage = QStringLiteral("Var1 Start value has to be larger than ") +
                     NumberText(st.setup.dblVar1Low);
        st.setup.dblVar1Start = st.setup.dblVar1Low;
    } else if (st.setup.intNintervals < 1) {
        strMessage = QStringLiteral("The number of steps in Var1 has to be larger than one");
        st.setup.intNintervals = st.setup.intNintervalsDefault;
    } else if (st.setup.intNintervals > st.setup.intNintervalsMax) {
        strMessage = QStringLiteral("The number of intervals in Var1 has to be smaller than ") +
                     IntText(st.setup.intNintervalsMax);
        st.setup.intNintervals = st.setup.intNintervalsDefault;
    } else if (st.setup.dblConst1 < st.setup.dblConst1Low) {
        strMessage =
            QStringLiteral("Const1 has to be larger than ") + NumberText(st.setup.dblConst1Low);
        st.setup.dblConst1 = st.setup.dblConst1Low;
    } else if (st.setup.dblConst1 > st.setup.dblConst1High) {
        strMessage =
            QStringLiteral("Const1 has to be less than ") + NumberText(st.setup.dblConst1High);
        st.setup.dblConst1 = st.setup.dblConst1High;
    } else if (st.setup.dblDelay < st.setup.dblDelayLow) {
        strMessage =
            QStringLiteral("Dealy has to be larger than ") + NumberText(st.setup.dblDelayLow);
        st.setup.dblDelay = st.setup.dblDelayLow;
    } else if (st.setup.dblDelay > st.setup.dblDelayHigh) {
        strMessage =
            QStringLiteral("Delay has to be less than ") + NumberText(st.setup.dblDelayHigh);
        st.setup.dblDelay = st.setup.dblDelayHigh;
    } else if (ui.IsVisible(Ctl::txtConst2) && st.setup.dblConst2 < st.setup.dblConst2Low) {
        strMessage =
            QStringLiteral("Const2 has to be larger than ") + NumberText(st.setup.dblConst2Low);
        st.setup.dblConst2 = st.setup.dblConst2Low;
    } else if (ui.IsVisible(Ctl::txtConst2) && st.setup.dblConst2 > st.setup.dblConst2High) {
        strMessage =
            QStringLiteral("Const2 has to be less than ") + NumberText(st.setup.dblConst2High);
        st.setup.dblConst2 = st.setup.dblConst2High;
    } else {
        return;
    }
    ui.ShowWarning(strMessage);
    UpdateMeasFields(st, ui);
}

void ProcessVar2String(AppState& st, Ui& ui)
{
    const QString strText = ui.Text(Ctl::txtVar2);
    // Every single blank separates; an empty text has no part at all.
    const QStringList strParts =
        strText.isEmpty() ? QStringList() : strText.split(QLatin1Char(' '), Qt::KeepEmptyParts);

    st.setup.intVar2Count = 0;
    bool blnFullShown = false;
    for (const QString& strPart : strParts) {
        const std::optional<double> dblValue = ReadNumber(strPart);
        if (!dblValue) {
            ui.ShowWarning(QStringLiteral("Stepping var contains non-numeric values (decimal "
                                          "separator '%1')")
                               .arg(QLocale().decimalPoint()));
            continue;
        }
        const double v = *dblValue;
        if (v <= st.setup.dblVar2Low) {
            ui.ShowWarning(QStringLiteral("Stepping var has to be larger than ") +
                           NumberText(st.setup.dblVar2Low));
            continue;
        }
        if (v >= st.setup.dblVar2High) {
            ui.ShowWarning(QStringLiteral("Stepping var has to be smaller than ") +
                           NumberText(st.setup.dblVar2High));
            continue;
        }
        if (st.setup.intVar2Count >= AppState::MaxVar2) {
            // The list is full: the first value too many is reported once, the rest dropped.
            if (!blnFullShown)
                ui.ShowWarning(
                    QStringLiteral("Stepping var holds at most %1 values").arg(AppState::MaxVar2));
            blnFullShown = true;
            continue;
        }
        st.setup.dblVar2[static_cast<size_t>(st.setup.intVar2Count)] = v;
        ++st.setup.intVar2Count;
    }
    if (st.setup.intVar2Count == 0) {
        st.setup.dblVar2[0] = st.setup.dblVar2Default;
        st.setup.intVar2Count = 1;
    }
    UpdateMeasFields(st, ui);
}
