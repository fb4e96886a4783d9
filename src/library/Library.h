#pragma once

#include "KeptMeasurement.h"
#include "LibraryLocation.h"
#include "LibrarySchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The tube library: kept measurements in SQLite (a file, the default) or PostgreSQL (a server
// several benches share), one interface over both through Qt SQL. Every write is one
// transaction; several programs may write at once (SQLite waits for the lock up to a busy
// timeout); a store that is not a tube library is refused and never written to.
//
// One Library is one connection, used from the thread that opened it. Further operations
// (grouping, reports) go in files of their own over Database() and Write().
class Library
{
public:
    // Opens the library at strLocation (a file path or a postgresql:// location): creates the
    // folder and the tables in a new or empty store, brings an older one forward. Null with
    // one message, the password masked, when the store cannot be reached, is not a tube
    // library or was made by a newer program. A store this user may not write is opened
    // read-only: listed and read, every write refused with the reason.
    static std::unique_ptr<Library> Open(const QString& strLocation, QString& strError);

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Adds the measurements in one transaction and gives each its intId. Each one's bytes must
    // read as a data file and its type must not be empty; otherwise nothing is added and
    // strError names it (strOrigin, else its place in the list) and, for a malformed file, the
    // line. strOrigins, when given, names each measurement for messages. Bytes the library
    // holds already, or that come twice in the list, are refused unless choice allows them:
    // the message names the tube (or the earlier one of the list) that holds them.
    bool Add(std::vector<KeptMeasurement>& items, QString& strError,
             const std::vector<QString>& strOrigins = {}, const AddChoice& choice = {});

    // Makes measurement n of an add (its strOrigin names it for messages); false with
    // strError stops the add.
    using MakeMeasurement =
        std::function<bool(size_t n, KeptMeasurement& item, QString& strOrigin, QString& strError)>;
    // Add for any number of measurements in constant memory: each is made by make when its
    // turn comes and dropped once written, all in one transaction (all or none). ids gets
    // their ids in order.
    bool AddEach(size_t intCount, const MakeMeasurement& make, std::vector<qint64>& ids,
                 QString& strError, const AddChoice& choice = {});

    // The tubes that pass the filter, oldest first.
    bool List(const ListFilter& filter, std::vector<KeptSummary>& tubes, QString& strError);

    // Visits the tubes that pass the filter, oldest first, each with its bytes and flags (not
    // its set-up), read from the tables a batch at a time: any number of tubes in little
    // memory. A visit that returns false stops it with its strError.
    using TubeVisit = std::function<bool(const KeptMeasurement& tube, QString& strError)>;
    bool EachTube(const ListFilter& filter, const TubeVisit& visit, QString& strError);

    // One tube whole: its bytes, set-up and flags.
    bool Fetch(qint64 intId, KeptMeasurement& item, QString& strError);

    // Removes one tube with its set-up and flags; an id that is not there is an error.
    bool Remove(qint64 intId, QString& strError);

    // Runs work inside one write transaction: committed when it returns true, rolled back
    // (strError kept) when it returns false.
    bool Write(const std::function<bool(QSqlDatabase&, QString&)>& work, QString& strError);

    QSqlDatabase& Database() { return db; }
    SqlDialect Dialect() const { return dialect; }
    // The location as messages show it (password masked).
    const QString& Location() const { return strShown; }

private:
    Library(QSqlDatabase database, SqlDialect d, const QString& strLocationShown);
    bool Begin(QString& strError);
    bool PrepareSchema(QString& strError);
    bool ListOnce(const ListFilter& filter, std::vector<KeptSummary>& tubes, QString& strError);
    bool FetchOnce(qint64 intId, KeptMeasurement& item, QString& strError);
    // The error's own text, else the connection's; the password masked.
    QString ErrorText(const QSqlError& error) const;
    // True when a lost server connection was made again (strWhy: why it could not be).
    bool Reconnect(QString& strWhy);

    QSqlDatabase db;
    SqlDialect dialect;
    QString strShown;
    QString strReadOnly; // why a read-only library is not written; empty when it may be
};
