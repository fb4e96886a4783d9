#include "FileDialogs.h"

#include "AppSettings.h"
#include "LibraryTarget.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace
{
// The detail view's columns at a first opening: size, type and date as wide as their usual
// texts (the date in the form the view shows it), the name taking the rest. Qt's own widths
// are fixed and cut the date.
void FitColumns(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || tree->header()->count() < 4)
        return; // a native dialog, or another layout
    QHeaderView* header = tree->header();
    const QFontMetrics fm(tree->font());
    const int intPad = 3 * fm.averageCharWidth();
    const QString strDate = QLocale::system().toString(
        QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    header->resizeSection(1,
                          std::max(header->sectionSize(1),
                                   fm.horizontalAdvance(QStringLiteral("1023.99 KiB")) + intPad));
    header->resizeSection(2, std::max(header->sectionSize(2),
                                      fm.horizontalAdvance(QStringLiteral("ovd File")) + intPad));
    header->resizeSection(3,
                          std::max(header->sectionSize(3), fm.horizontalAdvance(strDate) + intPad));
    // Less a vertical scroll bar, there as soon as the folder has more rows than the view.
    const int intBar = tree->verticalScrollBar()->isVisible()
                           ? 0
                           : tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    const int intName = tree->viewport()->width() - intBar - header->sectionSize(1) -
                        header->sectionSize(2) - header->sectionSize(3);
    header->resizeSection(0, std::max(header->sectionSize(0), intName));
}
} // namespace

void SaveFileDialog::accept()
{
    if (acceptMode() == QFileDialog::AcceptSave) {
        const QStringList strFiles = selectedFiles();
        const QString strRefusal =
            strFiles.isEmpty() ? QString() : LibraryTargetRefusal(strFiles.constFirst());
        if (!strRefusal.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), strRefusal);
            return;
        }
    }
    QFileDialog::accept();
}

QSize FirstFileDialogSize(const QRect& rcScreen)
{
    const QSize size(std::max(rcScreen.width() / 2, 820), std::max(rcScreen.height() * 3 / 5, 500));
    return size.boundedTo(rcScreen.size());
}

int ExecFileDialog(QFileDialog& dialog, const QString& strStart, AppSettings* settings)
{
    // The kept view holds a folder of its own too: strStart, set below, wins.
    const QByteArray state = settings ? settings->FileDialogState() : QByteArray();
    if (!state.isEmpty())
        dialog.restoreState(state);
    else // once the dialog is laid out at its size
        QTimer::singleShot(0, &dialog, [&dialog] { FitColumns(dialog); });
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
    SaveFileDialog dialog(parent, strCaption);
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
