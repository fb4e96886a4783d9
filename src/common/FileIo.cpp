#include "FileIo.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString SystemReason(int intErrno)
{
    return QString::fromLocal8Bit(std::strerror(intErrno));
}

QString NotRegularReason()
{
    return QStringLiteral("Not a regular file");
}

QString TooLargeReason()
{
    return QStringLiteral("File larger than %1 MiB").arg(intMaxReadBytes / (1024 * 1024));
}

QString NoNameReason()
{
    return QStringLiteral("No file name given");
}

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

QString UnusableFileReason(const QString& strPath)
{
    struct stat st {
    };
    // A loop of links is no file to read and none to replace either.
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0)
        return errno == ELOOP ? NotRegularReason() : QString();
    if (!S_ISREG(st.st_mode))
        return NotRegularReason();
    if (st.st_size > intMaxReadBytes)
        return TooLargeReason();
    return {};
}

bool IsSameFile(const QString& strPathA, const QString& strPathB)
{
    struct stat a {
    };
    struct stat b {
    };
    return ::stat(QFile::encodeName(strPathA).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(strPathB).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool WriteFileAtomically(const QString& strPath, const QByteArray& bytes, QString& strError)
{
    return WriteFileAtomically(
        strPath, [&](QIODevice& file, QString&) { return file.write(bytes) == bytes.size(); },
        strError);
}

bool WriteFileAtomically(const QString& strPath, const FileWriter& write, QString& strError)
{
    strError.clear();
    if (strPath.isEmpty()) {
        strError = NoNameReason();
        return false;
    }
    // Only a regular file is replaced: renaming over a device or a FIFO would destroy it, and
    // over a loop of links would put a file where the links were.
    struct stat st {
    };
    const bool blnThere = ::stat(QFile::encodeName(strPath).constData(), &st) == 0;
    if ((blnThere && !S_ISREG(st.st_mode)) || (!blnThere && errno == ELOOP)) {
        strError = NotRegularReason();
        return false;
    }
    QSaveFile file(strPath);
    bool blnOk = file.open(QIODevice::WriteOnly);
    QString strWhy;
    if (blnOk)
        blnOk = write(file, strWhy);
    // commit() can report success when flushing its buffer fails, so the flush is checked here.
    if (blnOk)
        blnOk = file.flush() && file.error() == QFileDevice::NoError;
    if (blnOk)
        blnOk = file.commit();
    if (!blnOk) {
        strError = strWhy.isEmpty() ? file.errorString() : strWhy;
        file.cancelWriting();
        if (strError.isEmpty())
            strError = QStringLiteral("unknown error");
    }
    return blnOk;
}

bool ReadWholeFile(const QString& strPath, QByteArray& bytes, QString& strError)
{
    bytes.clear();
    strError.clear();
    if (strPath.isEmpty()) {
        strError = NoNameReason();
        return false;
    }
    const int fd = ::open(QFile::encodeName(strPath).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        strError = SystemReason(errno);
        return false;
    }
    const FdCloser closer{fd};
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        strError = SystemReason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        strError = NotRegularReason();
        return false;
    }
    if (st.st_size > intMaxReadBytes) {
        strError = TooLargeReason();
        return false;
    }
    // The file may grow while it is read: one byte beyond the limit is enough to refuse it.
    QByteArray buffer(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qint64 intRead = 0;
    for (;;) {
        if (intRead == buffer.size()) {
            if (intRead > intMaxReadBytes) {
                strError = TooLargeReason();
                return false;
            }
            buffer.resize(std::min<qint64>(buffer.size() * 2, intMaxReadBytes + 1));
        }
        const ssize_t n =
            ::read(fd, buffer.data() + intRead, static_cast<size_t>(buffer.size() - intRead));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            strError = SystemReason(errno);
            return false;
        }
        if (n == 0)
            break;
        intRead += n;
    }
    buffer.truncate(static_cast<qsizetype>(intRead));
    bytes = std::move(buffer);
    return true;
}
