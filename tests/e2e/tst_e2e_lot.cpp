// The Lot Session window against the simulated instrument's lot of 12AU7s (5 % tolerance):
// four tubes measured by Space through bias tests, each kept in the library with the next
// label, the table and the grouping after each; Ctrl+Z undoes the last; the window closed and
// the program started again offers the session, which goes on where it was.
#include "Library.h"
#include "LibraryKeep.h"
#include "LotBiasFile.h"
#include "LotSessionWindow.h"
#include "ModalAnswer.h"
#include "SimWindow.h"
#include "TubeDraw.h"
#include "TubeModel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace
{

constexpr uint32_t FirstSeed = 11;
constexpr double Va = 250, Ia = 10, Vf = 6.3;

// The grid voltage at which the simulator's tube n of the lot draws Ia at Va, by bisection on
// its model, and its gm there.
struct Truth {
    double dblVg = 0, dblGm = 0;
};
Truth TruthOf(const TubeParams& tube)
{
    const auto ia = [&tube](double vg) { return TubeModelCurrents(tube, Va, 0, vg, Vf).dblIa; };
    double lo = -60, hi = 0;
    for (int i = 0; i < 60; ++i)
        (ia(0.5 * (lo + hi)) < Ia ? lo : hi) = 0.5 * (lo + hi);
    const double vg = 0.5 * (lo + hi);
    return {vg, (ia(vg + 0.05) - ia(vg - 0.05)) / 0.1};
}
Truth TubeTruth(int n)
{
    return TruthOf(IndividualTube(*FindTube("12AU7"), DrawSpread(5, FirstSeed + n)));
}

} // namespace

class TstE2eLot : public QObject, private SimWindow
{
    Q_OBJECT

    SimOptions options;

    LotSessionWindow* OpenLot()
    {
        QAction* act = form->findChild<QAction*>(QStringLiteral("actLotSession"));
        if (!act)
            return nullptr;
        act->trigger();
        auto* lot = form->findChild<LotSessionWindow*>();
        if (lot) {
            lot->setProperty(DrivenProperty, true);
            if (!QTest::qWaitForWindowExposed(lot))
                return nullptr;
        }
        return lot;
    }
    static void Fill(LotSessionWindow* lot, const char* strName, const QString& strText)
    {
        auto* txt = lot->findChild<QLineEdit*>(QLatin1String(strName));
        QVERIFY2(txt, strName);
        txt->setText(strText);
    }
    static QString Cell(LotSessionWindow* lot, int r, int c)
    {
        const QTableWidgetItem* item = lot->findChild<QTableWidget*>("tblLot")->item(r, c);
        return item ? item->text() : QString();
    }
    // Space in the window: the next tube measured, kept and shown.
    void MeasureByKey(LotSessionWindow* lot)
    {
        lot->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lot));
        const size_t intBefore = lot->Session()->tubes.size();
        QTest::keyClick(lot, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!lot->Measuring(), 120000);
        QVERIFY2(lot->Session()->tubes.size() == intBefore + 1,
                 qPrintable(lot->findChild<QLabel*>("lblLotProgress")->text() + " | " +
                            form->warnings.join(" | ")));
        QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join(" | ")));
    }
    // The grouping is the best one: as many pairs within the recipe's tolerances as the rows'
    // own figures allow, found here by trying every way of pairing them.
    static int MostPairs(const std::vector<LotRow>& rows, const std::vector<int>& intLeft)
    {
        if (intLeft.size() < 2)
            return 0;
        const std::vector<int> rest(intLeft.begin() + 1, intLeft.end());
        int intBest = MostPairs(rows, rest); // the first in no pair
        for (size_t j = 0; j < rest.size(); ++j) {
            const LotRow& a = rows[size_t(intLeft[0])];
            const LotRow& b = rows[size_t(rest[j])];
            const double dblGmSpread =
                std::abs(a.parameters.anode.dblGm - b.parameters.anode.dblGm) /
                (0.5 * (a.parameters.anode.dblGm + b.parameters.anode.dblGm)) * 100;
            if (dblGmSpread > 5 || std::abs(a.parameters.dblVg - b.parameters.dblVg) > 0.1)
                continue;
            std::vector<int> others = rest;
            others.erase(others.begin() + long(j));
            intBest = std::max(intBest, 1 + MostPairs(rows, others));
        }
        return intBest;
    }
    // The table of intTubes tubes, the simulator's tubes intSim of the lot.
    void CheckTable(LotSessionWindow* lot, const std::vector<int>& intSim, int intTubes)
    {
        const std::vector<LotRow>& rows = lot->Table().Rows();
        QCOMPARE(int(rows.size()), intTubes);
        QCOMPARE(lot->findChild<QTableWidget*>("tblLot")->rowCount(), intTubes);
        for (int n = 0; n < intTubes; ++n) {
            const LotRow& row = rows[size_t(n)];
            const QString strLabel = QStringLiteral("A-%1").arg(n + 1, 3, 10, QLatin1Char('0'));
            QCOMPARE(row.strLabel, strLabel);
            QCOMPARE(Cell(lot, n, 0), strLabel);
            QVERIFY2(row.blnRead, qPrintable(row.strWhy));
            const Truth truth = TubeTruth(intSim[size_t(n)]);
            QVERIFY2(std::abs(row.parameters.dblVg - truth.dblVg) < 0.15,
                     qPrintable(QStringLiteral("%1: Vg %2, the model's %3")
                                    .arg(strLabel)
                                    .arg(row.parameters.dblVg)
                                    .arg(truth.dblVg)));
            QVERIFY2(std::abs(row.parameters.anode.dblGm - truth.dblGm) < 0.1 * truth.dblGm,
                     qPrintable(QStringLiteral("%1: gm %2, the model's %3")
                                    .arg(strLabel)
                                    .arg(row.parameters.anode.dblGm)
                                    .arg(truth.dblGm)));
            QVERIFY(row.against.dblGmPercent);
        }
        std::vector<int> all(static_cast<size_t>(intTubes));
        for (int i = 0; i < intTubes; ++i)
            all[size_t(i)] = i;
        QCOMPARE(int(lot->Table().Grouping().groups.size()), MostPairs(rows, all));
        for (const TubeGroup& g : lot->Table().Grouping().groups)
            for (int m : g.intMembers)
                QVERIFY(Cell(lot, m, 7).startsWith("pair "));
    }

private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
        options.strTube = "12AU7";
        options.dblTolerancePct = 5;
        options.intSeed = FirstSeed;
        options.blnLot = true;
        Start(options);
        QFile::remove(DefaultSessionPath()); // each test its own lot
    }
    void cleanup() { Stop(); }

    void sortsALot()
    {
        // A reference of the type's own values, kept before the lot as a bias test of it.
        QString strError;
        Library* library = form->LibraryUse().Get(strError);
        QVERIFY2(library, qPrintable(strError));
        const TubeParams* type = FindTube("12AU7");
        std::vector<LotBiasReading> readings;
        double dblTime = 0;
        const Truth nominal = TruthOf(*type);
        for (double dblStep : {0.0, 0.0, 0.0, 0.2, -0.2}) {
            const double dblVg = std::round(nominal.dblVg * 100) / 100 + dblStep;
            readings.push_back({Va, 0, dblVg, Vf, TubeModelCurrents(*type, Va, 0, dblVg, Vf).dblIa,
                                0, false, false, dblTime += 1});
        }
        KeptMeasurement reference;
        QVERIFY(BiasTestFile(readings, reference.bytes, reference.flags, strError));
        reference.strType = QStringLiteral("12AU7");
        reference.strLabel = QStringLiteral("REF");
        reference.measured = QDateTime::currentDateTimeUtc();
        std::vector<KeptMeasurement> items{reference};
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
        const double dblRefGm = nominal.dblGm;

        Type(Ctl::txtConst2, "6.3"); // the Vf field of the first type
        LotSessionWindow* lot = OpenLot();
        QVERIFY(lot);
        QVERIFY(!lot->Session()); // nothing saved yet: nothing offered
        Fill(lot, "txtLotType", "12AU7");
        Fill(lot, "txtLotVa", "250");
        Fill(lot, "txtLotIa", "10");
        Fill(lot, "txtLotReference", QString::number(items.front().intId));
        Fill(lot, "txtLotFirstLabel", "A-001");
        QTest::mouseClick(lot->findChild<QPushButton*>("cmdLotStart"), Qt::LeftButton);
        QVERIFY(lot->Session());
        QVERIFY(lot->Table().Reference());

        for (int n = 1; n <= 4; ++n) {
            MeasureByKey(lot);
            CheckTable(lot, {0, 1, 2, 3}, n);
        }
        const QString strResult = lot->findChild<QLabel*>("lblLotResult")->text();
        QVERIFY2(strResult.startsWith("A-004\nVg -") && strResult.contains("of the reference"),
                 qPrintable(strResult));
        // Judged against the reference as the models say: the reference read within 3 % of
        // its model, each tube's share of it within 8 points (each tube warms up from cold for
        // its test, and its gm is read within 10 % of its model).
        const double dblRefRead = lot->Table().Reference()->parameters.anode.dblGm;
        QVERIFY2(std::abs(dblRefRead - dblRefGm) < 0.03 * dblRefGm,
                 qPrintable(QStringLiteral("%1 against %2").arg(dblRefRead).arg(dblRefGm)));
        for (int n = 0; n < 4; ++n) {
            const LotRow& row = lot->Table().Rows()[size_t(n)];
            const double dblShare = 100 * TubeTruth(n).dblGm / dblRefGm;
            QVERIFY2(std::abs(*row.against.dblGmPercent - dblShare) < 8,
                     qPrintable(QStringLiteral("%1: %2 % against %3 %")
                                    .arg(row.strLabel)
                                    .arg(*row.against.dblGmPercent)
                                    .arg(dblShare)));
        }
        const qint64 intLast = lot->Session()->tubes.back().intId;
        KeptMeasurement kept;
        QVERIFY(library->Fetch(intLast, kept, strError));
        QCOMPARE(kept.strLabel, QStringLiteral("A-004"));
        QCOMPARE(kept.strType, QStringLiteral("12AU7"));
        QVERIFY2(kept.strNote.startsWith("Bias test at Va 250 V, Ia 10 mA: Vg -"),
                 qPrintable(kept.strNote));

        // Ctrl+Z: the last tube out of the library, the session and the table.
        QTest::keyClick(lot, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!library->Fetch(intLast, kept, strError));
        QCOMPARE(lot->Session()->strNextLabel, QStringLiteral("A-004"));
        CheckTable(lot, {0, 1, 2}, 3);

        // The program ends and starts again, the simulator too (with the lot's next tube in
        // its socket): the session is offered, and goes on.
        QVERIFY(form->close()); // the filament is off: nothing asked
        Stop();
        options.intSeed = FirstSeed + 4;
        Start(options);
        Type(Ctl::txtConst2, "6.3");
        QString strAsked;
        WhenModal(this, [&strAsked](QDialog* box) {
            strAsked = qobject_cast<QMessageBox*>(box)->text();
            ClickButton(box, QStringLiteral("Resume"));
        });
        lot = OpenLot();
        QVERIFY(lot);
        QVERIFY2(strAsked.contains("3 tubes measured, the next label A-004"), qPrintable(strAsked));
        QVERIFY(lot->Session());
        QVERIFY(lot->Table().Reference());
        CheckTable(lot, {0, 1, 2}, 3);
        MeasureByKey(lot); // the lot's fifth tube: the fourth was undone
        CheckTable(lot, {0, 1, 2, 4}, 4);
        QCOMPARE(lot->Session()->tubes.back().strLabel, QStringLiteral("A-004"));
    }

    // A recipe of runs: each tube a family of the window's set-up after the recipe's warm-up,
    // kept with its set-up, and read at the point from its curves.
    void sortsByRuns()
    {
        // The first type: Ia against Vg, a curve per Va.
        Type(Ctl::txtMeasStart, "-12");
        Type(Ctl::txtMeasStop, "-4");
        Type(Ctl::txtMeasNintv, "8");
        Type(Ctl::txtVar2, "200 250 300");
        Type(Ctl::txtConst2, "6.3");
        Type(Ctl::txtDelay, "0");
        Click(Ctl::chkIa20mA); // up to 30 mA at Va 300 V, Vg -4 V
        QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join(" | ")));
        LotSessionWindow* lot = OpenLot();
        QVERIFY(lot);
        Fill(lot, "txtLotType", "12AU7");
        Fill(lot, "txtLotVa", "250");
        Fill(lot, "txtLotIa", "10");
        Fill(lot, "txtLotWarmUp", "15");
        Fill(lot, "txtLotFirstLabel", "R-1");
        lot->findChild<QComboBox*>("cboLotMeasure")->setCurrentIndex(1);
        QTest::mouseClick(lot->findChild<QPushButton*>("cmdLotStart"), Qt::LeftButton);
        QVERIFY(lot->Session());
        QCOMPARE(form->State().protection.dblWarmUp, 15.0);
        for (int n = 0; n < 2; ++n) {
            MeasureByKey(lot);
            const LotRow& row = lot->Table().Rows()[size_t(n)];
            QVERIFY2(row.blnRead, qPrintable(row.strWhy));
            const Truth truth = TubeTruth(n);
            QVERIFY2(std::abs(row.parameters.dblVg - truth.dblVg) < 0.3,
                     qPrintable(QStringLiteral("Vg %1, the model's %2")
                                    .arg(row.parameters.dblVg)
                                    .arg(truth.dblVg)));
            QCOMPARE(form->State().run.intRunState, static_cast<int16_t>(RunIdle));
        }
        QString strError;
        KeptMeasurement kept;
        QVERIFY(form->LibraryUse().Get(strError)->Fetch(lot->Session()->tubes[1].intId, kept,
                                                        strError));
        QCOMPARE(kept.strLabel, QStringLiteral("R-2"));
        QVERIFY(kept.setup);
        QCOMPARE(kept.setup->dblVar2, (std::vector<double>{200, 250, 300}));
    }
};

QTEST_MAIN(TstE2eLot)
#include "tst_e2e_lot.moc"
