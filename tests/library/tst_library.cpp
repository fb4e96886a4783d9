#include "FileSizeLimit.h"
#include "KeptFamily.h"
#include "Library.h"
#include "PostgresServer.h"
#include "TubeFiles.h"
#include "TypeReference.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

KeptMeasurement Tube(const QByteArray& bytes, const QString& strType = QStringLiteral("EL34"),
                     const QString& strLabel = QStringLiteral("EL34-07"))
{
    KeptMeasurement item;
    item.bytes = bytes;
    item.strType = strType;
    item.strLabel = strLabel;
    item.measured = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
    item.strProgramVersion = QStringLiteral("1.0");
    return item;
}

// A connection of its own beside the library's, for what the library does not offer: the
// tables as another program sees them.
class RawStore
{
public:
    explicit RawStore(const QString& strLocation) : strName(QStringLiteral("raw-%1").arg(intNext++))
    {
        LibraryLocation loc;
        QString strError;
        ParseLibraryLocation(strLocation, loc, strError);
        const bool blnLite = loc.backend == LibraryBackend::Sqlite;
        db = QSqlDatabase::addDatabase(
            blnLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), strName);
        dialect = blnLite ? SqlDialect::Sqlite : SqlDialect::Postgres;
        db.setDatabaseName(blnLite ? loc.strPath : loc.strDatabase);
        db.setHostName(loc.strHost);
        db.setPort(loc.intPort);
        db.setUserName(loc.strUser);
        db.setPassword(loc.strPassword);
        db.open();
    }
    ~RawStore()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(strName);
    }
    // The first value of the first row of a query, or the error.
    QVariant Value(const QString& strQuery)
    {
        QSqlQuery q(db);
        if (!q.exec(strQuery))
            return q.lastError().text();
        return q.next() ? q.value(0) : QVariant();
    }
    bool Exec(const QString& strStatement)
    {
        QSqlQuery q(db);
        const bool blnOk = q.exec(strStatement);
        if (!blnOk)
            qWarning() << strStatement << q.lastError().text();
        return blnOk;
    }
    QSqlDatabase db;
    SqlDialect dialect = SqlDialect::Sqlite;

private:
    static inline int intNext = 0;
    QString strName;
};

} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

    PostgresServer server;
    QTemporaryDir dir;
    int intStores = 0;

    // A location where no library is yet: a file in a folder still to be made, or an empty
    // database of the test server.
    QString NewStore(const QString& strBackend)
    {
        if (strBackend == QLatin1String("sqlite"))
            return dir.filePath(QStringLiteral("store%1/sub/library.sqlite").arg(++intStores));
        QString strError;
        const QString strLocation = server.NewDatabase(strError);
        if (strLocation.isEmpty())
            qWarning() << strError;
        return strLocation;
    }

    void Backends()
    {
        QTest::addColumn<QString>("backend");
        for (const char* b : {"sqlite", "postgres"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }

    QStringList WriteFiles(const QString& strPrefix, int intCount)
    {
        QStringList paths;
        for (int n = 0; n < intCount; ++n) {
            const QString strPath = dir.filePath(QStringLiteral("%1-%2.ovd").arg(strPrefix).arg(n));
            WriteAll(strPath, TubeFile(n + 1000 * intStores, 2 + n % 3, 5 + n % 7));
            paths << strPath;
        }
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QString strError;
        QVERIFY2(server.Start(strError), qPrintable(strError));
    }

    void cleanupTestCase() { server.Stop(); }

    // What is added comes back whole: the bytes as they were (line ends, separator, a byte
    // order mark), the words, the time, the set-up and the flags; the listing states the
    // family's shape. A new SQLite store's folder is made.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("curves");
        QTest::addColumn<int>("points");
        const QByteArray crlf = TubeFile(1, 3, 6);
        QByteArray lf = TubeFile(2, 2, 4);
        lf.replace("\r\n", "\n");
        const QByteArray comma = TubeFile(3, 4, 5, QLocale(QLocale::German));
        const QByteArray bom = "\xEF\xBB\xBF" + TubeFile(4, 1, 200);
        for (const char* b : {"sqlite", "postgres"}) {
            const QString strB = QString::fromLatin1(b);
            QTest::addRow("%s CR LF", b) << strB << crlf << 3 << 18;
            QTest::addRow("%s LF", b) << strB << lf << 2 << 8;
            QTest::addRow("%s decimal comma", b) << strB << comma << 4 << 20;
            QTest::addRow("%s byte order mark, 200 points", b) << strB << bom << 1 << 200;
        }
    }
    void roundTrip()
    {
        QFETCH(QString, backend);
        QFETCH(QByteArray, bytes);
        QFETCH(int, curves);
        QFETCH(int, points);
        QVERIFY(bytes.contains(',') == QByteArray(QTest::currentDataTag()).endsWith("comma"));
        const QString strLocation = NewStore(backend);
        QString strError;
        KeptMeasurement item = Tube(bytes);
        item.strNote = QStringLiteral("Ω matched pair, «A»; 'quoted' \"too\"");
        KeptSetup setup;
        setup.intMeasType = 2;
        setup.dblVar1Start = 20;
        setup.dblVar1Stop = 300.5;
        setup.intNintervals = 5;
        setup.blnLog = true;
        setup.dblVar2 = {-1, -2.25, -3.1};
        setup.dblConst1 = 250;
        setup.dblConst2 = 6.3;
        setup.dblDelay = 2;
        setup.blnIa20mA = true;
        item.setup = setup;
        item.flags = {{1, true, false}, {points, false, true}};
        {
            std::vector<KeptMeasurement> items{item, Tube(TubeFile(99), QStringLiteral("6L6"))};
            std::unique_ptr<Library> library = Library::Open(strLocation, strError);
            QVERIFY2(library, qPrintable(strError));
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
            QVERIFY(items[0].intId > 0);
            QVERIFY(items[1].intId > items[0].intId);
            item.intId = items[0].intId;
        }
        if (backend == QLatin1String("sqlite"))
            QVERIFY(QFileInfo(strLocation).isFile());

        // Read back through a connection opened afresh.
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        KeptMeasurement back;
        QVERIFY2(library->Fetch(item.intId, back, strError), qPrintable(strError));
        QCOMPARE(back.bytes, bytes);
        QCOMPARE(back.strType, item.strType);
        QCOMPARE(back.strLabel, item.strLabel);
        QCOMPARE(back.strNote, item.strNote);
        QCOMPARE(back.measured, item.measured);
        QCOMPARE(back.measured.timeSpec(), Qt::UTC);
        QCOMPARE(back.strProgramVersion, item.strProgramVersion);
        QVERIFY(back.setup.has_value());
        QVERIFY(*back.setup == setup);
        QVERIFY(back.flags == item.flags);

        std::vector<KeptSummary> tubes;
        QVERIFY2(library->List({}, tubes, strError), qPrintable(strError));
        QCOMPARE(tubes.size(), size_t(2));
        QCOMPARE(tubes[0].intId, item.intId);
        QCOMPARE(tubes[0].strSwept, QStringLiteral("Va"));
        QCOMPARE(tubes[0].strStepped, QStringLiteral("Vg"));
        QCOMPARE(tubes[0].intCurves, curves);
        QCOMPARE(tubes[0].intPoints, points);
        QCOMPARE(tubes[0].measured, item.measured);
        QCOMPARE(tubes[0].strNote, item.strNote);

        // The tube added without a set-up has none and no flags.
        QVERIFY(library->Fetch(tubes[1].intId, back, strError));
        QVERIFY(!back.setup.has_value());
        QVERIFY(back.flags.empty());
    }

    // One bad measurement in an add refuses the whole add, naming it; nothing is kept.
    void refusedAdd_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        for (const char* b : {"sqlite", "postgres"}) {
            const QString strB = QString::fromLatin1(b);
            QTest::addRow("%s malformed line", b)
                << strB << 0 << QStringLiteral("b.ovd: line 5: the Ia value \"x");
            QTest::addRow("%s not a data file", b)
                << strB << 1 << QStringLiteral("b.ovd: line 1: not the header of a data file");
            QTest::addRow("%s no type", b) << strB << 2 << QStringLiteral("b.ovd: no tube type");
            QTest::addRow("%s flag past the last point", b)
                << strB << 3 << QStringLiteral("b.ovd: a flag for point 19 of 18");
        }
    }
    void refusedAdd()
    {
        QFETCH(QString, backend);
        QFETCH(int, fault);
        QFETCH(QString, message);
        const QString strLocation = NewStore(backend);
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        KeptMeasurement bad = Tube(TubeFile(2));
        switch (fault) {
        case 0: {
            QList<QByteArray> lines = bad.bytes.split('\n');
            const QByteArray ia = lines[4].simplified().split(' ')[2];
            lines[4].replace(ia, "x" + ia);
            bad.bytes = lines.join('\n');
            break;
        }
        case 1:
            bad.bytes = QByteArray("PK\x03\x04 not a data file");
            break;
        case 2:
            bad.strType = QStringLiteral("  ");
            break;
        case 3:
            bad.flags = {{19, true, false}};
            break;
        }
        KeptMeasurement good = Tube(TubeFile(1));
        good.flags = {{2, true, true}};
        good.setup = KeptSetup{};
        std::vector<KeptMeasurement> items{good, bad, good};
        QVERIFY(!library->Add(
            items, strError,
            {QStringLiteral("a.ovd"), QStringLiteral("b.ovd"), QStringLiteral("c.ovd")}));
        QVERIFY2(strError.startsWith(message), qPrintable(strError));
        QVERIFY(!strError.contains(QLatin1Char('\n')));
        std::vector<KeptSummary> tubes;
        QVERIFY(library->List({}, tubes, strError));
        QCOMPARE(tubes.size(), size_t(0));
        QCOMPARE(items[0].intId, qint64(0));

        // What a refused add leaves: no set-up, no flags; the store takes the next add.
        RawStore raw(strLocation);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM setups")).toInt(), 0);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM point_flags")).toInt(), 0);
        items = {good};
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
    }

    // Removal takes the tube's set-up and flags with it; a listing filters by type (whole,
    // any case) and by text in the type, label or note.
    void removeAndFilter_data() { Backends(); }
    void removeAndFilter()
    {
        QFETCH(QString, backend);
        const QString strLocation = NewStore(backend);
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptMeasurement> items{
            Tube(TubeFile(1), QStringLiteral("EL34"), QStringLiteral("A-1")),
            Tube(TubeFile(2), QStringLiteral("el34"), QStringLiteral("A-2")),
            Tube(TubeFile(3), QStringLiteral("EL34B"), QStringLiteral("B-1")),
            Tube(TubeFile(4), QStringLiteral("6L6"), QStringLiteral("C-1"))};
        items[3].strNote = QStringLiteral("Matched with A-2");
        for (KeptMeasurement& item : items) {
            item.setup = KeptSetup{};
            item.flags = {{1, true, false}};
        }
        QVERIFY2(library->Add(items, strError), qPrintable(strError));

        const auto ids = [&](const ListFilter& filter) {
            std::vector<KeptSummary> tubes;
            QString strWhy;
            library->List(filter, tubes, strWhy);
            QList<qint64> found;
            for (const KeptSummary& t : tubes)
                found << t.intId;
            return found;
        };
        const qint64 a1 = items[0].intId, a2 = items[1].intId, b1 = items[2].intId,
                     c1 = items[3].intId;
        QCOMPARE(ids({}), (QList<qint64>{a1, a2, b1, c1}));
        QCOMPARE(ids({QStringLiteral("EL34"), {}}), (QList<qint64>{a1, a2}));
        QCOMPARE(ids({{}, QStringLiteral("a-2")}), (QList<qint64>{a2, c1}));
        QCOMPARE(ids({QStringLiteral("6l6"), QStringLiteral("a-2")}), (QList<qint64>{c1}));
        QCOMPARE(ids({{}, QStringLiteral("el34")}), (QList<qint64>{a1, a2, b1}));
        QCOMPARE(ids({QStringLiteral("6SN7"), {}}), QList<qint64>{});

        QVERIFY2(library->Remove(a2, strError), qPrintable(strError));
        QCOMPARE(ids({}), (QList<qint64>{a1, b1, c1}));
        KeptMeasurement back;
        QVERIFY(!library->Fetch(a2, back, strError));
        QVERIFY2(strError.startsWith(QStringLiteral("no tube %1 in ").arg(a2)),
                 qPrintable(strError));
        QVERIFY(!library->Remove(a2, strError));
        QVERIFY2(strError.startsWith(QStringLiteral("no tube %1 in ").arg(a2)),
                 qPrintable(strError));
        QVERIFY(library->Fetch(a1, back, strError));
        QCOMPARE(back.bytes, items[0].bytes);

        RawStore raw(strLocation);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM setups")).toInt(), 3);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM point_flags")).toInt(), 3);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM setups WHERE tube_id = %1").arg(a2))
                     .toInt(),
                 0);
    }

    // One reference a type, whatever the case of its name: a new mark replaces the type's
    // former one, leaves other types' alone, and goes with its tube; an unknown id is refused.
    // One tube, one measurement: bytes the library holds are refused, naming the tube that
    // holds them, and so are the same bytes twice in one add; nothing of such an add is kept.
    // Allowed, they are kept as a tube of their own; removed, they may be kept again.
    void duplicateRefused_data() { Backends(); }
    void duplicateRefused()
    {
        QFETCH(QString, backend);
        QString strError;
        std::unique_ptr<Library> library = Library::Open(NewStore(backend), strError);
        QVERIFY2(library, qPrintable(strError));
        const auto count = [&] {
            std::vector<KeptSummary> tubes;
            QString strWhy;
            return library->List({}, tubes, strWhy) ? int(tubes.size()) : -1;
        };
        std::vector<KeptMeasurement> items{Tube(TubeFile(61)), Tube(TubeFile(62))};
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        const qint64 intHeld = items[1].intId;

        items = {Tube(TubeFile(63)),
                 Tube(TubeFile(62), QStringLiteral("6L6"), QStringLiteral("X"))};
        QVERIFY(!library->Add(items, strError));
        QCOMPARE(strError,
                 QStringLiteral("measurement 2: the same bytes are kept already as tube %1")
                     .arg(intHeld));
        QCOMPARE(count(), 2);
        items = {Tube(TubeFile(64)), Tube(TubeFile(65)), Tube(TubeFile(64))};
        QVERIFY(!library->Add(items, strError, {"x.ovd", "y.ovd", "z.ovd"}));
        QCOMPARE(strError, QStringLiteral("z.ovd: the same bytes as x.ovd, given before it"));
        QCOMPARE(count(), 2);

        AddChoice allowed;
        allowed.blnAllowDuplicate = true;
        items = {Tube(TubeFile(62)), Tube(TubeFile(62))};
        QVERIFY2(library->Add(items, strError, {}, allowed), qPrintable(strError));
        QCOMPARE(count(), 4);
        for (qint64 intId : {intHeld, items[0].intId, items[1].intId})
            QVERIFY2(library->Remove(intId, strError), qPrintable(strError));
        items = {Tube(TubeFile(62))};
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        QCOMPARE(count(), 2);
    }

    // A walk over the tubes gives what List and Fetch give, batch after batch (the walk reads
    // 200 rows at a time), filtered as List filters, and stops when the visit says so.
    void eachTube_data() { Backends(); }
    void eachTube()
    {
        QFETCH(QString, backend);
        QString strError;
        std::unique_ptr<Library> library = Library::Open(NewStore(backend), strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptMeasurement> items;
        for (int n = 0; n < 450; ++n) {
            items.push_back(Tube(TubeFile(n, 2, 3 + n % 4),
                                 n % 3 == 0 ? QStringLiteral("EL34") : QStringLiteral("6L6"),
                                 QStringLiteral("L-%1").arg(n)));
            if (n % 7 == 0)
                items.back().flags = {{1, true, false}, {2 + n % 3, false, true}};
            if (n % 5 == 0)
                items.back().strFileName = QStringLiteral("f%1.ovd").arg(n);
        }
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        QVERIFY2(library->Remove(items[200].intId, strError), qPrintable(strError));

        for (const QString& strType : {QString(), QStringLiteral("el34")}) {
            ListFilter filter;
            filter.strType = strType;
            std::vector<KeptSummary> listed;
            QVERIFY(library->List(filter, listed, strError));
            std::vector<KeptMeasurement> walked;
            QVERIFY2(library->EachTube(
                         filter,
                         [&](const KeptMeasurement& t, QString&) {
                             walked.push_back(t);
                             return true;
                         },
                         strError),
                     qPrintable(strError));
            QCOMPARE(walked.size(), listed.size());
            QCOMPARE(int(walked.size()), strType.isEmpty() ? 449 : 150);
            for (size_t k = 0; k < walked.size(); ++k) {
                KeptMeasurement whole;
                QVERIFY(library->Fetch(listed[k].intId, whole, strError));
                QCOMPARE(walked[k].intId, listed[k].intId);
                QCOMPARE(walked[k].bytes, whole.bytes);
                QCOMPARE(walked[k].strLabel, whole.strLabel);
                QCOMPARE(walked[k].measured, whole.measured);
                QCOMPARE(walked[k].strFormat, whole.strFormat);
                QCOMPARE(walked[k].strFileName, whole.strFileName);
                QVERIFY(walked[k].flags == whole.flags);
            }
        }
        int intVisits = 0;
        QVERIFY(!library->EachTube(
            {},
            [&](const KeptMeasurement& t, QString& strWhy) {
                strWhy = QStringLiteral("stopped at %1").arg(t.strLabel);
                return ++intVisits < 250;
            },
            strError));
        QCOMPARE(intVisits, 250);
        QCOMPARE(strError, QStringLiteral("stopped at L-250"));
    }

    void typeReference_data() { Backends(); }
    void typeReference()
    {
        QFETCH(QString, backend);
        QString strError;
        std::unique_ptr<Library> library = Library::Open(NewStore(backend), strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptMeasurement> items{
            Tube(TubeFile(1), QStringLiteral("EL34"), QStringLiteral("A-1")),
            Tube(TubeFile(2), QStringLiteral("el34"), QStringLiteral("A-2")),
            Tube(TubeFile(3), QStringLiteral("6L6"), QStringLiteral("C-1"))};
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        const qint64 a1 = items[0].intId, a2 = items[1].intId, c1 = items[2].intId;
        std::map<QString, qint64> references;
        QVERIFY(TypeReferences(*library, references, strError));
        QVERIFY(references.empty());
        QVERIFY2(MarkTypeReference(*library, a1, strError), qPrintable(strError));
        QVERIFY2(MarkTypeReference(*library, c1, strError), qPrintable(strError));
        QVERIFY2(MarkTypeReference(*library, a2, strError), qPrintable(strError));
        QVERIFY(TypeReferences(*library, references, strError));
        QCOMPARE(references, (std::map<QString, qint64>{{"el34", a2}, {"6l6", c1}}));
        QVERIFY(library->Remove(a2, strError));
        QVERIFY(TypeReferences(*library, references, strError));
        QCOMPARE(references, (std::map<QString, qint64>{{"6l6", c1}}));
        QVERIFY(!MarkTypeReference(*library, a2, strError));
        QVERIFY2(strError.contains(QStringLiteral("no tube %1 is kept").arg(a2)),
                 qPrintable(strError));
        QVERIFY(TypeReferences(*library, references, strError));
        QCOMPARE(references, (std::map<QString, qint64>{{"6l6", c1}}));
    }

    // Another tool's file is kept as it came, byte for byte, with the kind of file and its name;
    // read back, its family is that file's (its voltages, its clipped point, its origin).
    void foreignTube_data() { Backends(); }
    void foreignTube()
    {
        QFETCH(QString, backend);
        const QString strLocation = NewStore(backend);
        const QByteArray bytes = "% Sample: 801A\r\n"
                                 "100 0.1 99.5 0.001 0 -10 0.01 10.02 0 0 NA\r\n"
                                 "200 0.1 198.7 0.004 1 -10 0.01 9.98 0 0 21\r\n"
                                 "100 0.1 99.9 0.0004 0 -20 0.01 20 0 0 NA\r\n";
        KeptMeasurement item = Tube(bytes, QStringLiteral("801A"));
        item.strFileName = QStringLiteral("801a-2.dat");
        std::vector<KeptMeasurement> items{item};
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        KeptMeasurement back;
        QVERIFY2(library->Fetch(items[0].intId, back, strError), qPrintable(strError));
        QCOMPARE(back.bytes, bytes);
        QCOMPARE(back.strFileName, item.strFileName);
        QCOMPARE(back.strFormat, QStringLiteral("dat"));
        std::vector<KeptSummary> tubes;
        QVERIFY(library->List({}, tubes, strError));
        QCOMPARE(tubes.size(), size_t(1));
        QCOMPARE(tubes[0].intCurves, 2);
        QCOMPARE(tubes[0].intPoints, 3);
        CurveFamily family;
        std::string strWhy;
        QVERIFY2(ReadKeptFamily(back, "801A", family, strWhy), strWhy.c_str());
        QCOMPARE(family.origin.format, CurveFormat::PsuTracer);
        QCOMPARE(family.origin.strFileName, std::string("801a-2.dat"));
        QCOMPARE(family.origin.strSample, std::string("801A"));
        QCOMPARE(family.curves[0].points[1].dblVa, 198.7);
        QCOMPARE(family.curves[0].points[1].dblVg, -10.02); // the point not held by a limit
        QVERIFY(family.curves[0].points[1].blnIaClipped);
        QVERIFY(!family.curves[0].points[0].blnIaClipped);
    }

    // A file that is not a tube library is refused with one message and left byte for byte;
    // no journal appears beside it.
    void foreignFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes") << QStringLiteral("random");
        QTest::newRow("another SQLite database") << QStringLiteral("sqlite");
        QTest::newRow("a data file") << QStringLiteral("ovd");
    }
    void foreignFile()
    {
        QFETCH(QString, kind);
        const QString strPath = dir.filePath(QStringLiteral("foreign-") + kind);
        if (kind == QLatin1String("random")) {
            QByteArray bytes(4096, '\0');
            QRandomGenerator generator(7);
            for (char& c : bytes)
                c = char(generator.bounded(256));
            WriteAll(strPath, bytes);
        } else if (kind == QLatin1String("sqlite")) {
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                db.setDatabaseName(strPath);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(
                    QStringLiteral("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)")));
                QVERIFY(q.exec(QStringLiteral("INSERT INTO invoices (total) VALUES (12.5)")));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        } else if (kind == QLatin1String("ovd")) {
            WriteAll(strPath, TubeFile(5));
        } else {
            QVERIFY(QDir().mkpath(strPath));
        }
        const QByteArray before = ReadAll(strPath);
        const QDateTime modified = QFileInfo(strPath).lastModified();
        const QStringList beside =
            QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

        QString strError;
        QVERIFY(!Library::Open(strPath, strError));
        QCOMPARE(strError,
                 strPath + QStringLiteral(" is not a tube library; it was left as it is"));
        QCOMPARE(ReadAll(strPath), before);
        QCOMPARE(QFileInfo(strPath).lastModified(), modified);
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), beside);
    }

    // What is not a regular file is refused as such, unopened and left as it is.
    void notAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
    }
    void notAFile()
    {
        QFETCH(QString, kind);
        const QString strPath = dir.filePath(QStringLiteral("unusable-") + kind);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(strPath));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(strPath).constData(), 0600), 0);
        QString strError;
        QVERIFY(!Library::Open(strPath, strError));
        QCOMPARE(strError,
                 QStringLiteral("cannot open %1: not a regular file; it was left as it is")
                     .arg(strPath));
        QCOMPARE(QFileInfo(strPath).isDir(), kind == QLatin1String("folder"));
        QCOMPARE(QFileInfo(strPath).isFile(), false);
    }

    // A library this user may read but not write is still listed; an add is refused with the
    // reason, and the store stays byte for byte. As root the library is used by an ordinary
    // user, for whom permissions hold.
    void readOnlyStore_data()
    {
        QTest::addColumn<QString>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the file") << QStringLiteral("file") << "the file is read-only";
        QTest::newRow("its folder") << QStringLiteral("folder") << "its folder is read-only";
    }
    void readOnlyStore()
    {
        QFETCH(QString, readOnly);
        QFETCH(QString, reason);
        const QString strFolder = dir.filePath(QStringLiteral("ro-") + readOnly);
        const QString strStore = strFolder + QStringLiteral("/lib.sqlite");
        const QString strFile = strFolder + QStringLiteral("/more.ovd");
        QVERIFY(QDir().mkpath(strFolder));
        WriteAll(strFile, TubeFile(321));
        {
            QString strError;
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items{
                Tube(TubeFile(11), QStringLiteral("EL34"), QStringLiteral("A")),
                Tube(TubeFile(12), QStringLiteral("EL34"), QStringLiteral("B"))};
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        const bool blnFile = readOnly == QLatin1String("file");
        const QByteArray before = ReadAll(strStore);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(strFile).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(strStore).constData(), blnFile ? 0444 : 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(strFolder).constData(), blnFile ? 0777 : 0555), 0);
        const auto writer = [](const QStringList& strArgs) {
            QProcess p;
            if (::geteuid() == 0)
                p.start(QStringLiteral("runuser"),
                        QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                    QStringLiteral("--"), QStringLiteral(ORVALO_LIBRARY_WRITER)} +
                            strArgs);
            else
                p.start(QStringLiteral(ORVALO_LIBRARY_WRITER), strArgs);
            p.waitForFinished(30000);
            return std::pair{p.exitCode(), p.readAllStandardOutput() + p.readAllStandardError()};
        };
        const auto listed = writer({strStore, QStringLiteral("list")});
        const auto added = writer({strStore, QStringLiteral("each"), strFile});
        QCOMPARE(::chmod(QFile::encodeName(strFolder).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
        QVERIFY2(listed.first == 0, listed.second.constData());
        QCOMPARE(listed.second, QByteArray("1\tA\n2\tB\n"));
        QCOMPARE(added.first, 1);
        QCOMPARE(QString::fromUtf8(added.second),
                 QStringLiteral("cannot write to %1: %2\n").arg(strStore, reason));
        QCOMPARE(ReadAll(strStore), before);
    }

    // A full disk (a file size limit stands in for it): opening and adding say why they
    // cannot write, never that the store is not a library; the store stays sound.
    void fullDisk()
    {
        const QString strStore = NewStore(QStringLiteral("sqlite"));
        QString strError;
        {
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items{Tube(TubeFile(41))};
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        const QByteArray before = ReadAll(strStore);
        const QString strNew = NewStore(QStringLiteral("sqlite"));
        QVERIFY(QDir().mkpath(QFileInfo(strNew).absolutePath()));
        QString strOpened, strAdded, strCreated;
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.IsSet());
            std::unique_ptr<Library> library = Library::Open(strStore, strOpened);
            if (library) {
                std::vector<KeptMeasurement> items{Tube(TubeFile(42, 5, 40))};
                QVERIFY(!library->Add(items, strAdded));
            }
            QVERIFY(!Library::Open(strNew, strCreated));
        }
        QVERIFY2(strOpened.isEmpty() ||
                     strOpened.startsWith(QStringLiteral("cannot open %1: ").arg(strStore)),
                 qPrintable(strOpened));
        for (const QString& s : {strOpened, strAdded, strCreated})
            QVERIFY2(!s.contains(QLatin1String("not a tube library")), qPrintable(s));
        QVERIFY2(strCreated.startsWith(QStringLiteral("cannot open %1: ").arg(strNew)) ||
                     strCreated.startsWith(QStringLiteral("cannot write to %1: ").arg(strNew)),
                 qPrintable(strCreated));
        std::unique_ptr<Library> library = Library::Open(strStore, strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptSummary> tubes;
        QVERIFY(library->List({}, tubes, strError));
        QCOMPARE(tubes.size(), size_t(1));
        RawStore raw(strStore);
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // The server restarted under an open library: the next write connects again by itself;
    // while the server is down, the write says why with the connection's own words.
    void serverRestart()
    {
        const QString strLocation = NewStore(QStringLiteral("postgres"));
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        const auto keep = [&](int intSeed) {
            std::vector<KeptMeasurement> items{Tube(TubeFile(intSeed))};
            return library->Add(items, strError);
        };
        QVERIFY2(keep(51), qPrintable(strError));
        QVERIFY2(server.StopFast(strError), qPrintable(strError));
        QVERIFY2(server.StartAgain(strError), qPrintable(strError));
        QVERIFY2(keep(52), qPrintable(strError));

        QVERIFY2(server.StopFast(strError), qPrintable(strError));
        const bool blnKept = keep(53);
        const QString strDown = strError;
        std::vector<KeptSummary> tubes;
        const bool blnListed = library->List({}, tubes, strError);
        const QString strListDown = strError;
        QVERIFY2(server.StartAgain(strError), qPrintable(strError));
        QVERIFY(!blnKept);
        const QString strHead =
            QStringLiteral("cannot write to %1: ").arg(MaskedLocation(strLocation));
        QVERIFY2(strDown.startsWith(strHead) && strDown.size() > strHead.size() + 10,
                 qPrintable(strDown));
        QVERIFY2(!strDown.contains(PostgresServer::Password()), qPrintable(strDown));
        QVERIFY(!blnListed);
        QVERIFY2(strListDown.startsWith(QStringLiteral("cannot read ")), qPrintable(strListDown));

        QVERIFY2(library->List({}, tubes, strError), qPrintable(strError));
        QCOMPARE(tubes.size(), size_t(2));
        QVERIFY2(keep(54), qPrintable(strError));
        QVERIFY2(library->List({}, tubes, strError), qPrintable(strError));
        QCOMPARE(tubes.size(), size_t(3));
    }

    // A database with other tables on the server is refused and left alone.
    void foreignDatabase()
    {
        const QString strLocation = NewStore(QStringLiteral("postgres"));
        {
            RawStore raw(strLocation);
            QVERIFY(raw.Exec(
                QStringLiteral("CREATE TABLE invoices (id SERIAL PRIMARY KEY, total REAL)")));
            QVERIFY(raw.Exec(QStringLiteral("INSERT INTO invoices (total) VALUES (12.5)")));
        }
        QString strError;
        QVERIFY(!Library::Open(strLocation, strError));
        QCOMPARE(strError, MaskedLocation(strLocation) +
                               QStringLiteral(" is not a tube library; it was left as it is"));
        RawStore raw(strLocation);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                          "WHERE table_schema = current_schema()"))
                     .toInt(),
                 1);
        QCOMPARE(raw.Value(QStringLiteral("SELECT total FROM invoices")).toDouble(), 12.5);
    }

    // The password never shows in a message; a server that refuses the login is one line.
    void passwordMasked()
    {
        const QString strLocation = NewStore(QStringLiteral("postgres"));
        const QString strEncoded =
            QString::fromUtf8(QUrl::toPercentEncoding(PostgresServer::Password()));
        const QString strWrong =
            QString(strLocation).replace(strEncoded, QStringLiteral("wr0ng-pw"));
        QString strError;
        QVERIFY(!Library::Open(strWrong, strError));
        QVERIFY2(
            strError.startsWith(QStringLiteral("cannot open postgresql://orvalo:***@127.0.0.1:")),
            qPrintable(strError));
        QVERIFY(!strError.contains(QLatin1String("wr0ng-pw")));
        QVERIFY(!strError.contains(QLatin1Char('\n')));
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        QVERIFY(!library->Location().contains(strEncoded));
        QVERIFY(!library->Location().contains(PostgresServer::Password()));
        QVERIFY(library->Location().contains(QLatin1String("orvalo:***@")));
    }

    // A store of tables at version 1, with a tube in it, is brought to the current version:
    // the tube kept, the new parts usable. A store of a newer program is refused untouched.
    void migration_data() { Backends(); }
    void migration()
    {
        QFETCH(QString, backend);
        const QString strLocation = NewStore(backend);
        if (backend == QLatin1String("sqlite"))
            QVERIFY(QDir().mkpath(QFileInfo(strLocation).absolutePath()));
        const QByteArray bytes = TubeFile(11);
        {
            RawStore raw(strLocation);
            QVERIFY(raw.db.isOpen());
            QVERIFY(raw.Exec(QStringLiteral("BEGIN")));
            QString strError;
            QVERIFY2(MigrateSchema(raw.db, raw.dialect, 0, 1, strError), qPrintable(strError));
            QSqlQuery q(raw.db);
            QVERIFY(q.prepare(QStringLiteral(
                "INSERT INTO tubes (tube_type, label, note, measured, swept, stepped, curves, "
                "points, data) VALUES ('6SN7', 'old-1', '', '2020-01-02T03:04:05Z', 'Va', 'Vg', "
                "3, 18, ?)")));
            q.addBindValue(bytes);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(raw.Exec(QStringLiteral("COMMIT")));
            int intVersion = 0;
            QVERIFY(StoredSchemaVersion(raw.db, raw.dialect, intVersion, strError));
            QCOMPARE(intVersion, 1);
        }
        QString strError;
        {
            std::unique_ptr<Library> library = Library::Open(strLocation, strError);
            QVERIFY2(library, qPrintable(strError));
            int intVersion = 0;
            QVERIFY(
                StoredSchemaVersion(library->Database(), library->Dialect(), intVersion, strError));
            QCOMPARE(intVersion, intLibrarySchemaVersion);
            std::vector<KeptSummary> tubes;
            QVERIFY(library->List({}, tubes, strError));
            QCOMPARE(tubes.size(), size_t(1));
            QCOMPARE(tubes[0].strLabel, QStringLiteral("old-1"));
            QCOMPARE(tubes[0].measured, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
            KeptMeasurement back;
            QVERIFY(library->Fetch(tubes[0].intId, back, strError));
            QCOMPARE(back.bytes, bytes);
            QCOMPARE(back.strProgramVersion, QString());
            QCOMPARE(back.strFormat, QString());
            QCOMPARE(back.strFileName, QString());
            KeptMeasurement flagged = Tube(TubeFile(12));
            flagged.flags = {{3, true, true}};
            std::vector<KeptMeasurement> items{flagged};
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
            QVERIFY(library->Fetch(items[0].intId, back, strError));
            QVERIFY(back.flags == flagged.flags);
            // Its bytes were given their hash: the same bytes again are refused.
            std::vector<KeptMeasurement> again{Tube(bytes)};
            QVERIFY(!library->Add(again, strError));
            QCOMPARE(strError,
                     QStringLiteral("measurement 1: the same bytes are kept already as tube %1")
                         .arg(tubes[0].intId));
            // The old tube can be its type's reference.
            QVERIFY2(MarkTypeReference(*library, tubes[0].intId, strError), qPrintable(strError));
            std::map<QString, qint64> references;
            QVERIFY2(TypeReferences(*library, references, strError), qPrintable(strError));
            QCOMPARE(references, (std::map<QString, qint64>{{"6sn7", tubes[0].intId}}));
        }

        // The bytes were compressed by the migration and are read back as they were; bytes
        // damaged in the tables are said to be, never handed on.
        {
            RawStore raw(strLocation);
            const QByteArray packed =
                raw.Value(QStringLiteral("SELECT data FROM tubes WHERE label = 'old-1'"))
                    .toByteArray();
            QVERIFY(packed.size() < bytes.size());
            QCOMPARE(qUncompress(packed), bytes);
            QVERIFY(raw.Exec(QStringLiteral("UPDATE tubes SET data = %1 WHERE label = 'old-1'")
                                 .arg(raw.dialect == SqlDialect::Sqlite
                                          ? QStringLiteral("X'0000001078'")
                                          : QStringLiteral("'\\x0000001078'::bytea"))));
        }
        {
            std::unique_ptr<Library> library = Library::Open(strLocation, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptSummary> tubes;
            QVERIFY(library->List({}, tubes, strError));
            KeptMeasurement back;
            QVERIFY(!library->Fetch(tubes[0].intId, back, strError));
            QCOMPARE(strError, QStringLiteral("cannot read tube %1 of %2: its kept bytes are "
                                              "damaged")
                                   .arg(tubes[0].intId)
                                   .arg(MaskedLocation(strLocation)));
        }

        // Tables of a version this program does not know.
        {
            RawStore raw(strLocation);
            QVERIFY(raw.Exec(QStringLiteral(
                "UPDATE library_meta SET value = '99' WHERE name = 'schema_version'")));
        }
        const QByteArray before =
            backend == QLatin1String("sqlite") ? ReadAll(strLocation) : QByteArray();
        QVERIFY(!Library::Open(strLocation, strError));
        QVERIFY2(
            strError.endsWith(QStringLiteral(" was made by a newer program (tables of version 99; "
                                             "this one knows up to %1)")
                                  .arg(intLibrarySchemaVersion)),
            qPrintable(strError));
        if (backend == QLatin1String("sqlite"))
            QCOMPARE(ReadAll(strLocation), before);
        RawStore raw(strLocation);
        QCOMPARE(raw.Value(QStringLiteral("SELECT count(*) FROM tubes")).toInt(), 2);
    }

    // Several processes adding at once to a store none of them has made yet lose nothing.
    void parallelWriters_data() { Backends(); }
    void parallelWriters()
    {
        QFETCH(QString, backend);
        const QString strLocation = NewStore(backend);
        const int intWriters = 6;
        const QStringList files = WriteFiles(QStringLiteral("par-") + backend, 12);
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int w = 0; w < intWriters; ++w) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(QStringLiteral(ORVALO_LIBRARY_WRITER),
                                  QStringList{strLocation, QStringLiteral("each")} + files);
        }
        for (auto& p : writers) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptSummary> tubes;
        QVERIFY(library->List({}, tubes, strError));
        QCOMPARE(int(tubes.size()), intWriters * int(files.size()));
        QMap<QString, int> perFile;
        for (const KeptSummary& t : tubes) {
            KeptMeasurement back;
            QVERIFY(library->Fetch(t.intId, back, strError));
            QCOMPARE(back.bytes, ReadAll(back.strLabel));
            ++perFile[back.strLabel];
        }
        for (const QString& f : files)
            QCOMPARE(perFile.value(f), intWriters);
    }

    // A writer killed while it adds many files in one transaction leaves a sound store: whole
    // adds only, every tube's bytes those of a file that was added, and the store still
    // takes adds.
    void killedWriter_data() { Backends(); }
    void killedWriter()
    {
        QFETCH(QString, backend);
        const QString strLocation = NewStore(backend);
        const QStringList files = WriteFiles(QStringLiteral("kill-") + backend, 40);
        QSet<QByteArray> added;
        for (const QString& f : files)
            added.insert(ReadAll(f));
        QString strError;
        QVERIFY2(Library::Open(strLocation, strError), qPrintable(strError));
        for (int intKill = 0; intKill < 4; ++intKill) {
            QProcess p;
            p.start(QStringLiteral(ORVALO_LIBRARY_WRITER),
                    QStringList{strLocation, QStringLiteral("bulk")} + files);
            QVERIFY(p.waitForReadyRead(30000));
            QTest::qWait(3 + 7 * intKill);
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }

        if (backend == QLatin1String("sqlite")) {
            RawStore raw(strLocation);
            QCOMPARE(raw.Value(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QCOMPARE(raw.Value(QStringLiteral("PRAGMA foreign_key_check")), QVariant());
        }
        std::unique_ptr<Library> library = Library::Open(strLocation, strError);
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptSummary> tubes;
        QVERIFY(library->List({}, tubes, strError));
        QVERIFY(tubes.size() >= size_t(4 * files.size()));
        QCOMPARE(tubes.size() % size_t(files.size()), size_t(0));
        for (const KeptSummary& t : tubes) {
            KeptMeasurement back;
            QVERIFY(library->Fetch(t.intId, back, strError));
            QVERIFY2(added.contains(back.bytes), qPrintable(back.strLabel));
            QCOMPARE(back.bytes, ReadAll(back.strLabel));
        }
        std::vector<KeptMeasurement> items{Tube(TubeFile(77))};
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
    }
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
