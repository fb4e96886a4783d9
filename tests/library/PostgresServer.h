#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

// A throw-away PostgreSQL server for one test binary: a cluster made by initdb in a temporary
// folder, listening on 127.0.0.1 at a free port with a socket folder of its own, stopped when
// the object goes (after a failed test too). The server refuses to run as root, so when the
// tests run as root it runs as the postgres user. The superuser "orvalo" logs in over TCP with
// the password Password().
class PostgresServer
{
public:
    PostgresServer() = default;
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    // The destructor body runs before the members go, so the server is down before dir deletes the
    // folder it works in.
    ~PostgresServer() { Stop(); }

    static QString Password() { return QStringLiteral("s3cret@pw"); }

    bool Start(QString& strError)
    {
        strBin = BinFolder();
        if (strBin.isEmpty()) {
            strError = QStringLiteral("no /usr/lib/postgresql/*/bin/initdb (package postgresql)");
            return false;
        }
        if (!dir.isValid()) {
            strError = QStringLiteral("no temporary folder");
            return false;
        }
        const QString strRoot = dir.path();
        QDir().mkpath(strRoot + QStringLiteral("/sock"));
        QFile pw(strRoot + QStringLiteral("/pw"));
        if (!pw.open(QIODevice::WriteOnly) || pw.write(Password().toUtf8() + '\n') < 0) {
            strError = QStringLiteral("cannot write the password file");
            return false;
        }
        pw.close();
        if (geteuid() == 0) {
            const passwd* user = getpwnam("postgres");
            if (user == nullptr) {
                strError = QStringLiteral("running as root and there is no postgres user");
                return false;
            }
            for (const QString& p :
                 {strRoot, strRoot + QStringLiteral("/sock"), strRoot + QStringLiteral("/pw")})
                if (chown(QFile::encodeName(p).constData(), user->pw_uid, user->pw_gid) != 0) {
                    strError = QStringLiteral("cannot hand %1 to the postgres user").arg(p);
                    return false;
                }
        }
        intPort = FreePort();
        if (!Run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), DataFolder(), QStringLiteral("-U"),
                  QStringLiteral("orvalo"),
                  QStringLiteral("--pwfile=") + strRoot + QStringLiteral("/pw"),
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 strError))
            return false;
        if (!Launch(strError))
            return false;
        // Should the test process die without its destructor (a crash, a kill), a watcher
        // stops the server once the process is gone and removes its folder.
        const QString strStop =
            QStringLiteral("%1%2/pg_ctl -D '%3' -m immediate stop")
                .arg(geteuid() == 0 ? QStringLiteral("runuser -u postgres -- ") : QString(), strBin,
                     DataFolder());
        QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; [ -d '%2' ] && "
                            "{ %3 >/dev/null 2>&1; rm -rf '%4'; }")
                 .arg(getpid())
                 .arg(DataFolder(), strStop, dir.path())});
        return true;
    }

    void Stop()
    {
        if (!blnRunning)
            return;
        QString strError;
        // Immediate mode does not wait for clients to disconnect, so a connection left open by a
        // failed test cannot hold it up. The error text is dropped, as a destructor has nobody to
        // report to.
        Run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), DataFolder(), QStringLiteral("-m"), QStringLiteral("immediate"),
             QStringLiteral("-w"), QStringLiteral("stop")},
            strError);
        blnRunning = false;
    }

    // The server shut down as an administrator does (pg_ctl stop -m fast: every client's
    // connection ended), and started again on the same port.
    bool StopFast(QString& strError)
    {
        if (!Run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), DataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
                  QStringLiteral("-w"), QStringLiteral("stop")},
                 strError))
            return false;
        blnRunning = false;
        return true;
    }
    bool StartAgain(QString& strError) { return Launch(strError); }

    int Port() const { return intPort; }

    // The library location of database strDatabase.
    QString Location(const QString& strDatabase) const
    {
        // The @ in the password would end the login part of the URL, so it is encoded as %40.
        // arg() fills the lowest marker first, so %2 and %3 are replaced and %40 stays as it is;
        // one more arg() call would overwrite it.
        return QStringLiteral("postgresql://orvalo:%1@127.0.0.1:%2/%3")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(Password())))
            .arg(intPort)
            .arg(strDatabase);
    }

    // A new, empty database; its location.
    QString NewDatabase(QString& strError)
    {
        const QString strName = QStringLiteral("lib%1").arg(++intDatabases);
        const QString strConnection = QStringLiteral("pg-admin-%1").arg(intDatabases);
        {
            // db and q must be gone before removeDatabase(), which otherwise warns that the
            // connection is still in use; hence the inner block.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), strConnection);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(intPort);
            db.setUserName(QStringLiteral("orvalo"));
            db.setPassword(Password());
            // A login needs an existing database, and initdb always creates this one.
            db.setDatabaseName(QStringLiteral("postgres"));
            if (!db.open())
                strError = db.lastError().text();
            else if (QSqlQuery q(db); !q.exec(QStringLiteral("CREATE DATABASE ") + strName))
                strError = q.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(strConnection);
        // Success is judged by strError alone, so the caller must pass it in empty.
        return strError.isEmpty() ? Location(strName) : QString();
    }

private:
    static QString BinFolder()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Newest first, compared as numbers: 16 comes before 9, which a text comparison would turn
        // round. A name that is not a number counts as 0 and goes last.
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString strBin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
            if (QFileInfo(strBin + QStringLiteral("/initdb")).isExecutable())
                return strBin;
        }
        return {};
    }

    static int FreePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname() then reads back. If
        // either call fails, the result is 0.
        a.sin_port = 0;
        socklen_t len = sizeof a;
        int intPort = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            intPort = ntohs(a.sin_port);
        // The port has to be released here so that the server can bind it.
        close(s);
        return intPort;
    }

    QString DataFolder() const { return dir.path() + QStringLiteral("/data"); }

    bool Launch(QString& strError)
    {
        const QString strOptions =
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                           "-c max_connections=60")
                .arg(intPort)
                .arg(dir.path() + QStringLiteral("/sock"));
        if (!Run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), DataFolder(), QStringLiteral("-o"), strOptions,
                  QStringLiteral("-l"), dir.path() + QStringLiteral("/server.log"),
                  QStringLiteral("-w"), QStringLiteral("start")},
                 strError))
            return false;
        blnRunning = true;
        return true;
    }

    // Succeeds only if the tool starts, ends within 60 seconds without crashing and exits with 0.
    // Otherwise strError gets the tool's name and its output, errors first.
    bool Run(const QString& strTool, const QStringList& strArgs, QString& strError) const
    {
        QProcess p;
        const QString strProgram = strBin + QLatin1Char('/') + strTool;
        if (geteuid() == 0)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), strProgram} +
                        strArgs);
        else
            p.start(strProgram, strArgs);
        // pg_ctl start leaves the server running with the output redirected to its log.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            strError = strTool + QStringLiteral(" failed: ") +
                       QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
            return false;
        }
        return true;
    }

    QTemporaryDir dir;
    QString strBin;
    int intPort = 0;
    int intDatabases = 0;
    bool blnRunning = false;
};
