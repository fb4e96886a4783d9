#include "LibraryTarget.h"

#include "FileIo.h"
#include "LibraryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace
{

QMutex mtxInUse;
QString strInUse;

// As many links as the system follows before it calls the chain a loop.
constexpr int intMaxLinks = 40;

// Where a write to strPath lands: links followed, also one whose target does not exist yet,
// and the folder by its canonical name. A loop of links gives where the chain was left.
QString LandingPath(const QString& strPath)
{
    QString s = QFileInfo(strPath).absoluteFilePath();
    for (int i = 0; i < intMaxLinks; ++i) {
        const QFileInfo info(s);
        if (!info.isSymLink())
            break;
        s = info.symLinkTarget();
    }
    const QFileInfo info(s);
    const QString strFolder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((strFolder.isEmpty() ? info.absolutePath() : strFolder) +
                           QLatin1Char('/') + info.fileName());
}

} // namespace

void SetLibraryInUse(const QString& strLocation)
{
    const QMutexLocker lock(&mtxInUse);
    strInUse = strLocation;
}

QString LibraryInUse()
{
    const QMutexLocker lock(&mtxInUse);
    return strInUse;
}

QString LibraryTargetRefusal(const QString& strPath, const QString& strLocation)
{
    LibraryLocation location;
    QString strError;
    if (strPath.isEmpty() || strLocation.isEmpty() ||
        !ParseLibraryLocation(strLocation, location, strError) ||
        location.backend != LibraryBackend::Sqlite)
        return {};
    const QString strTarget = LandingPath(strPath);
    // SQLite keeps its companions beside the file it opened, which may be a link's target.
    const QString strLanded = LandingPath(location.strPath);
    for (const char* strSuffix : {"", "-wal", "-shm", "-journal"}) {
        for (const QString& strFile :
             {location.strPath + QLatin1String(strSuffix), strLanded + QLatin1String(strSuffix)})
            if (strTarget == LandingPath(strFile) || IsSameFile(strPath, strFile))
                return (*strSuffix ? QStringLiteral("%1 is one of the tube library's own files; "
                                                    "give another name")
                                   : QStringLiteral("%1 is the tube library's own file; give "
                                                    "another name"))
                    .arg(strPath);
    }
    return {};
}
