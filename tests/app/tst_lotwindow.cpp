// The Lot Session window on a real library, its measurement stood in for by bias tests of
// model triodes: a tube kept twice is refused and its label kept for the next, a damaged saved
// session is said so and kept aside, a saved one is offered, recipes saved, chosen and
// deleted, the refusals before a session starts, and a close while a tube is measured.
#include "Library.h"
#include "LotSessionWindow.h"
#include "ModalAnswer.h"
#include "ModelBiasTest.h"
#include "WindowActive.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>

class TstLotWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Library> library;
    std::deque<double> dblPerveances; // of the tubes measured next
    int intMeasured = 0;
    std::function<void(const LotMeasureHooks&)> during; // while a tube is measured

    LotSessionWindow::Seams Seams()
    {
        LotSessionWindow::Seams s;
        s.library = [this](QString&) { return library.get(); };
        s.measure = [this](const LotRecipe& recipe, const LotMeasureHooks& hooks,
                           const LotMeasureDone& done) {
            ++intMeasured;
            LotMeasured m;
            if (during)
                during(hooks);
            if (hooks.blnStop && hooks.blnStop()) {
                m.strWhy = QStringLiteral("The bias test was stopped");
                done(m);
                return;
            }
            const double dblK = dblPerveances.front();
            dblPerveances.pop_front();
            QString strError;
            m.blnDone = BiasTestFile(BiasReadings(dblK, 17, recipe.dblVa, recipe.dblIa),
                                     m.kept.bytes, m.kept.flags, strError);
            m.kept.measured = QDateTime::currentDateTimeUtc();
            done(m);
        };
        s.strRecipePath = dir->filePath(QStringLiteral("lot-recipes.json"));
        s.strSessionPath = dir->filePath(QStringLiteral("lot-session.json"));
        return s;
    }
    static void Fill(LotSessionWindow& w, const char* strName, const QString& strText)
    {
        w.findChild<QLineEdit*>(QLatin1String(strName))->setText(strText);
    }
    static QString Text(LotSessionWindow& w, const char* strName)
    {
        return w.findChild<QLabel*>(QLatin1String(strName))->text();
    }
    static void Recipe(LotSessionWindow& w)
    {
        Fill(w, "txtLotType", QStringLiteral("12AU7"));
        Fill(w, "txtLotVa", QStringLiteral("200"));
        Fill(w, "txtLotIa", QStringLiteral("10"));
        Fill(w, "txtLotFirstLabel", QStringLiteral("A-001"));
    }
    // A warning box is expected: its text, once answered.
    QString Warned(const std::function<void()>& act)
    {
        QString strText;
        QPointer<QTimer> timer = WhenModal(this, [&strText](QDialog* box) {
            strText = qobject_cast<QMessageBox*>(box)->text();
            box->accept();
        });
        act();
        delete timer.data(); // still there when no box came
        return strText;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QString strError;
        library = Library::Open(dir->filePath(QStringLiteral("library.sqlite")), strError);
        QVERIFY2(library, qPrintable(strError));
        dblPerveances.clear();
        intMeasured = 0;
        during = nullptr;
    }
    void cleanup()
    {
        library.reset();
        dir.reset();
    }

    // The same bytes a second time are not kept: said in the window, nothing added to the
    // session or the table, and the label waits for the next tube.
    void duplicateNotKept()
    {
        LotSessionWindow w(Seams());
        Recipe(w);
        w.StartSession();
        QVERIFY(w.Session());
        dblPerveances = {1.0, 1.0, 1.05};
        w.MeasureNext();
        w.MeasureNext();
        QCOMPARE(w.Session()->tubes.size(), size_t(1));
        QCOMPARE(w.Table().Rows().size(), size_t(1));
        QCOMPARE(Text(w, "lblLotResult"), QStringLiteral("Not kept"));
        QVERIFY2(Text(w, "lblLotProgress").contains("A-002 was not kept") &&
                     Text(w, "lblLotProgress").contains("kept already as tube"),
                 qPrintable(Text(w, "lblLotProgress")));
        QCOMPARE(w.Session()->strNextLabel, QStringLiteral("A-002"));
        w.MeasureNext();
        QCOMPARE(w.Session()->tubes.back().strLabel, QStringLiteral("A-002"));
        QCOMPARE(w.findChild<QTableWidget*>("tblLot")->rowCount(), 2);
        std::vector<KeptSummary> kept;
        QString strError;
        QVERIFY(library->List({}, kept, strError));
        QCOMPARE(kept.size(), size_t(2));
    }

    // Space measures the next tube, Ctrl+Z undoes it; neither does anything before a session
    // starts, when Space goes to the field being typed in.
    void keys()
    {
        LotSessionWindow w(Seams());
        w.show();
        QVERIFY(WaitWindowActive(&w));
        Recipe(w);
        auto* txtFirst = w.findChild<QLineEdit*>("txtLotFirstLabel");
        txtFirst->setFocus();
        QTest::keyClick(txtFirst, Qt::Key_Space);
        QCOMPARE(intMeasured, 0);
        Fill(w, "txtLotFirstLabel", QStringLiteral("A-001"));
        w.StartSession();
        dblPerveances = {1.0, 1.1};
        QTest::keyClick(&w, Qt::Key_Space);
        QTest::keyClick(&w, Qt::Key_Return);
        QCOMPARE(w.Session()->tubes.size(), size_t(2));
        QVERIFY(Text(w, "lblLotGrouping").startsWith("Pairs: none within"));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.Session()->tubes.size(), size_t(1));
        QCOMPARE(w.Session()->strNextLabel, QStringLiteral("A-002"));
        QVERIFY(Text(w, "lblLotResult").startsWith("Undone: A-002"));
    }

    // A saved session that cannot be read is said so once and kept aside; a readable one is
    // offered, and New Session leaves it for a new lot that replaces it.
    void savedSessions()
    {
        const QString strPath = dir->filePath(QStringLiteral("lot-session.json"));
        {
            QFile f(strPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"lot_session\": 1, \"recipe\": {");
        }
        {
            LotSessionWindow w(Seams());
            const QString strWarned = Warned([&w] { w.OfferSavedSession(); });
            QVERIFY2(strWarned.contains("cannot be read") && strWarned.contains(".damaged"),
                     qPrintable(strWarned));
            QVERIFY(!w.Session());
            QVERIFY(QFile::exists(strPath + ".damaged"));
            QVERIFY(!QFile::exists(strPath));
            Recipe(w);
            w.StartSession();
            dblPerveances = {1.0};
            w.MeasureNext();
        }
        LotSessionWindow w(Seams());
        QString strAsked;
        WhenModal(this, [&strAsked](QDialog* box) {
            strAsked = qobject_cast<QMessageBox*>(box)->text();
            ClickButton(box, QStringLiteral("New Session"));
        });
        w.OfferSavedSession();
        QVERIFY2(strAsked.contains("1 tubes measured, the next label A-002"), qPrintable(strAsked));
        QVERIFY(!w.Session());
        w.OfferSavedSession(); // offered once
        Recipe(w);
        Fill(w, "txtLotFirstLabel", QStringLiteral("B-1"));
        w.StartSession();
        LotSession saved;
        QString strError;
        QCOMPARE(ReadSession(strPath, saved, strError), SessionFile::Read);
        QCOMPARE(saved.strNextLabel, QStringLiteral("B-1"));
        QVERIFY(saved.tubes.empty());
    }

    // A recipe saved under its name comes back in a new window's list, fills the fields when
    // chosen, and is gone once deleted.
    void recipes()
    {
        {
            LotSessionWindow w(Seams());
            Recipe(w);
            Fill(w, "txtLotRecipeName", QStringLiteral("12AU7 at 10 mA"));
            Fill(w, "txtLotGmTolerance", QStringLiteral("3"));
            w.findChild<QComboBox*>("cboLotGroup")->setCurrentIndex(1);
            w.SaveRecipe();
        }
        LotSessionWindow w(Seams());
        auto* cbo = w.findChild<QComboBox*>("cboLotRecipe");
        QCOMPARE(cbo->count(), 2);
        QCOMPARE(cbo->itemText(1), QStringLiteral("12AU7 at 10 mA"));
        cbo->setCurrentIndex(1);
        emit cbo->activated(1);
        QCOMPARE(w.findChild<QLineEdit*>("txtLotType")->text(), QStringLiteral("12AU7"));
        QCOMPARE(w.findChild<QLineEdit*>("txtLotGmTolerance")->text(), QStringLiteral("3"));
        QCOMPARE(w.findChild<QComboBox*>("cboLotGroup")->currentIndex(), 1);
        w.DeleteRecipe();
        QCOMPARE(cbo->count(), 1);
        LotSessionWindow after(Seams());
        QCOMPARE(after.findChild<QComboBox*>("cboLotRecipe")->count(), 1);
    }

    // What keeps a session from starting is said, and no session starts.
    void refusedStart_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("why");
        QTest::newRow("no type") << "txtLotType"
                                 << ""
                                 << "tube type";
        QTest::newRow("Va not a number") << "txtLotVa"
                                         << "2x0"
                                         << "\"2x0\" is not a number";
        QTest::newRow("Ia beyond the instrument") << "txtLotIa"
                                                  << "5000"
                                                  << "Ia lies beyond";
        QTest::newRow("a label without number") << "txtLotFirstLabel"
                                                << "A"
                                                << "does not end";
        QTest::newRow("a reference not kept") << "txtLotReference"
                                              << "99"
                                              << "reference";
        QTest::newRow("a reference that is no id") << "txtLotReference"
                                                   << "A-001"
                                                   << "kept tube's id";
    }
    void refusedStart()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, why);
        LotSessionWindow w(Seams());
        Recipe(w);
        Fill(w, qPrintable(field), value);
        const QString strWarned = Warned([&w] { w.StartSession(); });
        QVERIFY2(strWarned.contains(why), qPrintable(strWarned));
        QVERIFY(!w.Session());
    }

    // A reference of another type, and a first label a kept tube of the type has already: the
    // first refused, the second asked about.
    void referenceAndLabelKept()
    {
        LotSessionWindow w(Seams());
        Recipe(w);
        w.StartSession();
        dblPerveances = {1.0};
        w.MeasureNext(); // a 12AU7 labelled A-001
        const qint64 intId = w.Session()->tubes.front().intId;
        w.EndSession();
        Recipe(w);
        Fill(w, "txtLotType", QStringLiteral("ECC82"));
        Fill(w, "txtLotReference", QString::number(intId));
        QVERIFY(Warned([&w] { w.StartSession(); }).contains("is a 12AU7, not a ECC82"));
        Recipe(w);
        Fill(w, "txtLotReference", QString::number(intId));
        QString strAsked;
        WhenModal(this, [&strAsked](QDialog* box) {
            strAsked = qobject_cast<QMessageBox*>(box)->text();
            ClickButton(box, QStringLiteral("Cancel"));
        });
        w.StartSession();
        QVERIFY2(strAsked.contains("labelled A-001 is kept already"), qPrintable(strAsked));
        QVERIFY(!w.Session());
        WhenModal(this, [](QDialog* box) { ClickButton(box, QStringLiteral("Start Anyway")); });
        w.StartSession();
        QVERIFY(w.Session());
        QVERIFY(w.Table().Reference());
    }

    // Closed while a tube is measured: the measurement is told to stop and the window stays
    // until it has returned, then closes; nothing is kept.
    void closedWhileMeasuring()
    {
        auto* w = new LotSessionWindow(Seams());
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<LotSessionWindow> alive = w;
        w->show();
        Recipe(*w);
        w->StartSession();
        dblPerveances = {1.0};
        bool blnStopSeen = false;
        during = [&](const LotMeasureHooks& hooks) {
            QVERIFY(!w->close()); // refused for now
            QVERIFY(alive);
            blnStopSeen = hooks.blnStop();
        };
        w->MeasureNext();
        QVERIFY(blnStopSeen);
        QTRY_VERIFY(!alive);
        std::vector<KeptSummary> kept;
        QString strError;
        QVERIFY(library->List({}, kept, strError));
        QVERIFY(kept.empty());
    }
};

QTEST_MAIN(TstLotWindow)
#include "tst_lotwindow.moc"
