#include "Library.h"
#include "LibraryOptions.h"
#include "PostgresServer.h"
#include "ProgramRun.h"
#include "TubeFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// orvalo-library run as a script runs it: in a HOME of its own, with the library chosen by
// --library, ORVALO_LIBRARY, the window's setting or the default, on SQLite and PostgreSQL.
class TestLibraryTool : public QObject
{
    Q_OBJECT

    PostgresServer server;
    QTemporaryDir dir;
    QString strHome;
    QString strA, strB, strBad;
    int intHomes = 0;
    QString strEnvLibrary; // ORVALO_LIBRARY for the next runs, when not empty

    ProgramRun Library(const QStringList& strArgs)
    {
        QProcess p;
        QProcessEnvironment env = EnvironmentAtHome(strHome);
        if (!strEnvLibrary.isEmpty())
            env.insert(QStringLiteral("ORVALO_LIBRARY"), strEnvLibrary);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(ORVALO_LIBRARY_PROGRAM), strArgs);
        return WaitProgram(p);
    }

    QString NewHome()
    {
        strHome = dir.filePath(QStringLiteral("home%1").arg(++intHomes));
        QDir().mkpath(strHome);
        strEnvLibrary.clear();
        return strHome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QString strError;
        QVERIFY2(server.Start(strError), qPrintable(strError));
        strA = dir.filePath(QStringLiteral("a.ovd"));
        strB = dir.filePath(QStringLiteral("b.ovd"));
        strBad = dir.filePath(QStringLiteral("bad.ovd"));
        for (const auto& [path, bytes] :
             {std::pair{strA, TubeFile(1, 3, 6)}, std::pair{strB, TubeFile(2, 2, 5)},
              std::pair{strBad, TubeFile(3).replace("\r\n3 ", "\r\n9 ")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }

    void cleanupTestCase() { server.Stop(); }

    // add, list, export and remove with the documented JSON, wherever the library is chosen.
    void verbs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("default store in a fresh HOME") << QStringLiteral("default");
        QTest::newRow("ORVALO_LIBRARY") << QStringLiteral("environment");
        QTest::newRow("the window's setting") << QStringLiteral("setting");
        QTest::newRow("--library over ORVALO_LIBRARY") << QStringLiteral("option");
        QTest::newRow("--library on a PostgreSQL server") << QStringLiteral("postgres");
    }
    void verbs()
    {
        QFETCH(QString, where);
        const QString strHomeNow = NewHome();
        const QString strDefault =
            strHomeNow + QStringLiteral("/.local/share/Orvalo/library.sqlite");
        const QString strOther = strHomeNow + QStringLiteral("/elsewhere/tubes.sqlite");
        QStringList strLib;
        QString strExpected = strOther;
        if (where == QLatin1String("default")) {
            strExpected = strDefault;
        } else if (where == QLatin1String("environment")) {
            strEnvLibrary = strOther;
        } else if (where == QLatin1String("setting")) {
            QDir().mkpath(strHomeNow + QStringLiteral("/.config/Orvalo"));
            QFile conf(strHomeNow + QStringLiteral("/.config/Orvalo/Orvalo.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[library]\nlocation=" + strOther.toUtf8() + "\n");
        } else if (where == QLatin1String("option")) {
            strEnvLibrary = strHomeNow + QStringLiteral("/not-this.sqlite");
            strLib = QStringList{QStringLiteral("--library"), strOther};
        } else {
            QString strError;
            strExpected = server.NewDatabase(strError);
            QVERIFY2(!strExpected.isEmpty(), qPrintable(strError));
            strLib = QStringList{QStringLiteral("--library=") + strExpected};
        }

        ProgramRun r =
            Library(strLib + QStringList{QStringLiteral("add"), strA, strB,
                                         QStringLiteral("--type"), QStringLiteral("EL34"),
                                         QStringLiteral("--label"), QStringLiteral("EL34-07"),
                                         QStringLiteral("--note=lot 3"), QStringLiteral("--json")});
        QVERIFY2(r.intExit == 0, r.err.constData());
        QCOMPARE(r.err, QByteArray());
        QJsonObject added = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(added.keys(), QStringList{QStringLiteral("added")});
        const QJsonArray addedList = added.value(QLatin1String("added")).toArray();
        QCOMPARE(addedList.size(), 2);
        QCOMPARE(addedList[0].toObject().value(QLatin1String("file")).toString(), strA);
        QCOMPARE(addedList[1].toObject().value(QLatin1String("file")).toString(), strB);
        const qint64 intA = addedList[0].toObject().value(QLatin1String("id")).toInteger();
        const qint64 intB = addedList[1].toObject().value(QLatin1String("id")).toInteger();
        QVERIFY(intA >= 1 && intB > intA);
        if (where != QLatin1String("postgres")) {
            QVERIFY(QFileInfo::exists(strExpected));
            QCOMPARE(QFileInfo::exists(strDefault), where == QLatin1String("default"));
            QVERIFY(!QFileInfo::exists(strHomeNow + QStringLiteral("/not-this.sqlite")));
        }

        r = Library(strLib + QStringList{QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(r.intExit, 0);
        const QJsonArray tubes =
            QJsonDocument::fromJson(r.out).object().value(QLatin1String("tubes")).toArray();
        QCOMPARE(tubes.size(), 2);
        const QJsonObject first = tubes[0].toObject();
        QStringList keys = first.keys();
        QStringList wanted{"id",    "type",    "label",  "note",  "measured",
                           "swept", "stepped", "curves", "points"};
        keys.sort();
        wanted.sort();
        QCOMPARE(keys, wanted);
        QCOMPARE(first.value(QLatin1String("id")).toInteger(), intA);
        QCOMPARE(first.value(QLatin1String("type")).toString(), QStringLiteral("EL34"));
        QCOMPARE(first.value(QLatin1String("label")).toString(), QStringLiteral("EL34-07"));
        QCOMPARE(tubes[1].toObject().value(QLatin1String("label")).toString(),
                 QStringLiteral("EL34-08"));
        QCOMPARE(first.value(QLatin1String("note")).toString(), QStringLiteral("lot 3"));
        QCOMPARE(first.value(QLatin1String("measured")).toString(),
                 QFileInfo(strA).lastModified().toUTC().toString(Qt::ISODate));
        QCOMPARE(first.value(QLatin1String("swept")).toString(), QStringLiteral("Va"));
        QCOMPARE(first.value(QLatin1String("stepped")).toString(), QStringLiteral("Vg"));
        QCOMPARE(first.value(QLatin1String("curves")).toInt(), 3);
        QCOMPARE(first.value(QLatin1String("points")).toInt(), 18);
        QCOMPARE(tubes[1].toObject().value(QLatin1String("points")).toInt(), 10);

        const QString strOut = dir.filePath(QStringLiteral("back-%1.ovd").arg(intHomes));
        r = Library(strLib + QStringList{QStringLiteral("export"), QString::number(intB), strOut});
        QVERIFY2(r.intExit == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(ReadAll(strOut), ReadAll(strB));

        r = Library(strLib + QStringList{QStringLiteral("remove"), QString::number(intA)});
        QVERIFY2(r.intExit == 0, r.err.constData());
        r = Library(strLib + QStringList{QStringLiteral("list"), QStringLiteral("--type"),
                                         QStringLiteral("el34")});
        QCOMPARE(r.intExit, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 3); // the heads, one tube, the last line's end
        QCOMPARE(lines[0],
                 QByteArray("id\ttype\tlabel\tmeasured\tswept\tstepped\tcurves\tpoints\tnote"));
        QVERIFY2(lines[1].startsWith(QByteArray::number(intB) + "\tEL34\tEL34-08\t"),
                 lines[1].constData());
        QVERIFY(lines[1].endsWith("\tVa\tVg\t2\t10\tlot 3"));
        r = Library(strLib + QStringList{QStringLiteral("list"), QStringLiteral("--type=6L6"),
                                         QStringLiteral("--json")});
        QCOMPARE(r.out, QByteArray("{\"tubes\":[]}\n"));
    }

    // Every error: status 2, one line on standard error, nothing on standard output, and the
    // library as it was.
    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString a = QStringLiteral("a.ovd");
        const QString b = QStringLiteral("b.ovd");
        QTest::newRow("no command")
            << QStringList{}
            << "no command; one of add, list, export, remove, group and report (see --help)";
        QTest::newRow("unknown command")
            << QStringList{"grade"}
            << "unknown command \"grade\"; one of add, list, export, remove, group and report";
        QTest::newRow("unknown option")
            << QStringList{"list", "--colour"} << "unknown option --colour (see --help)";
        QTest::newRow("option without value")
            << QStringList{"list", "--type"} << "--type needs a value";
        QTest::newRow("empty library location")
            << QStringList{"list", "--library="}
            << "--library needs a file or a postgresql:// location";
        QTest::newRow("add without type")
            << QStringList{"add", a} << "add needs --type TYPE (the tube type, e.g. --type EL34)";
        QTest::newRow("add with an empty type")
            << QStringList{"add", a, "--type="}
            << "add needs --type TYPE (the tube type, e.g. --type EL34)";
        QTest::newRow("add without files")
            << QStringList{"add", "--type", "EL34"} << "add needs at least one FILE.ovd";
        QTest::newRow("add a missing file")
            << QStringList{"add", b, "gone.ovd", "--type", "EL34"} << "gone.ovd: ";
        QTest::newRow("add a malformed file")
            << QStringList{"add", b, "bad.ovd", "--type", "EL34"}
            << "bad.ovd: line 4: point 9 of curve 1 follows point 2";
        QTest::newRow("add bytes kept already")
            << QStringList{"add", b, a, "--type", "EL34"}
            << "a.ovd: the same bytes are kept already as tube 1; --allow-duplicate keeps "
               "them again";
        QTest::newRow("add a link to a kept file")
            << QStringList{"add", "a-link.ovd", "--type", "EL34"}
            << "a-link.ovd: the same bytes are kept already as tube 1; --allow-duplicate "
               "keeps them again";
        QTest::newRow("add one file twice")
            << QStringList{"add", b, b, "--type", "EL34"}
            << "b.ovd: the same bytes as b.ovd, given before it; --allow-duplicate keeps them "
               "again";
        QTest::newRow("add a copy of a file given before")
            << QStringList{"add", b, "b-copy.ovd", "--type", "EL34"}
            << "b-copy.ovd: the same bytes as b.ovd, given before it; --allow-duplicate keeps "
               "them again";
        QTest::newRow("list with --allow-duplicate")
            << QStringList{"list", "--allow-duplicate"} << "--allow-duplicate is for add only";
        QTest::newRow("list with an argument")
            << QStringList{"list", "x"} << "list takes no argument (\"x\")";
        QTest::newRow("list with a label")
            << QStringList{"list", "--label", "x"} << "--label is for add only";
        QTest::newRow("export without file")
            << QStringList{"export", "1"} << "export needs ID and OUT.ovd";
        QTest::newRow("export a bad id") << QStringList{"export", "-1", "o.ovd"}
                                         << "export: the id \"-1\" is not a whole number from 1";
        QTest::newRow("export an id not kept")
            << QStringList{"export", "77", "o.ovd"} << "no tube 77 in ";
        QTest::newRow("export over a folder") << QStringList{"export", "1", "."} << ".: ";
        QTest::newRow("export over a loop of links")
            << QStringList{"export", "1", "loop-a"} << "loop-a: Not a regular file";
        QTest::newRow("export over the library")
            << QStringList{"export", "1", "{store}"}
            << "{store} is the tube library's own file; give another name";
        QTest::newRow("export over the library by a relative name")
            << QStringList{"export", "1", "{relative}"}
            << "{relative} is the tube library's own file; give another name";
        QTest::newRow("export over a link to the library")
            << QStringList{"export", "1", "lib-link"}
            << "lib-link is the tube library's own file; give another name";
        QTest::newRow("export over the library's log")
            << QStringList{"export", "1", "{store}-wal"}
            << "{store}-wal is one of the tube library's own files; give another name";
        QTest::newRow("remove an id not kept") << QStringList{"remove", "77"} << "no tube 77 in ";
        QTest::newRow("remove with --json")
            << QStringList{"remove", "1", "--json"} << "remove takes no option but --library";
        QTest::newRow("a data file as the library")
            << QStringList{"--library", a, "list"}
            << "a.ovd is not a tube library; it was left as it is";
        QTest::newRow("a bad server location")
            << QStringList{"--library", "postgresql://u:pw@h/", "list"}
            << "postgresql://u:***@h/: no database name; the form is "
               "postgresql://user[:password]@host[:port]/dbname";
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        NewHome();
        const QString strStore = strHome + QStringLiteral("/lib.sqlite");
        strEnvLibrary = strStore;
        ProgramRun r =
            Library({QStringLiteral("add"), strA, QStringLiteral("--type"), QStringLiteral("6V6")});
        QCOMPARE(r.intExit, 0);
        const QByteArray before = ReadAll(strStore);
        // The library by other names, and a loop of links, in the working folder.
        const QString strRelative = QDir(dir.path()).relativeFilePath(strStore);
        for (const QString& strLink :
             {QStringLiteral("lib-link"), QStringLiteral("loop-a"), QStringLiteral("loop-b"),
              QStringLiteral("a-link.ovd"), QStringLiteral("b-copy.ovd")})
            QFile::remove(dir.filePath(strLink));
        QVERIFY(QFile::link(strStore, dir.filePath(QStringLiteral("lib-link"))));
        QVERIFY(QFile::link(strA, dir.filePath(QStringLiteral("a-link.ovd"))));
        QVERIFY(QFile::copy(strB, dir.filePath(QStringLiteral("b-copy.ovd"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("loop-b")),
                            dir.filePath(QStringLiteral("loop-a"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("loop-a")),
                            dir.filePath(QStringLiteral("loop-b"))));
        for (QString& strArg : args)
            strArg.replace(QLatin1String("{store}"), strStore)
                .replace(QLatin1String("{relative}"), strRelative);
        message.replace(QLatin1String("{store}"), strStore)
            .replace(QLatin1String("{relative}"), strRelative);

        r = Library(args);
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        const QString strErr = QString::fromUtf8(r.err);
        QVERIFY2(strErr.startsWith(QStringLiteral("orvalo-library: ") + message),
                 qPrintable(strErr));
        QCOMPARE(strErr.count(QLatin1Char('\n')), 1);
        QVERIFY(strErr.endsWith(QLatin1Char('\n')));
        QCOMPARE(ReadAll(strStore), before);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("loop-a"))).isSymLink());
        r = Library({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(
            QJsonDocument::fromJson(r.out).object().value(QLatin1String("tubes")).toArray().size(),
            1);
    }

    // The same bytes again are kept when asked, as a tube of their own.
    void allowDuplicate()
    {
        NewHome();
        const QStringList strLib{QStringLiteral("--library"),
                                 strHome + QStringLiteral("/l.sqlite")};
        ProgramRun r =
            Library(strLib + QStringList{QStringLiteral("add"), strA, QStringLiteral("--type"),
                                         QStringLiteral("EL34")});
        QVERIFY2(r.intExit == 0, r.err.constData());
        r = Library(strLib + QStringList{QStringLiteral("add"), strA, strA,
                                         QStringLiteral("--allow-duplicate"),
                                         QStringLiteral("--type"), QStringLiteral("EL34")});
        QVERIFY2(r.intExit == 0, r.err.constData());
        QCOMPARE(r.out, (QStringLiteral("2\t%1\n3\t%1\n").arg(strA).toUtf8()));
    }

    // A server that refuses the login: one line, the password masked.
    void wrongPassword()
    {
        NewHome();
        QString strError;
        const QString strLocation = server.NewDatabase(strError);
        QVERIFY2(!strLocation.isEmpty(), qPrintable(strError));
        const QString strWrong =
            QString(strLocation)
                .replace(QString::fromUtf8(QUrl::toPercentEncoding(PostgresServer::Password())),
                         QStringLiteral("Wr0ngPw"));
        const ProgramRun r =
            Library({QStringLiteral("--library"), strWrong, QStringLiteral("list")});
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.startsWith("orvalo-library: cannot open postgresql://orvalo:***@127.0.0.1:"),
                 r.err.constData());
        QVERIFY(!r.err.contains("Wr0ngPw"));
        QCOMPARE(r.err.count('\n'), 1);
    }

    void help()
    {
        const ProgramRun r = Library({QStringLiteral("--help")});
        QCOMPARE(r.intExit, 0);
        for (const char* s : {"add FILE.ovd... --type TYPE", "list [--type TYPE] [--json]",
                              "export ID OUT.ovd", "remove ID", "ORVALO_LIBRARY"})
            QVERIFY2(r.out.contains(s), s);
    }
};

QTEST_GUILESS_MAIN(TestLibraryTool)
#include "tst_librarytool.moc"
