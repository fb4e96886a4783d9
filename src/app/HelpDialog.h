#pragma once

#include <QString>

class QDialog;
class QWidget;

// The README's place: installed beside the program (PREFIX/share/doc/orvalo/README.md) or, in
// a build tree, the source's; empty when neither is there.
QString ReadmePath();

// The short help of F1: what to do first, and where the README is.
QString HelpText(const QString& strReadme);
// The About text: version, licence and the Qt version the program runs on.
QString AboutText();

// The help with an "About Orvalo" button that opens the About box over it. Both are modal to
// their window only and return at once, without an event loop of their own, so that a run
// goes on while they are open. They delete themselves when closed; returned for tests.
QDialog* ShowHelp(QWidget* parent);
QDialog* ShowAbout(QWidget* parent);
