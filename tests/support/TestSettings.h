#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Keeps a test's settings in dir (as the config folder), under the organisation "OrvaloTest"
// and the test's own application name, so that no test reads or writes the user's settings. False
// when dir could not be made.
inline bool KeepSettingsIn(const QTemporaryDir& dir, const QString& strTest)
{
    if (!dir.isValid())
        return false;
    QCoreApplication::setOrganizationName(QStringLiteral("OrvaloTest"));
    QCoreApplication::setApplicationName(strTest);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    return true;
}
