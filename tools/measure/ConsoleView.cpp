#include "ConsoleView.h"

#include "NumberText.h"

#include <utility>

ConsoleView::ConsoleView(std::function<void(const QString&)> tell) : progress(std::move(tell)) {}

void ConsoleView::ShowWarning(const QString& strMessage)
{
    strWarnings << strMessage;
    progress(strMessage);
}

void ConsoleView::ShowNotice(const QString& strMessage)
{
    progress(strMessage);
}

QString ConsoleView::Text(Ctl ctl) const
{
    return C(ctl).strText;
}

void ConsoleView::SetText(Ctl ctl, const QString& strText)
{
    C(ctl).strText = strText;
}

bool ConsoleView::IsVisible(Ctl ctl) const
{
    return C(ctl).blnVisible;
}

void ConsoleView::SetVisible(Ctl ctl, bool blnVisible)
{
    C(ctl).blnVisible = blnVisible;
}

void ConsoleView::SetChecked(Ctl ctl, bool blnChecked)
{
    C(ctl).blnChecked = blnChecked;
}

int ConsoleView::ListIndex(Ctl) const
{
    return -1;
}

void ConsoleView::TellPoint(const MeasMatrix& m, int k)
{
    int intPlanned = 0;
    while (intPlanned < MeasMatrix::Rows && m.Curve(intPlanned) != 0)
        ++intPlanned;
    if (m.Curve(k) <= 0) {
        progress(QStringLiteral("point %1 of %2: no result").arg(k + 1).arg(intPlanned));
        return;
    }
    progress(QStringLiteral("point %1 of %2: Va %3 V, Vs %4 V, Vg %5 V, Vf %6 V: Ia %7 mA, "
                            "Is %8 mA")
                 .arg(k + 1)
                 .arg(intPlanned)
                 .arg(NumberText(m(k, ColVa), QLocale::c()), NumberText(m(k, ColVs), QLocale::c()),
                      NumberText(m(k, ColVg), QLocale::c()), NumberText(m(k, ColVf), QLocale::c()),
                      FixedText(m(k, ColIa), 3), FixedText(m(k, ColIs), 3)));
}
