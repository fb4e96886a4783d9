#pragma once

#include <QString>

class QWidget;
namespace Ui
{
class Form1;
}

// Builds the window's controls from Form1.ui into widget through ui, whose members are then
// the typed controls: every control with its object name, geometry, caption, font, alignment,
// border and visibility. Point sizes that the form file cannot hold (8.25, 9.75, 13.5) come
// from each control's "pointSizeF" property; the text of lblInProgress takes the grey of the
// application workspace (the palette's Dark colour).
void SetupForm1(Ui::Form1& ui, QWidget* widget);
// The same for a widget that needs no typed controls afterwards.
void SetupForm1(QWidget* widget);

// Maps the design fonts, which Linux does not have, to metric look-alikes:
// "MS Sans Serif" -> "Liberation Sans", "Comic Sans Ms" -> "Comic Neue". Safe to call again.
void RegisterFontSubstitutes();

// A file dialog filter in the form "description|pattern[|description|pattern...]" written the
// way Qt's file dialogs take it: "description (pattern)" entries joined by ";;".
QString QtFileFilter(const QString& strFilter);
