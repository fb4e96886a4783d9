#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// The largest file ReadWholeFile accepts: far above any real data or settings file (a run of
// 200 points is under 20 kB), low enough that a hostile one cannot exhaust memory.
inline constexpr qint64 intMaxReadBytes = 16 * 1024 * 1024;

// Writes bytes to strPath whole or not at all: they go to a file beside the target, which is
// renamed over it only when complete, so a failed write leaves an earlier file of that name as
// it was and never a partial one. An existing target that is not a regular file (a device, a
// FIFO, a folder, a link to one, or a loop of links) is refused and left as it is. On failure
// strError holds the reason.
bool WriteFileAtomically(const QString& strPath, const QByteArray& bytes, QString& strError);
// The same with the bytes written by write as it makes them (a long PDF never held whole);
// write's false, with its reason in strError, leaves the target as it was.
using FileWriter = std::function<bool(QIODevice& file, QString& strError)>;
bool WriteFileAtomically(const QString& strPath, const FileWriter& write, QString& strError);

// Reads the whole file at strPath into bytes. Only a regular file of at most intMaxReadBytes is
// read; it is opened without blocking, so a FIFO or a device is refused rather than waited on.
// On failure strError holds the reason.
bool ReadWholeFile(const QString& strPath, QByteArray& bytes, QString& strError);

// Empty when strPath is absent or a regular file within intMaxReadBytes; otherwise (a loop of
// links too) why it may be neither read nor replaced.
QString UnusableFileReason(const QString& strPath);

// True when both paths name one existing file (through links or other names).
bool IsSameFile(const QString& strPathA, const QString& strPathB);
