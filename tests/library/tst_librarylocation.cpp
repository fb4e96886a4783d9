#include "LibraryLocation.h"
#include "LibraryTarget.h"

#include <QDir>
#include <QFile>

#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TestLibraryLocation : public QObject
{
    Q_OBJECT

private slots:
    // A file path or a server location in its parts; a password may hold '@', ':' and '/'.
    void parse_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::newRow("file") << "/home/a/tubes.sqlite" << false << ""
                              << ""
                              << "" << 5432 << "";
        QTest::newRow("relative file") << "lot 7.sqlite" << false << ""
                                       << ""
                                       << "" << 5432 << "";
        QTest::newRow("user only") << "postgresql://bench@db.shop/tubes" << true << "bench"
                                   << ""
                                   << "db.shop" << 5432 << "tubes";
        QTest::newRow("password and port")
            << "postgresql://bench:pw@10.0.0.2:6543/tubes" << true << "bench"
            << "pw"
            << "10.0.0.2" << 6543 << "tubes";
        QTest::newRow("password with @ : and /")
            << "postgresql://bench:a@b:c/d@db:5433/tubes" << true << "bench"
            << "a@b:c/d"
            << "db" << 5433 << "tubes";
        QTest::newRow("percent-encoded") << "postgres://b%40x:p%2Fw@db/t%20ubes" << true << "b@x"
                                         << "p/w"
                                         << "db" << 5432 << "t ubes";
        QTest::newRow("IPv6 host") << "postgresql://u@[::1]:5499/lib" << true << "u"
                                   << ""
                                   << "::1" << 5499 << "lib";
    }
    void parse()
    {
        QFETCH(QString, location);
        QFETCH(bool, server);
        LibraryLocation loc;
        QString strError;
        QVERIFY2(ParseLibraryLocation(location, loc, strError), qPrintable(strError));
        QCOMPARE(loc.backend == LibraryBackend::Postgres, server);
        if (!server) {
            QCOMPARE(loc.strPath, location);
            return;
        }
        QTEST(loc.strUser, "user");
        QTEST(loc.strPassword, "password");
        QTEST(loc.strHost, "host");
        QTEST(loc.intPort, "port");
        QTEST(loc.strDatabase, "database");
    }

    // A location that cannot be one is refused with the form to use, never with the password.
    void refused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "the library's location is empty";
        QTest::newRow("other scheme") << "mysql://u:pw@h/db"
                                      << "mysql://u:pw@h/db is neither a file nor a "
                                         "postgresql://user[:password]@host[:port]/dbname location";
        QTest::newRow("no user") << "postgresql://db.shop/tubes"
                                 << "postgresql://db.shop/tubes: no user";
        QTest::newRow("no host") << "postgresql://u:secret@/tubes"
                                 << "postgresql://u:***@/tubes: no host";
        QTest::newRow("no database") << "postgresql://u:secret@h:5432"
                                     << "postgresql://u:***@h:5432: no database name";
        QTest::newRow("port not a number")
            << "postgresql://u:secret@h:54x/db"
            << "postgresql://u:***@h:54x/db: the port \"54x\" is not a number from 1 to 65535";
        QTest::newRow("port too large")
            << "postgresql://u@h:70000/db"
            << "postgresql://u@h:70000/db: the port \"70000\" is not a number from 1 to 65535";
        QTest::newRow("signed port")
            << "postgresql://u@h:+5/db"
            << "postgresql://u@h:+5/db: the port \"+5\" is not a number from 1 to 65535";
        QTest::newRow("query") << "postgresql://u:secret@h/db?sslmode=off"
                               << "postgresql://u:***@h/db?sslmode=off: the database name "
                                  "\"db?sslmode=off\" has a ? or a /";
    }
    void refused()
    {
        QFETCH(QString, location);
        QFETCH(QString, message);
        LibraryLocation loc;
        QString strError;
        QVERIFY(!ParseLibraryLocation(location, loc, strError));
        if (location.startsWith(QLatin1String("postgres")))
            message +=
                QStringLiteral("; the form is postgresql://user[:password]@host[:port]/dbname");
        QCOMPARE(strError, message);
        QVERIFY(!strError.contains(QLatin1String("secret")));
    }

    void masked_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file") << "/x/y:z@w.sqlite"
                              << "/x/y:z@w.sqlite";
        QTest::newRow("no password") << "postgresql://u@h/db"
                                     << "postgresql://u@h/db";
        QTest::newRow("password") << "postgresql://u:pw@h:1/db"
                                  << "postgresql://u:***@h:1/db";
        QTest::newRow("password with @ and /") << "postgres://u:p/w@x@h/db"
                                               << "postgres://u:***@h/db";
        QTest::newRow("empty password") << "postgresql://u:@h/db"
                                        << "postgresql://u:***@h/db";
    }
    void masked()
    {
        QFETCH(QString, location);
        QTEST(MaskedLocation(location), "shown");
    }

    // A writer's target is the library when it lands on the library's file or a companion,
    // by whatever name: relative, through links (one to a log still to come too), a linked
    // folder, a hard link. Other files beside it, and a server's library, are not.
    void target_data()
    {
        QTest::addColumn<QString>("target");  // relative to the test's folder
        QTest::addColumn<QString>("refused"); // "own", "companion" or "" (may be written)
        QTest::newRow("its name") << "lib/tubes.sqlite"
                                  << "own";
        QTest::newRow("a relative name") << "lib/../lib/./tubes.sqlite"
                                         << "own";
        QTest::newRow("a link") << "link.ovd"
                                << "own";
        QTest::newRow("a link to a link") << "link2.ovd"
                                          << "own";
        QTest::newRow("a hard link") << "hard.ovd"
                                     << "own";
        QTest::newRow("through a linked folder") << "linked/tubes.sqlite"
                                                 << "own";
        QTest::newRow("its log, there") << "lib/tubes.sqlite-wal"
                                        << "companion";
        QTest::newRow("its index, not there") << "lib/tubes.sqlite-shm"
                                              << "companion";
        QTest::newRow("a link to its journal to come") << "journal-link.csv"
                                                       << "companion";
        QTest::newRow("a file beside it") << "lib/tubes.sqlite.csv"
                                          << "";
        QTest::newRow("a name that only begins alike") << "lib/tubes.sqlite-walnut"
                                                       << "";
        QTest::newRow("another folder") << "other/tubes.sqlite"
                                        << "";
    }
    void target()
    {
        QFETCH(QString, target);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strStore = dir.filePath(QStringLiteral("lib/tubes.sqlite"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("lib"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
        for (const QString& strFile : {strStore, strStore + QStringLiteral("-wal")}) {
            QFile f(strFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(strStore, dir.filePath(QStringLiteral("link.ovd"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("link.ovd")),
                            dir.filePath(QStringLiteral("link2.ovd"))));
        QVERIFY(QFile::link(strStore + QStringLiteral("-journal"),
                            dir.filePath(QStringLiteral("journal-link.csv"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("lib")),
                            dir.filePath(QStringLiteral("linked"))));
        QCOMPARE(::link(QFile::encodeName(strStore).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("hard.ovd"))).constData()),
                 0);
        // Relative names are taken from the working folder, as a writer would.
        const QString strBefore = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString strRefusal = LibraryTargetRefusal(target, strStore);
        const QString strRelativeStore =
            LibraryTargetRefusal(target, QStringLiteral("lib/tubes.sqlite"));
        QVERIFY(QDir::setCurrent(strBefore));
        const QString strWhat = refused == QLatin1String("own")
                                    ? QStringLiteral("the tube library's own file")
                                    : QStringLiteral("one of the tube library's own files");
        const QString strExpected =
            refused.isEmpty() ? QString()
                              : QStringLiteral("%1 is %2; give another name").arg(target, strWhat);
        QCOMPARE(strRefusal, strExpected);
        QCOMPARE(strRelativeStore, strExpected);
        QCOMPARE(LibraryTargetRefusal(target, QStringLiteral("postgresql://u@h/db")), QString());

        SetLibraryInUse(strStore);
        QCOMPARE(LibraryTargetRefusal(dir.filePath(target)).isEmpty(), refused.isEmpty());
        SetLibraryInUse(QString());
        QCOMPARE(LibraryTargetRefusal(dir.filePath(target)), QString());
    }

    // --library, then ORVALO_LIBRARY, then the window's setting, then the default under
    // XDG_DATA_HOME.
    void chosen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("option first") << "a.sqlite"
                                      << "b.sqlite"
                                      << "c.sqlite"
                                      << "a.sqlite";
        QTest::newRow("environment next") << ""
                                          << "b.sqlite"
                                          << "c.sqlite"
                                          << "b.sqlite";
        QTest::newRow("setting next") << ""
                                      << ""
                                      << "c.sqlite"
                                      << "c.sqlite";
        QTest::newRow("default") << ""
                                 << ""
                                 << ""
                                 << "DEFAULT";
    }
    void chosen()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QString, setting);
        QFETCH(QString, chosen);
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        if (chosen == QLatin1String("DEFAULT"))
            chosen = home.path() + QStringLiteral("/Orvalo/library.sqlite");
        QCOMPARE(ChooseLibraryLocation(option, environment, setting), chosen);
    }
};

QTEST_GUILESS_MAIN(TestLibraryLocation)
#include "tst_librarylocation.moc"
