#include "FormLayout.h"

#include "ui_Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QWidget>

void RegisterFontSubstitutes()
{
    // insertSubstitution ignores a substitute that is already registered for the family.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Comic Sans Ms"), QStringLiteral("Comic Neue"));
}

namespace
{
// The exact point size of one control, when the form gives one.
void ApplyPointSize(QWidget* w)
{
    const QVariant v = w->property("pointSizeF");
    if (!v.isValid())
        return;
    QFont f = w->font();
    f.setPointSizeF(v.toDouble());
    w->setFont(f);
}
} // namespace

void SetupForm1(Ui::Form1& ui, QWidget* widget)
{
    RegisterFontSubstitutes();
    ui.setupUi(widget);

    ApplyPointSize(widget);
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* w : children)
        ApplyPointSize(w);

    // A box-only check box lower than the style's box (the 13-pixel current-range boxes) gets a
    // box of its own height, so that the box is not cut off at the bottom.
    for (QCheckBox* chk : widget->findChildren<QCheckBox*>()) {
        const int intBox = chk->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, chk);
        if (chk->text().isEmpty() && chk->height() < intBox)
            chk->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }")
                                   .arg(chk->height()));
    }

    QPalette pal = ui.lblInProgress->palette();
    pal.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Dark));
    ui.lblInProgress->setPalette(pal);
}

void SetupForm1(QWidget* widget)
{
    Ui::Form1 ui;
    SetupForm1(ui, widget);
}

QString QtFileFilter(const QString& strFilter)
{
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString strDescription = parts[i].trimmed();
        const QString strPattern =
            i + 1 < parts.size()
                ? parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '))
                : QString();
        if (strPattern.isEmpty())
            entries << strDescription;
        else if (strDescription.contains(QLatin1Char('(') + strPattern + QLatin1Char(')')))
            entries << strDescription;
        else if (strDescription.isEmpty())
            entries << strPattern;
        else
            entries << strDescription + QStringLiteral(" (") + strPattern + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}
