#include "SetupValidation.h"

#include "MeasTypes.h"
#include "NumberText.h"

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
    UpdateMeasFields(st.setup, ui);
}

void ProcessVar2String(AppState& st, Ui& ui)
{
    const QString strText = ui.Text(Ctl::txtVar2);
    // Every single blank separates; an empty text has no part at all.
    const QStringList strParts =
        strText.isEmpty() ? QStringList() : strText.split(QLatin1Char(' '), Qt::KeepEmptyParts);

    st.setup.intVar2Count = 0;
    bool blnFullShown = false;
    bool blnEmptyShown = false;
    for (const QString& strPart : strParts) {
        const std::optional<double> dblValue = ReadNumber(strPart);
        if (!dblValue) {
            // Empty parts (blanks in a row, at the start or the end) share one warning per
            // commit: a pasted list with many blanks must not open a box for each.
            if (!strPart.isEmpty() || !blnEmptyShown)
                ui.ShowWarning(QStringLiteral("Stepping var contains non-numeric values"));
            blnEmptyShown = blnEmptyShown || strPart.isEmpty();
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
    UpdateMeasFields(st.setup, ui);
}
