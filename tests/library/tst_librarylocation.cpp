#include "LibraryLocation.h"

#include <QTemporaryDir>
#include <QTest>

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
