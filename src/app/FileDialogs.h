#pragma once

#include <QFileDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class AppSettings;
class QWidget;

// The file dialog of every writer of the window. Saving, it refuses the tube library's own
// files (LibraryTargetRefusal) when a name is accepted, before any question about replacing
// a file: a warning, and the dialog stays open for another name.
class SaveFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    void accept() override;
};

// The size a file dialog opens at the first time, on a screen whose available area is
// rcScreen: half its width and 60 % of its height, but at least 820 x 500 (room for the name,
// size, type and date columns beside the places) and at most the area itself.
QSize FirstFileDialogSize(const QRect& rcScreen);

// Runs dialog modally and returns what exec() returns. It opens at the size and view (the
// columns, the list or detail view, the places) that the file dialogs had when one was last
// closed, kept in settings, else at FirstFileDialogSize; strStart is the folder it opens in, or
// a file in it whose name is proposed (as QFileDialog's own directory argument). After it
// closes its size and view are kept. Without settings (null) it opens at the first size and
// keeps nothing.
int ExecFileDialog(QFileDialog& dialog, const QString& strStart, AppSettings* settings);

// QFileDialog's static getOpenFileName, getOpenFileNames and getSaveFileName (strFilter with
// ";;" between filters, strSelectedFilter the filter chosen first and then the one chosen),
// run through ExecFileDialog.
QString AskFileToOpen(QWidget* parent, const QString& strCaption, const QString& strStart,
                      const QString& strFilter, AppSettings* settings);
QStringList AskFilesToOpen(QWidget* parent, const QString& strCaption, const QString& strStart,
                           const QString& strFilter, AppSettings* settings);
QString AskFileToSave(QWidget* parent, const QString& strCaption, const QString& strStart,
                      const QString& strFilter, QString* strSelectedFilter, AppSettings* settings);
