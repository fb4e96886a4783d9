// A run against the simulated instrument at 9600 baud with the Curves window open beside the
// main one, twenty files in it: the wire carries exactly what it carries without the window,
// and the window shows the run's points as they come.
#include "CurvesWindow.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "FreeSimServer.h"
#include "QtSerialPort.h"
#include "RepaintPacer.h"
#include "SimServer.h"
#include "TestWindow.h"
#include "TypeField.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>

namespace
{
// A family of Ia(Vg) curves like the run's, scaled: one of the files beside the run.
CurveFamily FileFamily(int n)
{
    CurveFamily f;
    f.swept = Electrode::Vg;
    f.stepped = Electrode::Va;
    for (double dblVa : {150.0, 200.0}) {
        Curve c;
        c.dblStep = dblVa;
        for (int k = 0; k <= 100; ++k) {
            CurvePoint p;
            p.dblVa = dblVa;
            // k runs 0 to 100, so each curve has 101 points from Vg -10 V to 0 V in 0.1 V steps.
            p.dblVg = -10 + 0.1 * k;
            p.dblVf = 6.3;
            // The current is cut to 0 where Va/17 + Vg is negative: at Va 150 V that is below
            // about -8.8 V, while at 200 V (11.8) the whole sweep conducts. With n = 0, Va 150 V
            // and Vg 0 V it gives about 10.6; each further file is scaled up by 0.02, so no two
            // files coincide.
            p.dblIa = (1 + 0.02 * n) * std::max(0.0, dblVa / 17 + p.dblVg) * 1.2;
            c.points.push_back(p);
        }
        f.curves.push_back(c);
    }
    return f;
}

SimOptions Paced()
{
    SimOptions options;
    options.strTube = "12AU7";
    options.blnPace9600 = true;
    return options;
}
} // namespace

// Measure() does one complete run on a simulator and window of its own and leaves its findings in
// a Run, so the test can compare two runs that share nothing but their options.
class TstE2eCurves : public QObject
{
    Q_OBJECT

    struct Run {
        std::vector<std::pair<std::string, std::string>> wire; // received, sent
        MeasMatrix table;
        size_t intCurvesPoints = 0; // the run's points the Curves window holds at the end
        // Counted from just before the run's click to its end, so setting up the window is left
        // out.
        long long intCurvesPaintings = 0;
        int intDraws = 0;
    };

    // Both are set only while a Measure() is under way; form is an owning raw pointer, deleted
    // there or in cleanup().
    std::unique_ptr<SimServer> server;
    TestWindow* form = nullptr;

    void Type(Ctl ctl, const QString& strText)
    {
        auto* edit = qobject_cast<QLineEdit*>(form->Widget(ctl));
        QVERIFY(edit);
        TypeAndEnter(edit, strText);
    }

    // Filament on, then one run of two curves over Vg -10 .. -2 V, with or without the window.
    void Measure(bool blnCurves, Run& run)
    {
        std::string strError;
        server = StartFreeSimServer(Paced(), {}, strError);
        QVERIFY2(server, strError.c_str());
        form = new TestWindow(
            std::make_unique<QtSerialPort>(),
            {QString::fromStdString(server->DevicePath()), QString(), QString(), QString()});
        form->Form_Load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        Type(Ctl::txtMeasStart, "-10");
        Type(Ctl::txtMeasStop, "-2");
        // 8 intervals make 9 grid voltages, and with the two anode voltages below the run has 18
        // points.
        Type(Ctl::txtMeasNintv, "8");
        Type(Ctl::txtVar2, "150 200");
        CurvesWindow* curves = nullptr;
        if (blnCurves) {
            form->ShowCurves();
            curves = form->Curves();
            QVERIFY(QTest::qWaitForWindowExposed(curves));
            // 20 files of 2 curves with 101 points each give the window 4040 points to draw
            // besides the run's own.
            for (int n = 0; n < 20; ++n)
                curves->AddFile(QStringLiteral("/files/tube%1.ovd").arg(n), FileFamily(n));
            curves->SetMarkers(true);
            curves->Refresh();
        }
        // The first click only switches the filament on; the second, below, starts the run.
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        const long long intPaintingsBefore = curves ? curves->Pacer().Paintings() : 0;
        const int intDrawsBefore = form->intDraws;
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join('\n')));
        // Read without waiting, so the click has to return only once the run is over and the state
        // is back to filament on.
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        run.intDraws = form->intDraws - intDrawsBefore;
        for (const SimCommandRecord& rec : server->Commands())
            run.wire.emplace_back(rec.strReceived, rec.strSent);
        run.table = form->State().tables.dblMatrix;
        if (curves) {
            // Taken before the Refresh() below, which would otherwise add to the count.
            run.intCurvesPaintings = curves->Pacer().Paintings() - intPaintingsBefore;
            curves->Refresh();
            for (const PlotFamily& f : curves->Families())
                if (f.source == FamilySource::Current)
                    for (const Curve& c : f.family.curves)
                        run.intCurvesPoints += c.points.size();
        }
        // The window goes before the simulator whose device its port uses. Clearing both pointers
        // makes cleanup() a no-op after a full pass.
        delete form;
        form = nullptr;
        server->Stop();
        server.reset();
    }

private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
    }
    void cleanup()
    {
        // The server is still here only if Measure() returned early; the transcript has to be read
        // before the server is released.
        if (server && QTest::currentTestFailed())
            qWarning("wire transcript:\n%s", server->TranscriptText().c_str());
        delete form;
        form = nullptr;
        if (server)
            server->Stop();
        server.reset();
    }

    void WireUnchangedWithTheWindowOpen()
    {
        Run without, with;
        Measure(false, without);
        // A failed check inside Measure() returns from Measure() alone, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        Measure(true, with);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(without.intDraws, 18);
        QCOMPARE(with.intDraws, 18);
        // Equal lengths first, since the loop indexes both lists by the same i.
        QCOMPARE(with.wire.size(), without.wire.size());
        for (size_t i = 0; i < with.wire.size(); ++i) {
            QCOMPARE(with.wire[i].first, without.wire[i].first);
            QCOMPARE(with.wire[i].second, without.wire[i].second);
        }
        QVERIFY(with.table == without.table);
        QCOMPARE(with.intCurvesPoints, size_t(18));
        // Painted as the points came, not once at the end.
        QVERIFY2(with.intCurvesPaintings >= 5,
                 qPrintable(QString::number(with.intCurvesPaintings)));
    }
};

QTEST_MAIN(TstE2eCurves)
#include "tst_e2e_curves.moc"
