#pragma once

#include "OptionTable.h"

#include <QString>

// Where the library is: a file path (SQLite) or postgresql://user[:password]@host[:port]/dbname
// for a server that several benches share.

enum class LibraryBackend { Sqlite, Postgres };

struct LibraryLocation {
    LibraryBackend backend = LibraryBackend::Sqlite;
    QString strPath; // SQLite: the file
    QString strUser; // PostgreSQL: the rest
    QString strPassword;
    QString strHost;
    int intPort = 5432;
    QString strDatabase;
};

// The location's parts; false with the reason (the password masked) when it cannot be one.
bool ParseLibraryLocation(const QString& strLocation, LibraryLocation& location, QString& strError);

// A handler of the programs' --library option: keeps the location in strOut; refuses an empty
// one.
OptionHandler TakeLibraryOption(QString& strOut);

// The location as messages and windows show it: a password replaced by "***".
QString MaskedLocation(const QString& strLocation);

// $XDG_DATA_HOME/Orvalo/library.sqlite (QStandardPaths::GenericDataLocation).
QString DefaultLibraryPath();

// The first of the command line's --library, ORVALO_LIBRARY and the window's setting that is
// not empty, else the default.
QString ChooseLibraryLocation(const QString& strOption, const QString& strEnvironment,
                              const QString& strSetting);

// The window keeps its choice of library under this key of its settings file.
inline constexpr const char* strLibrarySettingKey = "library/location";

// The window's settings file: <config folder>/Orvalo/Orvalo.conf.
QString WindowSettingsFile();

// The location the window keeps in strSettingsFile; empty when none is kept or the file may
// not be read (not a regular file of sensible size).
QString ReadLibrarySetting(const QString& strSettingsFile);
