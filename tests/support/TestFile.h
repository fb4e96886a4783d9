#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Writes bytes as strName in dir and returns its path; a test that cannot write its input
// ends there.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& strName,
                             const QByteArray& bytes)
{
    const QString strPath = dir.filePath(strName);
    QFile f(strPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(strPath));
    return strPath;
}
