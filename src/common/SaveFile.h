#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to strPath whole or not at all: they go to a file beside the target, which is
// renamed over it only when complete, so a failed write leaves an earlier file of that name as
// it was and never a partial one. On failure strError holds the system's reason.
bool WriteFileAtomically(const QString& strPath, const QByteArray& bytes, QString& strError);

// Reads the whole file at strPath into bytes. On failure strError holds the system's reason.
bool ReadWholeFile(const QString& strPath, QByteArray& bytes, QString& strError);
