#include "LibrarySchema.h"

#include "KeptBytes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace
{

// What library_meta's application entry holds in every tube library.
constexpr const char* strApplication = "orvalo-tube-library";

// A step's statements, then, where the new tables need it, a conversion of the rows in C++.
struct SchemaStep {
    int intVersion;
    std::vector<const char*> statements;
    bool (*convert)(QSqlDatabase& db, QString& strError) = nullptr;
};

// Runs visit over the tubes' ids and stored data a batch at a time, so that a store of any
// size is converted in little memory; visit may update the rows it is given.
bool ForEachTubeData(QSqlDatabase& db,
                     const std::function<bool(qint64, const QByteArray&, QString&)>& visit,
                     QString& strError)
{
    constexpr int intBatch = 256;
    qint64 intAfter = 0;
    for (;;) {
        std::vector<std::pair<qint64, QByteArray>> rows;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT id, data FROM tubes WHERE id > ? ORDER BY id LIMIT %1")
                          .arg(intBatch));
            q.addBindValue(intAfter);
            if (!q.exec()) {
                strError = q.lastError().text().simplified();
                return false;
            }
            while (q.next())
                rows.emplace_back(q.value(0).toLongLong(), q.value(1).toByteArray());
        }
        if (rows.empty())
            return true;
        for (const auto& [intId, data] : rows)
            if (!visit(intId, data, strError))
                return false;
        intAfter = rows.back().first;
    }
}

// Sets a column of every kept tube to what value makes of its stored data: strUpdate is
// "UPDATE tubes SET column = ? WHERE id = ?".
bool UpdateEachTube(QSqlDatabase& db, const QString& strUpdate,
                    const std::function<QVariant(const QByteArray&)>& value, QString& strError)
{
    QSqlQuery update(db);
    if (!update.prepare(strUpdate)) {
        strError = update.lastError().text().simplified();
        return false;
    }
    return ForEachTubeData(
        db,
        [&](qint64 intId, const QByteArray& data, QString& strWhy) {
            update.addBindValue(value(data));
            update.addBindValue(intId);
            if (update.exec())
                return true;
            strWhy = update.lastError().text().simplified();
            return false;
        },
        strError);
}

// Every kept tube's bytes compressed, where they were kept as they are.
bool PackData(QSqlDatabase& db, QString& strError)
{
    return UpdateEachTube(
        db, QStringLiteral("UPDATE tubes SET data = ? WHERE id = ?"),
        [](const QByteArray& data) { return QVariant(PackedBytes(data)); }, strError);
}

// Every kept tube gets the hash of its bytes, by which the same bytes are not kept twice.
bool FillContentHashes(QSqlDatabase& db, QString& strError)
{
    return UpdateEachTube(
        db, QStringLiteral("UPDATE tubes SET data_sha256 = ? WHERE id = ?"),
        [](const QByteArray& data) { return QVariant(QString::fromLatin1(ContentHash(data))); },
        strError);
}

const std::vector<SchemaStep>& Steps()
{
    static const std::vector<SchemaStep> steps = {
        {1,
         {"CREATE TABLE library_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
          "INSERT INTO library_meta (name, value) VALUES ('application', 'orvalo-tube-library')",
          "INSERT INTO library_meta (name, value) VALUES ('schema_version', '1')",
          "CREATE TABLE tubes (id {ID}, tube_type TEXT NOT NULL, label TEXT NOT NULL, "
          "note TEXT NOT NULL, measured TEXT NOT NULL, swept TEXT NOT NULL, "
          "stepped TEXT NOT NULL, curves INTEGER NOT NULL, points INTEGER NOT NULL, "
          "data {BYTES} NOT NULL)",
          "CREATE TABLE setups (tube_id {IDREF} PRIMARY KEY REFERENCES tubes (id) "
          "ON DELETE CASCADE, meas_type INTEGER NOT NULL, var1_start DOUBLE PRECISION NOT NULL, "
          "var1_stop DOUBLE PRECISION NOT NULL, intervals INTEGER NOT NULL, "
          "var1_log INTEGER NOT NULL, stepping TEXT NOT NULL, "
          "const1 DOUBLE PRECISION NOT NULL, const2 DOUBLE PRECISION NOT NULL, "
          "delay_s DOUBLE PRECISION NOT NULL, ia_20ma INTEGER NOT NULL, "
          "is_5ma INTEGER NOT NULL)"}},
        // The program that measured a tube, the points read at the converter's limit, and
        // listings by type.
        {2,
         {"ALTER TABLE tubes ADD COLUMN program_version TEXT NOT NULL DEFAULT ''",
          "CREATE TABLE point_flags (tube_id {IDREF} NOT NULL REFERENCES tubes (id) "
          "ON DELETE CASCADE, point INTEGER NOT NULL, ia_at_limit INTEGER NOT NULL, "
          "is_at_limit INTEGER NOT NULL, PRIMARY KEY (tube_id, point))",
          "CREATE INDEX tubes_by_type ON tubes (tube_type)"}},
        // A type's reference, the kept tube the others of its type are judged against: one
        // a type, the type compared in any case and kept in lower case.
        {3,
         {"CREATE TABLE type_references (type_key TEXT PRIMARY KEY, tube_id {IDREF} NOT NULL "
          "REFERENCES tubes (id) ON DELETE CASCADE)"}},
        // The hash of each tube's bytes (SHA-256, hex), found by an index: the same bytes are
        // one measurement, kept once.
        {4,
         {"ALTER TABLE tubes ADD COLUMN data_sha256 TEXT NOT NULL DEFAULT ''",
          "CREATE INDEX tubes_by_content ON tubes (data_sha256)"},
         FillContentHashes},
        // A tube brought in from another tool's file: the kind of file its bytes are ("dat",
        // "csv"; empty for this instrument's) and the file's name.
        {5,
         {"ALTER TABLE tubes ADD COLUMN source_format TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE tubes ADD COLUMN source_file TEXT NOT NULL DEFAULT ''"}},
        // Each tube's bytes kept compressed (zlib through qCompress): a shop's stock in a few
        // kilobytes a tube.
        {6, {}, PackData},
    };
    return steps;
}

QString InDialect(const char* strStatement, SqlDialect dialect)
{
    QString s = QString::fromLatin1(strStatement);
    const bool blnLite = dialect == SqlDialect::Sqlite;
    s.replace(QLatin1String("{ID}"), blnLite ? QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT")
                                             : QLatin1String("BIGSERIAL PRIMARY KEY"));
    s.replace(QLatin1String("{IDREF}"),
              blnLite ? QLatin1String("INTEGER") : QLatin1String("BIGINT"));
    s.replace(QLatin1String("{BYTES}"), blnLite ? QLatin1String("BLOB") : QLatin1String("BYTEA"));
    return s;
}

QStringList TableNames(QSqlDatabase& db, SqlDialect dialect, QString& strError)
{
    QSqlQuery q(db);
    const bool blnOk =
        dialect == SqlDialect::Sqlite
            ? q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                    "('table', 'view') AND name NOT LIKE 'sqlite_%'"))
            : q.exec(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                    "WHERE table_schema = current_schema()"));
    QStringList names;
    if (!blnOk) {
        strError = q.lastError().text().simplified();
        return names;
    }
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace

bool StoredSchemaVersion(QSqlDatabase& db, SqlDialect dialect, int& intVersion, QString& strError)
{
    strError.clear();
    const QStringList names = TableNames(db, dialect, strError);
    if (!strError.isEmpty())
        return false;
    if (names.isEmpty()) {
        intVersion = 0;
        return true;
    }
    intVersion = -1;
    if (!names.contains(QLatin1String("library_meta")))
        return true;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name, value FROM library_meta"))) {
        strError = q.lastError().text().simplified();
        return false;
    }
    bool blnOurs = false;
    int intRead = -1;
    while (q.next()) {
        const QString strName = q.value(0).toString();
        if (strName == QLatin1String("application"))
            blnOurs = q.value(1).toString() == QLatin1String(strApplication);
        else if (strName == QLatin1String("schema_version"))
            intRead = q.value(1).toString().toInt();
    }
    if (blnOurs && intRead >= 1)
        intVersion = intRead;
    return true;
}

bool MigrateSchema(QSqlDatabase& db, SqlDialect dialect, int intFrom, int intTo, QString& strError)
{
    for (const SchemaStep& step : Steps()) {
        if (step.intVersion <= intFrom || step.intVersion > intTo)
            continue;
        QSqlQuery q(db);
        for (const char* strStatement : step.statements) {
            if (!q.exec(InDialect(strStatement, dialect))) {
                strError = QStringLiteral("the library's tables could not be brought to "
                                          "version %1: %2")
                               .arg(step.intVersion)
                               .arg(q.lastError().text().simplified());
                return false;
            }
        }
        QString strWhy;
        if (step.convert && !step.convert(db, strWhy)) {
            strError = QStringLiteral("the library's tubes could not be brought to version "
                                      "%1: %2")
                           .arg(step.intVersion)
                           .arg(strWhy);
            return false;
        }
        q.prepare(
            QStringLiteral("UPDATE library_meta SET value = ? WHERE name = 'schema_version'"));
        q.addBindValue(QString::number(step.intVersion));
        if (!q.exec()) {
            strError = q.lastError().text().simplified();
            return false;
        }
    }
    return true;
}
