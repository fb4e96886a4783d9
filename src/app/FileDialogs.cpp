#include "FileDialogs.h"

#include "AppSettings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <algorithm>

QSize FirstFileDialogSize(const QRect& rcScreen)
{
    const QSize size(std::max(rcScreen.width() / 2, 820), std::max(rcScreen.height() * 3 / 5, 500));
    return size.boundedTo(rcScreen.size());
}

int ExecFileDialog(QFileDialog& dialog, const QString& strStart, AppSettings* settings)
{
    if (settings) {
        // The kept view holds a folder of its own too: strStart, set below, wins.
        const QByteArray state = settings->FileDialogState();
        if (!state.isEmpty())
            dialog.restoreState(state);
    }
    if (!strStart.isEmpty()) {
        const QFileInfo info(strStart);
        if (info.isDir()) {
            dialog.setDirectory(strStart);
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget() : &dialog;
    const QScreen* scr = owner->screen();
    const QRect rcScreen = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    QSize size = settings ? settings->FileDialogSize() : QSize();
    if (size.isEmpty())
        size = FirstFileDialogSize(rcScreen);
    dialog.resize(size.boundedTo(rcScreen.size()));
    const int intResult = dialog.exec();
    if (settings)
        settings->SetFileDialog(dialog.size(), dialog.saveState());
    return intResult;
}

namespace
{
QStringList AskFiles(QWidget* parent, const QString& strCaption, const QString& strStart,
                     const QString& strFilter, QString* strSelectedFilter, AppSettings* settings,
                     QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, strCaption);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    dialog.setNameFilter(strFilter);
    if (strSelectedFilter && !strSelectedFilter->isEmpty())
        dialog.selectNameFilter(*strSelectedFilter);
    if (ExecFileDialog(dialog, strStart, settings) != QDialog::Accepted)
        return {};
    if (strSelectedFilter)
        *strSelectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}
} // namespace

QString AskFileToOpen(QWidget* parent, const QString& strCaption, const QString& strStart,
                      const QString& strFilter, AppSettings* settings)
{
    return AskFiles(parent, strCaption, strStart, strFilter, nullptr, settings,
                    QFileDialog::AcceptOpen, QFileDialog::ExistingFile)
        .value(0);
}

QStringList AskFilesToOpen(QWidget* parent, const QString& strCaption, const QString& strStart,
                           const QString& strFilter, AppSettings* settings)
{
    return AskFiles(parent, strCaption, strStart, strFilter, nullptr, settings,
                    QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

QString AskFileToSave(QWidget* parent, const QString& strCaption, const QString& strStart,
                      const QString& strFilter, QString* strSelectedFilter, AppSettings* settings)
{
    return AskFiles(parent, strCaption, strStart, strFilter, strSelectedFilter, settings,
                    QFileDialog::AcceptSave, QFileDialog::AnyFile)
        .value(0);
}
