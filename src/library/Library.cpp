#include "Library.h"

#include "CurveFamily.h"
#include "CurveFile.h"
#include "KeptBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// How long a writer waits for another's transaction before it gives up.
constexpr int intBusyTimeoutMs = 15000;

// Serialises the creation and migration of the tables among the clients of one server.
constexpr qint64 intSchemaLockKey = 0x4f72766c4c6962; // arbitrary, fixed

QString NewConnectionName()
{
    static std::atomic<int> intNext{0};
    return QStringLiteral("orvalo-library-%1").arg(intNext++);
}

QString NotALibrary(const QString& strShown)
{
    return QStringLiteral("%1 is not a tube library; it was left as it is").arg(strShown);
}

QString Newer(const QString& strShown, int intVersion)
{
    return QStringLiteral("%1 was made by a newer program (tables of version %2; this one "
                          "knows up to %3)")
        .arg(strShown)
        .arg(intVersion)
        .arg(intLibrarySchemaVersion);
}

QString NotRegular(const QString& strShown)
{
    return QStringLiteral("cannot open %1: not a regular file; it was left as it is").arg(strShown);
}

// SQLite's codes for a file that is no database or a damaged one: the store is not a library,
// whereas any other failure (a full disk, no permission, a lock) says why it cannot be opened.
bool IsNotADatabase(const QSqlError& error)
{
    const int intCode = error.nativeErrorCode().toInt() & 0xff;
    return intCode == 26 /* SQLITE_NOTADB */ || intCode == 11 /* SQLITE_CORRUPT */;
}

// Whether this process may write strPath, as its effective user (QFileInfo asks for the real
// one).
bool MayWrite(const QString& strPath)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(strPath).constData(), W_OK, AT_EACCESS) == 0;
}

// Why the library file may not be written: the file or its folder, where SQLite keeps its log
// beside it, is read-only for this user. Empty when both may be written.
QString ReadOnlyReason(const QFileInfo& info)
{
    if (!MayWrite(info.absoluteFilePath()))
        return QStringLiteral("the file is read-only");
    if (!MayWrite(info.absolutePath()))
        return QStringLiteral("its folder is read-only");
    return {};
}

void CloseConnection(QSqlDatabase& db)
{
    const QString strName = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(strName);
}

bool HasSqliteHeader(const QString& strPath)
{
    QFile f(strPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString SteppingText(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(' '));
}

std::vector<double> SteppingValues(const QString& s)
{
    std::vector<double> values;
    for (const QString& part : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.push_back(part.toDouble());
    return values;
}

QString MeasuredText(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODate);
}

// An empty text kept as '' rather than NULL, which the tables do not take.
QString Text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Turns a store into write-ahead logging, which lets readers go on while one writes. Another
// client's transaction can hold the change off past the busy handler, so it is tried again.
bool UseWriteAheadLog(QSqlDatabase& db, QString& strError)
{
    QSqlQuery q(db);
    for (int intTry = 0;; ++intTry) {
        if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() &&
            q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return true;
        q.finish();
        if (q.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            return true;
        if (intTry * 10 > intBusyTimeoutMs) {
            strError = q.lastError().text().simplified();
            return false;
        }
        QThread::msleep(10);
    }
}

// Read as it is written, "2026-03-14T09:26:53Z", without the general ISO parser, which would
// take most of the time of a long listing; any other form goes to that parser.
QDateTime MeasuredTime(const QString& s)
{
    const auto digits = [&s](int intFrom, int intCount, int& intValue) {
        intValue = 0;
        for (int i = intFrom; i < intFrom + intCount; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            intValue = intValue * 10 + (c - u'0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (s.size() == 20 && s[4] == u'-' && s[7] == u'-' && s[10] == u'T' && s[13] == u':' &&
        s[16] == u':' && s[19] == u'Z' && digits(0, 4, y) && digits(5, 2, mo) && digits(8, 2, d) &&
        digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, se)) {
        const QDateTime t(QDate(y, mo, d), QTime(h, mi, se), Qt::UTC);
        if (t.isValid())
            return t;
    }
    return QDateTime::fromString(s, Qt::ISODate).toUTC();
}

// Whether a tube is one a listing returns (ListFilter, its type and text trimmed): the type
// whole in any case, the text anywhere in the type, the label or the note.
bool Matches(const ListFilter& filter, const QString& strType, const QString& strLabel,
             const QString& strNote)
{
    if (!filter.strType.isEmpty() && strType.compare(filter.strType, Qt::CaseInsensitive) != 0)
        return false;
    const QString& strText = filter.strText;
    return strText.isEmpty() || strType.contains(strText, Qt::CaseInsensitive) ||
           strLabel.contains(strText, Qt::CaseInsensitive) ||
           strNote.contains(strText, Qt::CaseInsensitive);
}

} // namespace

Library::Library(QSqlDatabase database, SqlDialect d, const QString& strLocationShown)
    : db(std::move(database)), dialect(d), strShown(strLocationShown)
{
}

Library::~Library()
{
    CloseConnection(db);
}

std::unique_ptr<Library> Library::Open(const QString& strLocation, QString& strError)
{
    LibraryLocation location;
    if (!ParseLibraryLocation(strLocation, location, strError))
        return nullptr;
    const QString strShown = MaskedLocation(strLocation);
    const QString strDriver = location.backend == LibraryBackend::Sqlite ? QStringLiteral("QSQLITE")
                                                                         : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(strDriver)) {
        strError =
            QStringLiteral("cannot open %1: Qt SQL has no %2 driver here").arg(strShown, strDriver);
        return nullptr;
    }

    if (location.backend == LibraryBackend::Sqlite) {
        const QFileInfo info(location.strPath);
        if (info.exists() && !info.isFile()) {
            strError = NotRegular(strShown);
            return nullptr;
        }
        const QString strReadOnly = info.exists() ? ReadOnlyReason(info) : QString();
        if (info.exists() && info.size() > 0) {
            // Looked at without writing: the header, then the tables through a read-only
            // connection.
            if (!HasSqliteHeader(location.strPath)) {
                strError = NotALibrary(strShown);
                return nullptr;
            }
            std::unique_ptr<Library> probe(
                new Library(QSqlDatabase::addDatabase(strDriver, NewConnectionName()),
                            SqlDialect::Sqlite, strShown));
            probe->strReadOnly = strReadOnly;
            // In a read-only folder SQLite cannot make the files it reads a log through; the
            // store is then read as it lies.
            QString strOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(intBusyTimeoutMs);
            QString strName = location.strPath;
            if (!MayWrite(info.absolutePath())) {
                strOptions += QStringLiteral(";QSQLITE_OPEN_URI");
                strName = QUrl::fromLocalFile(info.absoluteFilePath()).toString() +
                          QStringLiteral("?immutable=1");
            }
            probe->db.setDatabaseName(strName);
            probe->db.setConnectOptions(strOptions);
            int intVersion = 0;
            QString strWhy;
            if (!probe->db.open()) {
                strError = QStringLiteral("cannot open %1: %2")
                               .arg(strShown, probe->db.lastError().text().simplified());
                return nullptr;
            }
            if (!StoredSchemaVersion(probe->db, SqlDialect::Sqlite, intVersion, strWhy)) {
                QSqlQuery q(probe->db);
                const bool blnForeign =
                    !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) &&
                    IsNotADatabase(q.lastError());
                strError = blnForeign ? NotALibrary(strShown)
                                      : QStringLiteral("cannot open %1: %2").arg(strShown, strWhy);
                return nullptr;
            }
            if (intVersion < 0) {
                strError = NotALibrary(strShown);
                return nullptr;
            }
            if (intVersion > intLibrarySchemaVersion) {
                strError = Newer(strShown, intVersion);
                return nullptr;
            }
            if (!strReadOnly.isEmpty()) {
                // Listed and read, never written; an older store stays as it is.
                if (intVersion < intLibrarySchemaVersion) {
                    strError = QStringLiteral("cannot open %1: %2, and its tables (version %3) "
                                              "must be brought forward to version %4 first")
                                   .arg(strShown, strReadOnly)
                                   .arg(intVersion)
                                   .arg(intLibrarySchemaVersion);
                    return nullptr;
                }
                return probe;
            }
        } else if (!strReadOnly.isEmpty()) {
            strError = QStringLiteral("cannot open %1: %2").arg(strShown, strReadOnly);
            return nullptr;
        } else if (!QDir().mkpath(info.absolutePath())) {
            strError = QStringLiteral("cannot make the folder %1 for the library")
                           .arg(info.absolutePath());
            return nullptr;
        }
        std::unique_ptr<Library> library(
            new Library(QSqlDatabase::addDatabase(strDriver, NewConnectionName()),
                        SqlDialect::Sqlite, strShown));
        library->db.setDatabaseName(location.strPath);
        library->db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(intBusyTimeoutMs));
        if (!library->db.open()) {
            strError = QStringLiteral("cannot open %1: %2")
                           .arg(strShown, library->db.lastError().text().simplified());
            return nullptr;
        }
        QString strWhy;
        {
            QSqlQuery q(library->db);
            if (!q.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
                strWhy = q.lastError().text().simplified();
        }
        if (!strWhy.isEmpty() || !UseWriteAheadLog(library->db, strWhy)) {
            strError = QStringLiteral("cannot open %1: %2").arg(strShown, strWhy);
            return nullptr;
        }
        if (!library->PrepareSchema(strError))
            return nullptr;
        return library;
    }

    std::unique_ptr<Library> library(new Library(
        QSqlDatabase::addDatabase(strDriver, NewConnectionName()), SqlDialect::Postgres, strShown));
    QSqlDatabase& db = library->db;
    db.setHostName(location.strHost);
    db.setPort(location.intPort);
    db.setUserName(location.strUser);
    db.setPassword(location.strPassword);
    db.setDatabaseName(location.strDatabase);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!library->db.open()) {
        QString strWhy = library->db.lastError().text().simplified().simplified();
        if (!location.strPassword.isEmpty())
            strWhy.replace(location.strPassword, QLatin1String("***"));
        strError = QStringLiteral("cannot open %1: %2").arg(strShown, strWhy);
        return nullptr;
    }
    if (!library->PrepareSchema(strError))
        return nullptr;
    return library;
}

bool Library::PrepareSchema(QString& strError)
{
    int intVersion = 0;
    QString strWhy;
    if (!StoredSchemaVersion(db, dialect, intVersion, strWhy)) {
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, strWhy);
        return false;
    }
    if (intVersion < 0) {
        strError = NotALibrary(strShown);
        return false;
    }
    if (intVersion > intLibrarySchemaVersion) {
        strError = Newer(strShown, intVersion);
        return false;
    }
    if (intVersion == intLibrarySchemaVersion)
        return true;
    // Made or brought forward by one client at a time; another may have done it meanwhile.
    return Write(
        [&](QSqlDatabase& database, QString& strStepError) {
            if (dialect == SqlDialect::Postgres) {
                QSqlQuery q(database);
                q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
                q.addBindValue(intSchemaLockKey);
                if (!q.exec()) {
                    strStepError = q.lastError().text().simplified();
                    return false;
                }
            }
            int intNow = 0;
            if (!StoredSchemaVersion(database, dialect, intNow, strStepError))
                return false;
            if (intNow < 0) {
                strStepError = NotALibrary(strShown);
                return false;
            }
            return MigrateSchema(database, dialect, intNow, intLibrarySchemaVersion, strStepError);
        },
        strError);
}

QString Library::ErrorText(const QSqlError& error) const
{
    QString strWhy = error.text().simplified();
    if (strWhy.isEmpty())
        strWhy = db.lastError().text().simplified();
    if (strWhy.isEmpty())
        strWhy = dialect == SqlDialect::Postgres ? QStringLiteral("the server gave no reason")
                                                 : QStringLiteral("SQLite gave no reason");
    if (!db.password().isEmpty())
        strWhy.replace(db.password(), QLatin1String("***"));
    return strWhy;
}

bool Library::Reconnect(QString& strWhy)
{
    // A server restarted or a connection dropped: SELECT 1 tells a dead connection from a
    // statement the server refused, and a dead one is made again once.
    if (dialect != SqlDialect::Postgres)
        return false;
    if (QSqlQuery q(db); q.exec(QStringLiteral("SELECT 1")))
        return false;
    db.close();
    if (db.open())
        return true;
    strWhy = ErrorText(db.lastError());
    return false;
}

bool Library::Begin(QString& strError)
{
    if (!strReadOnly.isEmpty()) {
        strError = QStringLiteral("cannot write to %1: %2").arg(strShown, strReadOnly);
        return false;
    }
    // SQLite: the write lock taken at the start, so that the busy timeout covers the wait and
    // a reader never has to turn into a writer inside the transaction.
    const QString strBegin =
        dialect == SqlDialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    QString strWhy;
    {
        QSqlQuery q(db);
        if (q.exec(strBegin))
            return true;
        strWhy = ErrorText(q.lastError());
    }
    if (Reconnect(strWhy)) {
        QSqlQuery q(db);
        if (q.exec(strBegin))
            return true;
        strWhy = ErrorText(q.lastError());
    }
    strError = QStringLiteral("cannot write to %1: %2").arg(strShown, strWhy);
    return false;
}

bool Library::Write(const std::function<bool(QSqlDatabase&, QString&)>& work, QString& strError)
{
    if (!Begin(strError))
        return false;
    QString strWhy;
    if (work(db, strWhy)) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("COMMIT")))
            return true;
        strWhy = QStringLiteral("cannot write to %1: %2").arg(strShown, ErrorText(q.lastError()));
    }
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    strError = strWhy;
    return false;
}

bool Library::Add(std::vector<KeptMeasurement>& items, QString& strError,
                  const std::vector<QString>& strOrigins, const AddChoice& choice)
{
    std::vector<qint64> ids;
    const bool blnAdded = AddEach(
        items.size(),
        [&](size_t n, KeptMeasurement& item, QString& strOrigin, QString&) {
            item = items[n];
            if (n < strOrigins.size())
                strOrigin = strOrigins[n];
            return true;
        },
        ids, strError, choice);
    if (!blnAdded)
        return false;
    for (size_t n = 0; n < items.size(); ++n)
        items[n].intId = ids[n];
    return true;
}

bool Library::AddEach(size_t intCount, const MakeMeasurement& make, std::vector<qint64>& ids,
                      QString& strError, const AddChoice& choice)
{
    std::vector<qint64> added;
    added.reserve(intCount);
    // What each one was called, for a later one of the same bytes.
    std::vector<QString> strNames;
    strNames.reserve(intCount);
    // The statements outlive the transaction, so that a server frees them after the rollback.
    QSqlQuery tube(db), setup(db), flag(db), same(db);
    const bool blnAdded = Write(
        [&](QSqlDatabase&, QString& strWhy) {
            const auto failed = [&](const QSqlQuery& q) {
                strWhy = QStringLiteral("cannot write to %1: %2")
                             .arg(strShown, ErrorText(q.lastError()));
                return false;
            };
            if (!tube.prepare(QStringLiteral(
                    "INSERT INTO tubes (tube_type, label, note, measured, swept, stepped, "
                    "curves, points, data, program_version, data_sha256, source_format, "
                    "source_file) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")))
                return failed(tube);
            if (!setup.prepare(QStringLiteral(
                    "INSERT INTO setups (tube_id, meas_type, var1_start, var1_stop, intervals, "
                    "var1_log, stepping, const1, const2, delay_s, ia_20ma, is_5ma) VALUES (?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
                return failed(setup);
            if (!flag.prepare(QStringLiteral("INSERT INTO point_flags (tube_id, point, "
                                             "ia_at_limit, is_at_limit) VALUES (?, ?, ?, ?)")))
                return failed(flag);
            if (!same.prepare(QStringLiteral(
                    "SELECT id FROM tubes WHERE data_sha256 = ? ORDER BY id LIMIT 1")))
                return failed(same);
            for (size_t n = 0; n < intCount; ++n) {
                KeptMeasurement item;
                QString strOrigin;
                if (!make(n, item, strOrigin, strWhy))
                    return false;
                if (strOrigin.isEmpty())
                    strOrigin = QStringLiteral("measurement %1").arg(n + 1);
                CurveFamily family;
                std::string strBad;
                if (!ReadCurveFile(
                        std::string_view(item.bytes.constData(), size_t(item.bytes.size())),
                        strOrigin.toStdString(), family, strBad)) {
                    strWhy = strOrigin + QLatin1String(": ") + QString::fromStdString(strBad);
                    return false;
                }
                if (item.strType.trimmed().isEmpty()) {
                    strWhy = strOrigin + QLatin1String(": no tube type");
                    return false;
                }
                if (!item.measured.isValid()) {
                    strWhy = strOrigin + QLatin1String(": no time of measurement");
                    return false;
                }
                int intPoints = 0;
                for (const Curve& c : family.curves)
                    intPoints += int(c.points.size());
                for (const PointFlag& f : item.flags)
                    if (f.intPoint < 1 || f.intPoint > intPoints) {
                        strWhy = QStringLiteral("%1: a flag for point %2 of %3")
                                     .arg(strOrigin)
                                     .arg(f.intPoint)
                                     .arg(intPoints);
                        return false;
                    }
                const QString strHash = QString::fromLatin1(ContentHash(item.bytes));
                if (!choice.blnAllowDuplicate) {
                    // One tube, one measurement: the same bytes again are the same tube.
                    same.addBindValue(strHash);
                    if (!same.exec())
                        return failed(same);
                    if (same.next()) {
                        const qint64 intHolder = same.value(0).toLongLong();
                        same.finish();
                        const auto earlier =
                            std::lower_bound(added.begin(), added.end(), intHolder);
                        strWhy =
                            earlier != added.end() && *earlier == intHolder
                                ? QStringLiteral("%1: the same bytes as %2, given before it")
                                      .arg(strOrigin, strNames[size_t(earlier - added.begin())])
                                : QStringLiteral("%1: the same bytes are kept already as "
                                                 "tube %2")
                                      .arg(strOrigin)
                                      .arg(intHolder);
                        if (!choice.strDuplicateHint.isEmpty())
                            strWhy += QLatin1String("; ") + choice.strDuplicateHint;
                        return false;
                    }
                    same.finish();
                }
                tube.addBindValue(item.strType.trimmed());
                tube.addBindValue(Text(item.strLabel));
                tube.addBindValue(Text(item.strNote));
                tube.addBindValue(MeasuredText(item.measured));
                tube.addBindValue(QString::fromLatin1(ElectrodeName(family.swept)));
                tube.addBindValue(QString::fromLatin1(ElectrodeName(family.stepped)));
                tube.addBindValue(int(family.curves.size()));
                tube.addBindValue(intPoints);
                tube.addBindValue(PackedBytes(item.bytes));
                tube.addBindValue(Text(item.strProgramVersion));
                tube.addBindValue(strHash);
                tube.addBindValue(IsForeign(family)
                                      ? QString::fromLatin1(FormatName(family.origin.format))
                                      : QStringLiteral(""));
                tube.addBindValue(Text(item.strFileName));
                if (!tube.exec() || !tube.next())
                    return failed(tube);
                const qint64 intId = tube.value(0).toLongLong();
                tube.finish();
                added.push_back(intId);
                strNames.push_back(strOrigin);
                if (item.setup) {
                    const KeptSetup& st = *item.setup;
                    setup.addBindValue(intId);
                    setup.addBindValue(st.intMeasType);
                    setup.addBindValue(st.dblVar1Start);
                    setup.addBindValue(st.dblVar1Stop);
                    setup.addBindValue(st.intNintervals);
                    setup.addBindValue(int(st.blnLog));
                    setup.addBindValue(Text(SteppingText(st.dblVar2)));
                    setup.addBindValue(st.dblConst1);
                    setup.addBindValue(st.dblConst2);
                    setup.addBindValue(st.dblDelay);
                    setup.addBindValue(int(st.blnIa20mA));
                    setup.addBindValue(int(st.blnIs5mA));
                    if (!setup.exec())
                        return failed(setup);
                }
                for (const PointFlag& f : item.flags) {
                    flag.addBindValue(intId);
                    flag.addBindValue(f.intPoint);
                    flag.addBindValue(int(f.blnIaAtLimit));
                    flag.addBindValue(int(f.blnIsAtLimit));
                    if (!flag.exec())
                        return failed(flag);
                }
            }
            return true;
        },
        strError);
    if (!blnAdded)
        return false;
    ids = std::move(added);
    return true;
}

bool Library::List(const ListFilter& filter, std::vector<KeptSummary>& tubes, QString& strError)
{
    if (ListOnce(filter, tubes, strError))
        return true;
    QString strWhy;
    if (Reconnect(strWhy))
        return ListOnce(filter, tubes, strError);
    if (!strWhy.isEmpty())
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, strWhy);
    return false;
}

bool Library::ListOnce(const ListFilter& filter, std::vector<KeptSummary>& tubes, QString& strError)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, tube_type, label, note, measured, swept, stepped, "
                               "curves, points FROM tubes ORDER BY id"))) {
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, ErrorText(q.lastError()));
        return false;
    }
    const ListFilter wanted{filter.strType.trimmed(), filter.strText.trimmed()};
    std::vector<KeptSummary> read;
    while (q.next()) {
        KeptSummary t;
        t.strType = q.value(1).toString();
        t.strLabel = q.value(2).toString();
        t.strNote = q.value(3).toString();
        if (!Matches(wanted, t.strType, t.strLabel, t.strNote))
            continue;
        t.intId = q.value(0).toLongLong();
        t.measured = MeasuredTime(q.value(4).toString());
        t.strSwept = q.value(5).toString();
        t.strStepped = q.value(6).toString();
        t.intCurves = q.value(7).toInt();
        t.intPoints = q.value(8).toInt();
        read.push_back(std::move(t));
    }
    if (q.lastError().isValid()) {
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, ErrorText(q.lastError()));
        return false;
    }
    tubes = std::move(read);
    return true;
}

bool Library::EachTube(const ListFilter& filter, const TubeVisit& visit, QString& strError)
{
    constexpr int intBatch = 200;
    const ListFilter wanted{filter.strType.trimmed(), filter.strText.trimmed()};
    const auto failed = [&](const QSqlQuery& q) {
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, ErrorText(q.lastError()));
        return false;
    };
    qint64 intAfter = 0;
    for (bool blnFirst = true;; blnFirst = false) {
        std::vector<KeptMeasurement> batch;
        qint64 intLast = intAfter;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT id, tube_type, label, note, measured, data, "
                                     "program_version, source_file, source_format FROM tubes "
                                     "WHERE id > ? ORDER BY id LIMIT %1")
                          .arg(intBatch));
            q.addBindValue(intAfter);
            if (!q.exec()) {
                // The first read after the server went away connects again, as List does.
                QString strWhy;
                if (blnFirst && Reconnect(strWhy))
                    return EachTube(filter, visit, strError);
                return failed(q);
            }
            while (q.next()) {
                intLast = q.value(0).toLongLong();
                // Matched as List matches: the type whole in any case, the text anywhere.
                KeptMeasurement t;
                t.strType = q.value(1).toString();
                t.strLabel = q.value(2).toString();
                t.strNote = q.value(3).toString();
                if (!Matches(wanted, t.strType, t.strLabel, t.strNote))
                    continue;
                t.intId = intLast;
                t.measured = MeasuredTime(q.value(4).toString());
                if (!UnpackBytes(q.value(5).toByteArray(), t.bytes)) {
                    strError = QStringLiteral("cannot read tube %1 of %2: its kept bytes are "
                                              "damaged")
                                   .arg(t.intId)
                                   .arg(strShown);
                    return false;
                }
                t.strProgramVersion = q.value(6).toString();
                t.strFileName = q.value(7).toString();
                t.strFormat = q.value(8).toString();
                batch.push_back(std::move(t));
            }
            if (q.lastError().isValid())
                return failed(q);
        }
        if (intLast == intAfter)
            return true;
        if (!batch.empty()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT tube_id, point, ia_at_limit, is_at_limit FROM "
                                     "point_flags WHERE tube_id >= ? AND tube_id <= ? ORDER BY "
                                     "tube_id, point"));
            q.addBindValue(batch.front().intId);
            q.addBindValue(batch.back().intId);
            if (!q.exec())
                return failed(q);
            while (q.next()) {
                const qint64 intId = q.value(0).toLongLong();
                const auto t = std::lower_bound(
                    batch.begin(), batch.end(), intId,
                    [](const KeptMeasurement& m, qint64 intKey) { return m.intId < intKey; });
                if (t != batch.end() && t->intId == intId)
                    t->flags.push_back(
                        {q.value(1).toInt(), q.value(2).toInt() != 0, q.value(3).toInt() != 0});
            }
        }
        for (const KeptMeasurement& t : batch)
            if (!visit(t, strError))
                return false;
        intAfter = intLast;
    }
}

bool Library::Fetch(qint64 intId, KeptMeasurement& item, QString& strError)
{
    if (FetchOnce(intId, item, strError))
        return true;
    QString strWhy;
    if (Reconnect(strWhy))
        return FetchOnce(intId, item, strError);
    if (!strWhy.isEmpty())
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, strWhy);
    return false;
}

bool Library::FetchOnce(qint64 intId, KeptMeasurement& item, QString& strError)
{
    const auto failed = [&](const QSqlQuery& q) {
        strError = QStringLiteral("cannot read %1: %2").arg(strShown, ErrorText(q.lastError()));
        return false;
    };
    KeptMeasurement read;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT tube_type, label, note, measured, data, program_version, "
                             "source_file, source_format FROM tubes WHERE id = ?"));
    q.addBindValue(intId);
    if (!q.exec())
        return failed(q);
    if (!q.next()) {
        strError = QStringLiteral("no tube %1 in %2").arg(intId).arg(strShown);
        return false;
    }
    read.intId = intId;
    read.strType = q.value(0).toString();
    read.strLabel = q.value(1).toString();
    read.strNote = q.value(2).toString();
    read.measured = MeasuredTime(q.value(3).toString());
    if (!UnpackBytes(q.value(4).toByteArray(), read.bytes)) {
        strError = QStringLiteral("cannot read tube %1 of %2: its kept bytes are damaged")
                       .arg(intId)
                       .arg(strShown);
        return false;
    }
    read.strProgramVersion = q.value(5).toString();
    read.strFileName = q.value(6).toString();
    read.strFormat = q.value(7).toString();
    q.finish();

    q.prepare(QStringLiteral("SELECT meas_type, var1_start, var1_stop, intervals, var1_log, "
                             "stepping, const1, const2, delay_s, ia_20ma, is_5ma FROM setups "
                             "WHERE tube_id = ?"));
    q.addBindValue(intId);
    if (!q.exec())
        return failed(q);
    if (q.next()) {
        KeptSetup s;
        s.intMeasType = q.value(0).toInt();
        s.dblVar1Start = q.value(1).toDouble();
        s.dblVar1Stop = q.value(2).toDouble();
        s.intNintervals = q.value(3).toInt();
        s.blnLog = q.value(4).toInt() != 0;
        s.dblVar2 = SteppingValues(q.value(5).toString());
        s.dblConst1 = q.value(6).toDouble();
        s.dblConst2 = q.value(7).toDouble();
        s.dblDelay = q.value(8).toDouble();
        s.blnIa20mA = q.value(9).toInt() != 0;
        s.blnIs5mA = q.value(10).toInt() != 0;
        read.setup = s;
    }
    q.finish();

    q.prepare(QStringLiteral("SELECT point, ia_at_limit, is_at_limit FROM point_flags "
                             "WHERE tube_id = ? ORDER BY point"));
    q.addBindValue(intId);
    if (!q.exec())
        return failed(q);
    while (q.next())
        read.flags.push_back(
            {q.value(0).toInt(), q.value(1).toInt() != 0, q.value(2).toInt() != 0});
    item = std::move(read);
    return true;
}

bool Library::Remove(qint64 intId, QString& strError)
{
    return Write(
        [&](QSqlDatabase& database, QString& strWhy) {
            QSqlQuery q(database);
            q.prepare(QStringLiteral("DELETE FROM tubes WHERE id = ?"));
            q.addBindValue(intId);
            if (!q.exec()) {
                strWhy = QStringLiteral("cannot write to %1: %2")
                             .arg(strShown, q.lastError().text().simplified());
                return false;
            }
            if (q.numRowsAffected() < 1) {
                strWhy = QStringLiteral("no tube %1 in %2").arg(intId).arg(strShown);
                return false;
            }
            return true;
        },
        strError);
}
