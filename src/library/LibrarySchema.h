#pragma once

#include <QSqlDatabase>
#include <QString>

// The library's tables and their versions. A store records its version in library_meta; an
// older store is brought forward one step at a time when it is opened.
//
// To change the tables: append a step to the list in LibrarySchema.cpp (never edit a step that
// has been released, stores out there were made by it), raise intLibrarySchemaVersion, and add
// the step's check to the migration test. A step that must rewrite rows gives a conversion,
// which runs after its statements over the tubes a batch at a time. A statement's {ID}, {IDREF} and
// {BYTES} become the back end's key, key reference and binary types.

inline constexpr int intLibrarySchemaVersion = 6;

enum class SqlDialect { Sqlite, Postgres };

// The version of the store: 0 for an empty store (no tables at all), -1 for a store with
// tables that is not a tube library. False with strError when it cannot be read.
bool StoredSchemaVersion(QSqlDatabase& db, SqlDialect dialect, int& intVersion, QString& strError);

// Applies the steps after intFrom up to intTo inside the caller's transaction.
bool MigrateSchema(QSqlDatabase& db, SqlDialect dialect, int intFrom, int intTo, QString& strError);
