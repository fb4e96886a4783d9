#include "SetupValidation.h"

#include "MeasTypes.h"
#include "NumberText.h"

void CheckMeasFields(SetupState& setup, MainView& view)
{
    QString strMessage;
    if (setup.dblVar1Start >= setup.dblVar1Stop) {
        strMessage = QStringLiteral("Var1 Start has to less than Stop value");
        setup.dblVar1Start = setup.dblVar1Low;
        setup.dblVar1Stop = setup.dblVar1High;
    } else if (setup.dblVar1Stop > setup.dblVar1High) {
        strMessage =
            QStringLiteral("Var1 Stop value has to be less than ") + NumberText(setup.dblVar1High);
        setup.dblVar1Stop = setup.dblVar1High;
    } else if (setup.dblVar1Start < setup.dblVar1Low) {
        strMessage = QStringLiteral("Var1 Start value has to be larger than ") +
                     NumberText(setup.dblVar1Low);
        setup.dblVar1Start = setup.dblVar1Low;
    } else if (setup.intNintervals < 1) {
        strMessage = QStringLiteral("The number of steps in Var1 has to be larger than one");
        setup.intNintervals = setup.intNintervalsDefault;
    } else if (setup.intNintervals > setup.intNintervalsMax) {
        strMessage = QStringLiteral("The number of intervals in Var1 has to be smaller than ") +
                     IntText(setup.intNintervalsMax);
        setup.intNintervals = setup.intNintervalsDefault;
    } else if (setup.dblConst1 < setup.dblConst1Low) {
        strMessage =
            QStringLiteral("Const1 has to be larger than ") + NumberText(setup.dblConst1Low);
        setup.dblConst1 = setup.dblConst1Low;
    } else if (setup.dblConst1 > setup.dblConst1High) {
        strMessage =
            QStringLiteral("Const1 has to be less than ") + NumberText(setup.dblConst1High);
        setup.dblConst1 = setup.dblConst1High;
    } else if (setup.dblDelay < setup.dblDelayLow) {
        strMessage = QStringLiteral("Dealy has to be larger than ") + NumberText(setup.dblDelayLow);
        setup.dblDelay = setup.dblDelayLow;
    } else if (setup.dblDelay > setup.dblDelayHigh) {
        strMessage = QStringLiteral("Delay has to be less than ") + NumberText(setup.dblDelayHigh);
        setup.dblDelay = setup.dblDelayHigh;
    } else if (view.IsVisible(Ctl::txtConst2) && setup.dblConst2 < setup.dblConst2Low) {
        strMessage =
            QStringLiteral("Const2 has to be larger than ") + NumberText(setup.dblConst2Low);
        setup.dblConst2 = setup.dblConst2Low;
    } else if (view.IsVisible(Ctl::txtConst2) && setup.dblConst2 > setup.dblConst2High) {
        strMessage =
            QStringLiteral("Const2 has to be less than ") + NumberText(setup.dblConst2High);
        setup.dblConst2 = setup.dblConst2High;
    } else {
        return;
    }
    view.ShowWarning(strMessage);
    UpdateMeasFields(setup, view);
}

void ProcessVar2String(SetupState& setup, MainView& view)
{
    const QString strText = view.Text(Ctl::txtVar2);
    // Every single blank separates; an empty text has no part at all.
    const QStringList strParts =
        strText.isEmpty() ? QStringList() : strText.split(QLatin1Char(' '), Qt::KeepEmptyParts);

    setup.intVar2Count = 0;
    bool blnFullShown = false;
    bool blnEmptyShown = false;
    for (const QString& strPart : strParts) {
        const std::optional<double> dblValue = ReadNumber(strPart);
        if (!dblValue) {
            // Empty parts (blanks in a row, at the start or the end) share one warning per
            // commit: a pasted list with many blanks must not open a box for each.
            if (!strPart.isEmpty() || !blnEmptyShown)
                view.ShowWarning(QStringLiteral("Stepping var contains non-numeric values") +
                                 DecimalSeparatorNote());
            blnEmptyShown = blnEmptyShown || strPart.isEmpty();
            continue;
        }
        const double v = *dblValue;
        if (v <= setup.dblVar2Low) {
            view.ShowWarning(QStringLiteral("Stepping var has to be larger than ") +
                             NumberText(setup.dblVar2Low));
            continue;
        }
        if (v >= setup.dblVar2High) {
            view.ShowWarning(QStringLiteral("Stepping var has to be smaller than ") +
                             NumberText(setup.dblVar2High));
            continue;
        }
        if (setup.intVar2Count >= AppState::MaxVar2) {
            // The list is full: the first value too many is reported once, the rest dropped.
            if (!blnFullShown)
                view.ShowWarning(
                    QStringLiteral("Stepping var holds at most %1 values").arg(AppState::MaxVar2));
            blnFullShown = true;
            continue;
        }
        setup.dblVar2[static_cast<size_t>(setup.intVar2Count)] = v;
        ++setup.intVar2Count;
    }
    if (setup.intVar2Count == 0) {
        setup.dblVar2[0] = setup.dblVar2Default;
        setup.intVar2Count = 1;
    }
    UpdateMeasFields(setup, view);
}
