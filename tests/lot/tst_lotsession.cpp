// The lot session without a window: the label sequence, the recipe book and the session file
// through a real folder and back, damaged files reported, undo against a real library, and
// bias tests kept as data files then read, judged and grouped as the session's table does.
#include "FileIo.h"
#include "Library.h"
#include "LotBiasFile.h"
#include "LotLabel.h"
#include "LotSession.h"
#include "LotTable.h"
#include "ModelBiasTest.h"
#include "TypeReference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <memory>
#include <random>

namespace
{

LotRecipe SomeRecipe()
{
    LotRecipe r;
    r.strName = QStringLiteral("EL34 at 250 V, 40 mA");
    r.strType = QStringLiteral("EL34");
    r.measure = LotMeasure::BiasTest;
    r.dblVa = 250;
    r.dblIa = 40;
    r.dblVs = 250;
    r.protection.dblPaMax = 25;
    r.protection.dblIaMax = 150;
    r.protection.dblWarmUp = 30;
    r.protection.blnSafeIdle = false;
    r.intReference = 7;
    r.group = GroupSize::Quads;
    r.dblGmTolerance = 3.5;
    r.dblVgTolerance = 0.25;
    return r;
}

} // namespace

class TstLotSession : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Library> library;

    // A kept tube of the bias test of this model triode, with its id. Two tubes of one model
    // give the same bytes: allowed here, as the grouping still tells them apart.
    qint64 KeepBiasTube(double dblK, double dblMu, const QString& strLabel)
    {
        KeptMeasurement m;
        QString strError;
        if (!BiasTestFile(BiasReadings(dblK, dblMu, 200, 10), m.bytes, m.flags, strError))
            return 0;
        m.strType = QStringLiteral("12AU7");
        m.strLabel = strLabel;
        m.measured = QDateTime::currentDateTimeUtc();
        std::vector<KeptMeasurement> items{m};
        AddChoice choice;
        choice.blnAllowDuplicate = true;
        if (!library->Add(items, strError, {}, choice))
            qWarning("%s", qPrintable(strError));
        return items.front().intId;
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        QString strError;
        QFile::remove(dir.filePath(QStringLiteral("library.sqlite")));
        library = Library::Open(dir.filePath(QStringLiteral("library.sqlite")), strError);
        QVERIFY2(library, qPrintable(strError));
    }
    void cleanup() { library.reset(); }

    void labelSequence_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("why"); // a part of the refusal; empty: taken
        QTest::newRow("zeros") << "A-001"
                               << "";
        QTest::newRow("a number alone") << "7"
                                        << "";
        QTest::newRow("empty") << ""
                               << "Give the first tube's label";
        QTest::newRow("blanks") << "   "
                                << "Give the first tube's label";
        QTest::newRow("no number at the end") << "EL34-A"
                                              << "does not end in a number";
        QTest::newRow("a blank after the number") << "A-001 "
                                                  << "blank";
        QTest::newRow("a blank before") << " A-001"
                                        << "blank";
        // An Arabic-Indic three is a digit, but not one the counting carries.
        QTest::newRow("a digit of another script")
            << QStringLiteral("A-\u0663") << "does not end in a number";
    }
    void labelSequence()
    {
        QFETCH(QString, first);
        QFETCH(QString, why);
        const QString strError = LabelSequenceError(first);
        if (why.isEmpty())
            QCOMPARE(strError, QString());
        else
            QVERIFY2(strError.contains(why), qPrintable(strError));
    }

    // Each tube takes the next label; undo gives the undone tube's label back, across a carry
    // too, so that the lot's labels stay without a gap or a repeat.
    void labelsCountAndUndo_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("labels"); // of three tubes
        QTest::newRow("counting") << "A-001" << QStringList{"A-001", "A-002", "A-003"};
        QTest::newRow("a carry into a new digit")
            << "A-998" << QStringList{"A-998", "A-999", "A-1000"};
        QTest::newRow("a number alone") << "9" << QStringList{"9", "10", "11"};
    }
    void labelsCountAndUndo()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, labels);
        LotSession s;
        s.strNextLabel = first;
        for (qint64 i = 1; i <= 3; ++i)
            s.AddTube({i, {}, {}, {}});
        QStringList got;
        for (const LotSessionTube& t : s.tubes)
            got << t.strLabel;
        QCOMPARE(got, labels);
        QCOMPARE(s.TakeLast()->strLabel, labels[2]);
        QCOMPARE(s.strNextLabel, labels[2]);
        s.AddTube({4, {}, {}, {}});
        QCOMPARE(s.tubes.back().strLabel, labels[2]);
        QVERIFY(s.TakeLast());
        QVERIFY(s.TakeLast());
        QVERIFY(s.TakeLast());
        QVERIFY(!s.TakeLast());
        QCOMPARE(s.strNextLabel, first);
    }

    // Everything of the session comes back from its file: the recipe's every field, the
    // tubes in order with their ids, labels, dates and bias figures (an unknown ra too).
    void sessionRoundTrip()
    {
        LotSession s;
        s.recipe = SomeRecipe();
        s.strNextLabel = QStringLiteral("B-041");
        s.started = QDateTime(QDate(2026, 12, 30), QTime(9, 15, 2), QTimeZone::utc());
        s.AddTube({12, {}, s.started.addSecs(40), LotBiasFigures{-19.71, 40.02, 11.3, 21.5, 12}});
        s.AddTube({15, {}, s.started.addSecs(90), LotBiasFigures{-20.4, 39.9, 10.8, NAN, 10}});
        s.AddTube({13, {}, s.started.addSecs(120), std::nullopt});
        const QString strPath = dir.filePath(QStringLiteral("data/Orvalo/lot-session.json"));
        QString strError;
        QVERIFY2(WriteSession(strPath, s, strError), qPrintable(strError));

        LotSession back;
        QCOMPARE(ReadSession(strPath, back, strError), SessionFile::Read);
        QCOMPARE(RecipeJson(back.recipe), RecipeJson(s.recipe));
        QCOMPARE(back.recipe.dblVgTolerance, 0.25);
        QCOMPARE(back.recipe.protection.blnSafeIdle, false);
        QCOMPARE(back.recipe.group, GroupSize::Quads);
        QCOMPARE(back.strNextLabel, QStringLiteral("B-044"));
        QCOMPARE(back.started, s.started);
        QCOMPARE(back.tubes.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(back.tubes[i].intId, s.tubes[i].intId);
            QCOMPARE(back.tubes[i].strLabel, s.tubes[i].strLabel);
            QCOMPARE(back.tubes[i].measured, s.tubes[i].measured);
            QCOMPARE(back.tubes[i].bias.has_value(), s.tubes[i].bias.has_value());
        }
        QCOMPARE(back.tubes[0].bias->dblVg, -19.71);
        QCOMPARE(back.tubes[0].bias->dblRa, 21.5);
        QVERIFY(std::isnan(back.tubes[1].bias->dblRa));
        QCOMPARE(back.tubes[2].strLabel, QStringLiteral("B-043"));
    }

    // A session file that cannot be read is said so, naming the file and what is wrong, and
    // the session passed in is left as it was.
    void damagedSessionReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        LotSession good;
        good.recipe = SomeRecipe();
        good.strNextLabel = QStringLiteral("A-003");
        good.tubes = {{4, "A-001", {}, {}}, {5, "A-002", {}, {}}};
        const QByteArray bytes = SessionJson(good);
        const auto edit = [&bytes](const char* strFrom, const char* strTo) {
            QByteArray b = bytes;
            Q_ASSERT(b.contains(strFrom));
            return b.replace(strFrom, strTo);
        };
        QTest::newRow("cut short") << bytes.left(bytes.size() / 2) << "at character";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("not ours") << QByteArray("{\"recipes\": []}") << "not a lot session";
        QTest::newRow("a recipe without type")
            << edit("\"type\": \"EL34\"", "\"type\": \"\"") << "recipe";
        QTest::newRow("Va beyond the instrument")
            << edit("\"Va_V\": 250", "\"Va_V\": 2500") << "Va";
        QTest::newRow("a next label without number")
            << edit("\"next_label\": \"A-003\"", "\"next_label\": \"A\"") << "next label";
        QTest::newRow("one id twice") << edit("\"id\": 5", "\"id\": 4") << "tube 2";
        QTest::newRow("an id that is no id") << edit("\"id\": 5", "\"id\": 5.5") << "tube 2";
        QTest::newRow("a tube without label")
            << edit("\"label\": \"A-002\"", "\"label\": \"\"") << "tube 2";
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4) << "";
    }
    void damagedSessionReported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString strPath = dir.filePath(QStringLiteral("damaged.json"));
        QString strError;
        QVERIFY(WriteFileAtomically(strPath, bytes, strError));
        LotSession s;
        s.strNextLabel = QStringLiteral("untouched-1");
        QCOMPARE(ReadSession(strPath, s, strError), SessionFile::Damaged);
        QVERIFY2(strError.contains(strPath) && strError.contains(why), qPrintable(strError));
        QCOMPARE(s.strNextLabel, QStringLiteral("untouched-1"));
        QVERIFY(s.tubes.empty());
    }

    // No file is no session; a folder where the file belongs is a damaged one, not a crash.
    void absentAndFolder()
    {
        LotSession s;
        QString strError;
        QCOMPARE(ReadSession(dir.filePath(QStringLiteral("none.json")), s, strError),
                 SessionFile::Absent);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.json")));
        QCOMPARE(ReadSession(dir.filePath(QStringLiteral("folder.json")), s, strError),
                 SessionFile::Damaged);
    }

    // Recipes by name: saved, replaced under the same name, removed, and read back; a book
    // with a broken recipe is refused whole, naming it.
    void recipeBook()
    {
        const QString strPath = dir.filePath(QStringLiteral("data/Orvalo/lot-recipes.json"));
        RecipeBook book;
        QString strError;
        QVERIFY(book.Read(strPath, strError)); // none yet
        LotRecipe a = SomeRecipe(), b = SomeRecipe();
        b.strName = QStringLiteral("12AU7 pairs");
        b.strType = QStringLiteral("12AU7");
        b.measure = LotMeasure::Family;
        b.group = GroupSize::Pairs;
        b.intReference = 0;
        book.Put(a);
        book.Put(b);
        a.dblIa = 35;
        book.Put(a); // replaces the first
        QVERIFY2(book.Write(strPath, strError), qPrintable(strError));

        RecipeBook back;
        QVERIFY2(back.Read(strPath, strError), qPrintable(strError));
        QCOMPARE(back.Recipes().size(), size_t(2));
        QCOMPARE(back.Recipes().front().strName, b.strName); // in order of names
        QCOMPARE(back.Find(a.strName)->dblIa, 35.0);
        QCOMPARE(back.Find(b.strName)->measure, LotMeasure::Family);
        QVERIFY(back.Remove(a.strName));
        QVERIFY(!back.Remove(a.strName));
        QVERIFY(!back.Find(a.strName));

        QByteArray bytes;
        QVERIFY(ReadWholeFile(strPath, bytes, strError));
        QVERIFY(WriteFileAtomically(strPath, bytes.replace("\"pairs\"", "\"trios\""), strError));
        QVERIFY(!back.Read(strPath, strError));
        QVERIFY2(strError.contains(b.strName) && strError.contains("group"), qPrintable(strError));
        QVERIFY(back.Recipes().empty());
    }

    // Undo takes the last tube out of the library and the session; a tube removed from the
    // library meanwhile leaves the session all the same; an empty session has nothing to undo.
    void undo()
    {
        LotSession s;
        s.recipe = SomeRecipe();
        s.strNextLabel = QStringLiteral("A-001");
        for (double dblK : {1.0, 1.1, 1.2}) {
            const qint64 intId = KeepBiasTube(dblK, 17, s.strNextLabel);
            QVERIFY(intId > 0);
            s.AddTube({intId, {}, {}, {}});
        }
        const qint64 intLast = s.tubes.back().intId, intMiddle = s.tubes[1].intId;
        LotSessionTube taken;
        QString strError;
        QVERIFY2(UndoLastTube(*library, s, taken, strError), qPrintable(strError));
        QCOMPARE(taken.intId, intLast);
        KeptMeasurement m;
        QVERIFY(!library->Fetch(intLast, m, strError));
        QVERIFY(library->Fetch(intMiddle, m, strError));
        QCOMPARE(s.strNextLabel, QStringLiteral("A-003"));

        QVERIFY(library->Remove(intMiddle, strError)); // in the Tube Library window, say
        QVERIFY2(UndoLastTube(*library, s, taken, strError), qPrintable(strError));
        QCOMPARE(taken.intId, intMiddle);
        QCOMPARE(s.tubes.size(), size_t(1));
        QVERIFY(UndoLastTube(*library, s, taken, strError));
        QVERIFY(!UndoLastTube(*library, s, taken, strError));
        QVERIFY(strError.contains("No tube"));
        std::vector<KeptSummary> left;
        QVERIFY(library->List({}, left, strError));
        QVERIFY(left.empty());
    }

    // The kept file of a bias test: one curve of Ia against Vg at the test's Va, of the
    // settled point (the mean of its last 10 s) and the steps of Vg either side; a clipped
    // reading flagged; readings that never settled refused.
    void biasTestFile()
    {
        std::vector<LotBiasReading> readings = BiasReadings(1.0, 17, 200, 10);
        readings[readings.size() - 4].blnIaClipped = true; // the step of Vg up
        QByteArray bytes;
        std::vector<PointFlag> flags;
        QString strError;
        QVERIFY2(BiasTestFile(readings, bytes, flags, strError), qPrintable(strError));
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 5); // the header, three points, the end
        const double dblVg = std::round(ModelVg(1.0, 17, 200, 10) * 100) / 100;
        const double dblVgs[] = {dblVg - 0.5, dblVg, dblVg + 0.5};
        for (int i = 0; i < 3; ++i) {
            const QList<QByteArray> f = lines[i + 1].simplified().split(' ');
            QCOMPARE(f[1], QByteArray("1")); // one curve
            QVERIFY2(std::abs(f[4].toDouble() - dblVgs[i]) <= 0.011, lines[i + 1].constData());
            QCOMPARE(f[5].toDouble(), 200.0);
            // The settled point holds the still current, not the drift before.
            QVERIFY2(std::abs(f[2].toDouble() - ModelIa(1.0, 17, 200, dblVgs[i])) <= 0.011,
                     lines[i + 1].constData());
        }
        QCOMPARE(flags.size(), size_t(1));
        QCOMPARE(flags[0].intPoint, 3);
        QVERIFY(flags[0].blnIaAtLimit);

        std::vector<LotBiasReading> unsettled;
        for (size_t i = 0; i < 7; ++i)
            unsettled.push_back(readings[i]);
        QVERIFY(!BiasTestFile(unsettled, bytes, flags, strError));
        QVERIFY(!BiasTestFile({}, bytes, flags, strError));
    }

    // Twenty tubes of random perveance kept as bias tests and read back at the point by the
    // lot's table: each tube's Vg and gm as its model gives them, judged against the
    // reference, and every group the table forms within the recipe's tolerances.
    void tableAgainstModel()
    {
        std::mt19937 rng(34);
        std::uniform_real_distribution<double> spread(0.9, 1.1);
        LotRecipe recipe;
        recipe.strType = QStringLiteral("12AU7");
        recipe.dblVa = 200;
        recipe.dblIa = 10;
        recipe.dblGmTolerance = 3;
        recipe.dblVgTolerance = 0.2;
        const double dblRefK = 1.0;
        recipe.intReference = KeepBiasTube(dblRefK, 17, QStringLiteral("ref"));
        QVERIFY(recipe.intReference > 0);
        LotTable table;
        QString strError;
        QVERIFY2(table.ReadReference(*library, recipe, strError), qPrintable(strError));
        QVERIFY(table.Reference());
        std::vector<double> dblKs;
        for (int i = 0; i < 20; ++i) {
            const double dblK = spread(rng);
            const QString strLabel = QStringLiteral("A-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            const qint64 intId = KeepBiasTube(dblK, 17, strLabel);
            QVERIFY(intId > 0);
            dblKs.push_back(dblK);
            table.AddTube(*library, recipe, {intId, strLabel, {}, {}});
        }
        QCOMPARE(table.Rows().size(), size_t(20));
        const double dblRefGm = ModelGm(dblRefK, 17, 200, 10);
        for (size_t i = 0; i < 20; ++i) {
            const LotRow& row = table.Rows()[i];
            QVERIFY2(row.blnRead, qPrintable(row.strWhy));
            const double dblVg = ModelVg(dblKs[i], 17, 200, 10);
            const double dblGm = ModelGm(dblKs[i], 17, 200, 10);
            QVERIFY2(std::abs(row.parameters.dblVg - dblVg) < 0.03,
                     qPrintable(QStringLiteral("%1: Vg %2 against %3")
                                    .arg(row.strLabel)
                                    .arg(row.parameters.dblVg)
                                    .arg(dblVg)));
            QVERIFY2(std::abs(row.parameters.anode.dblGm - dblGm) < 0.02 * dblGm,
                     qPrintable(QStringLiteral("%1: gm %2 against %3")
                                    .arg(row.strLabel)
                                    .arg(row.parameters.anode.dblGm)
                                    .arg(dblGm)));
            QVERIFY(row.against.dblGmPercent);
            QVERIFY(std::abs(*row.against.dblGmPercent - 100 * dblGm / dblRefGm) < 2.5);
            const double dblDeltaMv = (dblVg - ModelVg(dblRefK, 17, 200, 10)) * 1000;
            QVERIFY(std::abs(*row.dblDeltaVgMv - dblDeltaMv) < 40);
        }
        const LotGrouping& g = table.Grouping();
        QVERIFY(!g.groups.empty());
        size_t intGrouped = 0;
        for (size_t n = 0; n < g.groups.size(); ++n) {
            const TubeGroup& group = g.groups[n];
            QCOMPARE(group.intMembers.size(), size_t(2));
            std::vector<double> dblGms, dblVgs;
            for (int m : group.intMembers) {
                QCOMPARE(table.Rows()[size_t(m)].intGroup, int(n));
                dblGms.push_back(ModelGm(dblKs[size_t(m)], 17, 200, 10));
                dblVgs.push_back(ModelVg(dblKs[size_t(m)], 17, 200, 10));
            }
            QVERIFY(SpreadPercent(dblGms) <= recipe.dblGmTolerance + 2);
            QVERIFY(std::abs(dblVgs[0] - dblVgs[1]) <= recipe.dblVgTolerance + 0.05);
            intGrouped += 2;
        }
        QCOMPARE(intGrouped + g.intUnmatched.size(), size_t(20));

        // Undone, the last tube leaves the table and the grouping.
        table.RemoveLast(recipe);
        QCOMPARE(table.Rows().size(), size_t(19));
        for (const TubeGroup& group : table.Grouping().groups)
            for (int m : group.intMembers)
                QVERIFY(m < 19);
    }

    // A tube no longer kept is shown as such and left out of the grouping, not a failure of
    // the lot.
    void tubeGoneFromLibrary()
    {
        LotRecipe recipe;
        recipe.strType = QStringLiteral("12AU7");
        recipe.dblVa = 200;
        recipe.dblIa = 10;
        LotSession s;
        s.recipe = recipe;
        s.strNextLabel = QStringLiteral("A-1");
        for (double dblK : {1.0, 1.0, 1.3})
            s.AddTube({KeepBiasTube(dblK, 17, s.strNextLabel), {}, {}, {}});
        QString strError;
        QVERIFY(library->Remove(s.tubes[1].intId, strError));
        LotTable table;
        table.Fill(*library, s);
        QCOMPARE(table.Rows().size(), size_t(3));
        QVERIFY(table.Rows()[0].blnRead);
        QVERIFY(!table.Rows()[1].blnRead);
        QVERIFY(!table.Rows()[1].strWhy.isEmpty());
        QVERIFY(table.Grouping().groups.empty()); // 1.0 and 1.3 do not match
        QCOMPARE(table.Grouping().intUnmatched, (std::vector<int>{0, 2}));
    }
};

QTEST_GUILESS_MAIN(TstLotSession)
#include "tst_lotsession.moc"
