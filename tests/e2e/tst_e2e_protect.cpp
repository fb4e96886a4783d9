// The tube protection through the real window against the simulated instrument: Pa max keeps
// an EL34 inside its rating as the simulator's log sees it, the soft start's ramp in the
// simulator's heater log, auto-range's relay command and repeated point.
#include "SimWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

class TstE2eProtect : public QObject, private SimWindow
{
    Q_OBJECT

    void Start(const char* strTube)
    {
        SimOptions options;
        options.strTube = strTube;
        SimWindow::Start(options);
    }
    // An EL34 swept in Va from strStart to 400 V at Vs 200 V.
    void AnodeSweep(const QString& strSteps, const QString& strIntervals,
                    const QString& strStart = QStringLiteral("60"))
    {
        qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType))->setCurrentIndex(2);
        Type(Ctl::txtMeasStart, strStart);
        Type(Ctl::txtMeasStop, "400");
        Type(Ctl::txtMeasNintv, strIntervals);
        Type(Ctl::txtVar2, strSteps);
        Type(Ctl::txtConst1, "200");
        Type(Ctl::txtDelay, "0");
    }
    std::vector<SimCommandRecord> Records(const char* strCode) const
    {
        std::vector<SimCommandRecord> out;
        for (const SimCommandRecord& rec : server->Commands())
            if (rec.strReceived.rfind(strCode, 0) == 0)
                out.push_back(rec);
        return out;
    }

private slots:
    void init()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals on this platform");
    }
    void cleanup() { Stop(); }

    // Without a limit the simulator logs points above the EL34's 25 W; with Pa max 25 only the
    // point that ends a curve may be above it, the rest of that curve is not measured, the file
    // and table hold the measured points, and the tube is left idle.
    void PaMaxKeepsInsideRating()
    {
        Start("EL34");
        AnodeSweep("-4 -8 -12", "17");
        form->SetChecked(Ctl::chkIa20mA, true);
        form->SetChecked(Ctl::chkIs5mA, true);
        Click(Ctl::cmdMeasStart); // filament on
        Click(Ctl::cmdMeasStart);
        const auto Logged = [this] {
            int n = 0;
            for (const SimCommandRecord& rec : Records("10"))
                n += rec.strNote.find("anode dissipation") != std::string::npos;
            return n;
        };
        const int intOverWithout = Logged();
        QVERIFY(intOverWithout > 3);
        QCOMPARE(form->warnings, QStringList());

        form->State().protection.dblPaMax = 25;
        const size_t intBefore = server->Commands().size();
        Click(Ctl::cmdMeasStart);
        const std::vector<SimCommandRecord> all = server->Commands();
        std::vector<SimCommandRecord> run(all.begin() + static_cast<long>(intBefore), all.end());
        QCOMPARE(QString::fromStdString(run.back().strReceived),
                 QStringLiteral("2000000000030E006A"));
        QVERIFY(!run.back().strNote.empty());
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains(
                     QRegularExpression("^\\d+ points not measured, to protect the tube")),
                 qPrintable(form->warnings[0]));
        // The measure commands are the measured rows in order; a logged one ends its curve.
        const MeasMatrix& m = form->State().tables.dblMatrix;
        int intRow = 0, intLogged = 0;
        for (const SimCommandRecord& rec : run) {
            if (rec.strReceived.rfind("10", 0) != 0)
                continue;
            QVERIFY(m.Curve(intRow) > 0);
            if (rec.strNote.find("anode dissipation") != std::string::npos) {
                ++intLogged;
                QVERIFY2(m.Curve(intRow + 1) != m.Curve(intRow), rec.strNote.c_str());
            }
            ++intRow;
        }
        QCOMPARE(m.Curve(intRow), 0); // nothing pending: the table holds measured rows only
        QVERIFY(intLogged <= 3);
        QVERIFY(intRow < 54);
    }

    // Readings at the converter's top with the low range: the current is unknown, so with Pa
    // max and Ia max set the first such reading ends its curve; nothing further of that curve
    // reaches the instrument, and the note says the limit may have been passed.
    void ClippedReadingEndsCurve()
    {
        Start("EL34");
        AnodeSweep("-2 -4", "17");
        form->State().protection.dblPaMax = 10;
        form->State().protection.dblIaMax = 30;
        Click(Ctl::cmdMeasStart); // filament on
        Click(Ctl::cmdMeasStart);
        const MeasMatrix& m = form->State().tables.dblMatrix;
        int intRow = 0, intClipped = 0;
        for (const SimCommandRecord& rec : Records("10")) {
            QVERIFY(m.Curve(intRow) > 0);
            const std::string strResult = rec.strSent.substr(18);
            if (strResult.substr(2, 4) == "03FF") {
                ++intClipped;
                QVERIFY2(m.Curve(intRow + 1) != m.Curve(intRow), rec.strNote.c_str());
            }
            ++intRow;
        }
        QCOMPARE(intClipped, 2); // one a curve, at its end
        QCOMPARE(m.Curve(intRow), 0);
        QCOMPARE(QString::fromStdString(server->Commands().back().strReceived),
                 QStringLiteral("2000000000030E006A"));
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains("perhaps above"), qPrintable(form->warnings[0]));
    }

    // The README's example: from Va 60 V with Pa max alone the screen grid goes beyond its 8 W
    // at the first point of the upper curve; from 80 V with Pa max 25 and Pg2 max 8 no point
    // does, and only a point that ends its curve may go beyond the anode's 25 W.
    void ReadmeExampleWithinRatings()
    {
        Start("EL34");
        const auto Notes = [this](size_t intFrom, const char* strWhat) {
            int n = 0;
            const std::vector<SimCommandRecord> all = server->Commands();
            for (size_t k = intFrom; k < all.size(); ++k)
                n += all[k].strNote.find(strWhat) != std::string::npos;
            return n;
        };
        form->SetChecked(Ctl::chkIa20mA, true);
        form->SetChecked(Ctl::chkIs5mA, true);
        form->State().protection.dblPaMax = 25;
        AnodeSweep("-4 -8 -12 -16 -20", "17");
        Click(Ctl::cmdMeasStart); // filament on
        Click(Ctl::cmdMeasStart);
        QVERIFY(Notes(0, "screen dissipation") > 0);

        form->State().protection.dblPg2Max = 8;
        AnodeSweep("-4 -8 -12 -16 -20", "16", "80");
        const size_t intBefore = server->Commands().size();
        form->warnings.clear();
        Click(Ctl::cmdMeasStart);
        QCOMPARE(Notes(intBefore, "screen dissipation"), 0);
        QVERIFY(Notes(intBefore, "anode dissipation") <= 2); // the ends of the two upper curves
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains("above Pa max 25 W"), qPrintable(form->warnings[0]));
        QVERIFY(!form->warnings[0].contains("Pg2 max"));
    }

    // The soft start as the simulator's heater sees it: rising "40" commands about a second
    // apart, the cold heater's inrush well below the four times of a switch-on at once; Abort
    // during the ramp switches the filament off.
    void SoftStartInHeaterLog()
    {
        Start("EL34");
        form->State().protection.dblSoftStart = 2;
        Click(Ctl::cmdMeasStart);
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        const std::vector<SimCommandRecord> ramp = Records("40");
        QCOMPARE(ramp.size(), size_t(3));
        QCOMPARE(ramp.back().strReceived, std::string("40000000000000006A"));
        double dblPeak = 0;
        for (size_t k = 0; k < ramp.size(); ++k) {
            const std::string& strNote = ramp[k].strNote;
            const size_t at = strNote.find(" V ");
            QVERIFY2(at != std::string::npos, strNote.c_str());
            dblPeak = std::max(dblPeak, std::stod(strNote.substr(at + 3)) / 1.5);
            if (k > 0) {
                const double dblApart = ramp[k].dblStartMs - ramp[k - 1].dblStartMs;
                QVERIFY2(dblApart > 900 && dblApart < 1300, qPrintable(QString::number(dblApart)));
            }
        }
        QVERIFY2(dblPeak > 2 && dblPeak < 3.2, qPrintable(QString::number(dblPeak)));
        QVERIFY(form->warnings.isEmpty());

        // Off again, a new ramp, Abort after its first step.
        Click(Ctl::cmdMeasStop);
        QVERIFY(!server->Settings().FilamentOn());
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (Records("40").size() == 5) { // the off command and the new ramp's first step
                poll.stop();
                Click(Ctl::cmdMeasStop);
            }
        });
        poll.start();
        Click(Ctl::cmdMeasStart);
        QCOMPARE(form->State().run.intRunState, RunIdle);
        QCOMPARE(Records("40").back().strReceived, std::string("400000000000000000"));
        QCOMPARE(Records("40").size(), size_t(6));
        QVERIFY(!server->Settings().FilamentOn());
    }

    // Auto-range on the low ranges: the first reading at the converter's top ticks the range's
    // box, the relay command follows, the same measure command again gives a reading inside
    // the high range; the run goes on there without an overload note.
    void AutoRangeRepeatsThePoint()
    {
        Start("EL34");
        AnodeSweep("-4", "5");
        form->State().protection.blnAutoRange = true;
        Click(Ctl::cmdMeasStart);
        Click(Ctl::cmdMeasStart);
        QCOMPARE(form->warnings, QStringList());
        QVERIFY(form->IsChecked(Ctl::chkIa20mA));
        // Both currents sat at the top: both boxes are ticked, and the state read at decoding.
        QVERIFY(form->IsChecked(Ctl::chkIs5mA));
        QVERIFY(form->State().meas.blnIaHigh && form->State().meas.blnIsHigh);
        std::vector<std::string> codes;
        for (const SimCommandRecord& rec : server->Commands())
            codes.push_back(rec.strReceived);
        // Filament, relays "34", the first point at the top, the new relays, the same point.
        QCOMPARE(codes[1], std::string("340000000000000000"));
        QVERIFY(codes[3][0] == '3');
        QCOMPARE(codes[4], codes[2]);
        const std::vector<SimCommandRecord> measured = Records("10");
        QCOMPARE(measured.size(), size_t(7)); // six points, one of them twice
        QVERIFY(measured[0].strNote.find("result 01") != std::string::npos);
        for (size_t k = 1; k < measured.size(); ++k)
            QVERIFY2(measured[k].strNote.find("result 00") != std::string::npos,
                     measured[k].strNote.c_str());
        QCOMPARE(form->State().tables.dblMatrix.Curve(5), 1);
    }
};

QTEST_MAIN(TstE2eProtect)
#include "tst_e2e_protect.moc"
