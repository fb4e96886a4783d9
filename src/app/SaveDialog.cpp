#include "SaveDialog.h"

#include "FileDialogs.h"
#include "FormLayout.h"

#include <QFileDialog>
#include <QRegularExpression>

QString FilterSuffix(const QString& strFilter)
{
    const QString strPatterns = strFilter.section(QLatin1Char('|'), 1, 1).trimmed();
    const QString strFirst = strPatterns.section(QLatin1Char(';'), 0, 0).trimmed();
    static const QRegularExpression rxSuffix(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    const QRegularExpressionMatch m = rxSuffix.match(strFirst);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString AskSaveFile(QWidget* parent, const QString& strFolder, const QString& strFilter,
                    AppSettings* settings)
{
    SaveFileDialog dialog(parent, QString(), QString(), QtFileFilter(strFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(FilterSuffix(strFilter));
    if (ExecFileDialog(dialog, strFolder, settings) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
