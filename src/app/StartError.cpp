#include "StartError.h"

#include <QMessageBox>
#include <QTextStream>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

bool StandardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

void ShowStartErrorBox(const QString& strReason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvalo"), strReason, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("msgStartError"));
    box.exec();
}

void ReportStartError(const QString& strProgram, const QString& strReason)
{
    QTextStream(stderr) << strProgram << ": " << strReason << Qt::endl;
    if (!StandardErrorIsTerminal())
        ShowStartErrorBox(strReason);
}
