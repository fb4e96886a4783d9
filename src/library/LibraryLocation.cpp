#include "LibraryLocation.h"

#include "FileIo.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace
{

bool IsServerLocation(const QString& s)
{
    return s.startsWith(QLatin1String("postgresql://")) ||
           s.startsWith(QLatin1String("postgres://"));
}

// user[:password]@host[:port]/dbname after the scheme. The user part ends at the last '@'
// before the path, so that a password with an '@' or a '/' in it is still taken whole.
struct ServerParts {
    QString strUserInfo;
    QString strHostPort;
    QString strPath;
    bool blnHasUser = false;
    bool blnHasPath = false;
};

ServerParts SplitServer(const QString& s)
{
    ServerParts parts;
    const QString strRest = s.mid(s.indexOf(QLatin1String("://")) + 3);
    const qsizetype intAt = strRest.lastIndexOf(QLatin1Char('@'));
    parts.blnHasUser = intAt >= 0;
    parts.strUserInfo = intAt >= 0 ? strRest.left(intAt) : QString();
    const QString strAfter = strRest.mid(intAt + 1);
    const qsizetype intSlash = strAfter.indexOf(QLatin1Char('/'));
    parts.blnHasPath = intSlash >= 0;
    parts.strHostPort = intSlash >= 0 ? strAfter.left(intSlash) : strAfter;
    parts.strPath = intSlash >= 0 ? strAfter.mid(intSlash + 1) : QString();
    return parts;
}

QString Decoded(const QString& s)
{
    return QUrl::fromPercentEncoding(s.toUtf8());
}

} // namespace

QString MaskedLocation(const QString& strLocation)
{
    if (!IsServerLocation(strLocation))
        return strLocation;
    const ServerParts parts = SplitServer(strLocation);
    const qsizetype intColon = parts.strUserInfo.indexOf(QLatin1Char(':'));
    if (!parts.blnHasUser || intColon < 0)
        return strLocation;
    const QString strScheme = strLocation.left(strLocation.indexOf(QLatin1String("://")) + 3);
    return strScheme + parts.strUserInfo.left(intColon) + QLatin1String(":***@") +
           parts.strHostPort + (parts.blnHasPath ? QLatin1String("/") + parts.strPath : QString());
}

bool ParseLibraryLocation(const QString& strLocation, LibraryLocation& location, QString& strError)
{
    LibraryLocation parsed;
    if (strLocation.isEmpty()) {
        strError = QStringLiteral("the library's location is empty");
        return false;
    }
    if (!IsServerLocation(strLocation)) {
        if (strLocation.contains(QLatin1String("://"))) {
            strError = QStringLiteral("%1 is neither a file nor a "
                                      "postgresql://user[:password]@host[:port]/dbname location")
                           .arg(strLocation);
            return false;
        }
        parsed.backend = LibraryBackend::Sqlite;
        parsed.strPath = strLocation;
        location = parsed;
        return true;
    }

    const QString strShown = MaskedLocation(strLocation);
    const ServerParts parts = SplitServer(strLocation);
    const auto refuse = [&](const QString& strWhat) {
        strError = QStringLiteral("%1: %2; the form is "
                                  "postgresql://user[:password]@host[:port]/dbname")
                       .arg(strShown, strWhat);
        return false;
    };
    parsed.backend = LibraryBackend::Postgres;
    const qsizetype intColon = parts.strUserInfo.indexOf(QLatin1Char(':'));
    parsed.strUser = Decoded(intColon >= 0 ? parts.strUserInfo.left(intColon) : parts.strUserInfo);
    if (intColon >= 0)
        parsed.strPassword = Decoded(parts.strUserInfo.mid(intColon + 1));
    if (!parts.blnHasUser || parsed.strUser.isEmpty())
        return refuse(QStringLiteral("no user"));

    QString strHostPort = parts.strHostPort;
    QString strPort;
    if (strHostPort.startsWith(QLatin1Char('['))) {
        const qsizetype intClose = strHostPort.indexOf(QLatin1Char(']'));
        if (intClose < 0)
            return refuse(QStringLiteral("an unclosed [ in the host"));
        parsed.strHost = strHostPort.mid(1, intClose - 1);
        const QString strTail = strHostPort.mid(intClose + 1);
        if (!strTail.isEmpty() && !strTail.startsWith(QLatin1Char(':')))
            return refuse(QStringLiteral("text after the host"));
        strPort = strTail.mid(1);
        if (strTail.startsWith(QLatin1Char(':')) && strPort.isEmpty())
            return refuse(QStringLiteral("an empty port"));
    } else {
        const qsizetype intPortColon = strHostPort.lastIndexOf(QLatin1Char(':'));
        parsed.strHost = intPortColon >= 0 ? strHostPort.left(intPortColon) : strHostPort;
        if (intPortColon >= 0) {
            strPort = strHostPort.mid(intPortColon + 1);
            if (strPort.isEmpty())
                return refuse(QStringLiteral("an empty port"));
        }
    }
    if (parsed.strHost.isEmpty())
        return refuse(QStringLiteral("no host"));
    if (!strPort.isEmpty()) {
        bool blnOk = false;
        const int intPort = strPort.toInt(&blnOk);
        if (!blnOk || intPort < 1 || intPort > 65535 || !strPort.front().isDigit())
            return refuse(
                QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(strPort));
        parsed.intPort = intPort;
    }
    parsed.strDatabase = Decoded(parts.strPath);
    if (!parts.blnHasPath || parsed.strDatabase.isEmpty())
        return refuse(QStringLiteral("no database name"));
    if (parts.strPath.contains(QLatin1Char('?')) || parts.strPath.contains(QLatin1Char('/')))
        return refuse(
            QStringLiteral("the database name \"%1\" has a ? or a /").arg(parsed.strDatabase));
    location = parsed;
    return true;
}

QString DefaultLibraryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Orvalo/library.sqlite");
}

QString ChooseLibraryLocation(const QString& strOption, const QString& strEnvironment,
                              const QString& strSetting)
{
    for (const QString& s : {strOption, strEnvironment, strSetting})
        if (!s.isEmpty())
            return s;
    return DefaultLibraryPath();
}

QString WindowSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvalo/Orvalo.conf");
}

QString ReadLibrarySetting(const QString& strSettingsFile)
{
    if (!QFileInfo::exists(strSettingsFile) || !UnusableFileReason(strSettingsFile).isEmpty())
        return {};
    const QSettings settings(strSettingsFile, QSettings::IniFormat);
    return settings.value(QLatin1String(strLibrarySettingKey)).toString();
}

OptionHandler TakeLibraryOption(QString& strOut)
{
    return [&strOut](const QString& strValue) {
        strOut = strValue;
        return strValue.isEmpty()
                   ? QStringLiteral("--library needs a file or a postgresql:// location")
                   : QString();
    };
}
