#include "TwinRuns.h"

#include "MeasTypeTable.h"

#include <QTest>
#include <cmath>
#include <random>

Q_DECLARE_METATYPE(TwinCase)

namespace
{

// Type 2 (Ia against Va): Va 20..200 in intIntervals steps, one curve per stepping value from
// -1 V down, Vs 200 V, Vf 6.3 V.
TwinCase Plain(int intIntervals = 3, int intCurves = 2, double dblDelay = 0)
{
    TwinCase c;
    c.setup.intMeasType = 2;
    c.setup.dblVar1Start = 20;
    c.setup.dblVar1Stop = 200;
    c.setup.intNintervals = static_cast<int16_t>(intIntervals);
    c.setup.intVar2Count = static_cast<int16_t>(intCurves);
    for (int k = 0; k < intCurves; ++k)
        c.setup.dblVar2[static_cast<size_t>(k)] = -1 - k;
    c.setup.dblConst1 = 200;
    c.setup.dblConst2 = 6.3;
    c.setup.dblDelay = dblDelay;
    return c;
}

// Results whose readings listed sit in field intField (1-based) at strCode.
std::function<QByteArray(int)> ResultsWith(QList<int> readings, int intField, QByteArray code)
{
    return [=](int n) {
        QByteArray result = ScriptedInstrument::Result(n);
        if (readings.contains(n))
            result.replace(4 * intField - 2, 4, code);
        return result;
    };
}

TwinCase Faulty(TwinCase c, ScriptedInstrument::Fault fault, int intCommand, int intChar)
{
    c.fault = fault;
    c.intFaultCommand = intCommand;
    c.intFaultChar = intChar;
    c.intCutAfter = intChar;
    return c;
}

// A random set-up of any type with random boxes, protection, results and at most one fault.
TwinCase RandomCase(unsigned intSeed)
{
    std::mt19937 rng(intSeed);
    const auto Pick = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const auto Chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    TwinCase c;
    SetupState& s = c.setup;
    s.intMeasType = static_cast<int16_t>(Pick(0, 4));
    const MeasTypeRow& type = *MeasTypeOf(s.intMeasType);
    const auto Between = [&](double lo, double hi) {
        return std::round(std::uniform_real_distribution<double>(lo, hi)(rng) * 10) / 10;
    };
    s.dblVar1Start = Between(type.dblVar1Low, type.dblVar1High);
    s.dblVar1Stop = Between(s.dblVar1Start, type.dblVar1High);
    s.intNintervals = static_cast<int16_t>(Chance(0.1) ? Pick(30, 50) : Pick(1, 8));
    s.intVar2Count = static_cast<int16_t>(Pick(1, Chance(0.1) ? 11 : 3));
    for (int k = 0; k < s.intVar2Count; ++k)
        s.dblVar2[static_cast<size_t>(k)] = Between(type.dblVar2Low, type.dblVar2High);
    s.dblConst1 = Between(type.dblConst1Low, type.dblConst1High);
    s.dblConst2 = Between(std::max(0.0, type.dblConst2Low), std::max(0.0, type.dblConst2High));
    s.dblDelay = Chance(0.3) ? Pick(1, 3) : 0;
    c.meas.blnLog = Chance(0.2);
    c.meas.blnIaHigh = Chance(0.2);
    c.meas.blnIsHigh = Chance(0.2);
    c.meas.blnDebug = Chance(0.1);
    ProtectionState& p = c.protection;
    p.dblPaMax = Chance(0.3) ? Between(0.5, 10) : 0;
    p.dblIaMax = Chance(0.3) ? Between(5, 100) : 0;
    p.dblPg2Max = Chance(0.2) ? Between(0.1, 3) : 0;
    p.dblWarmUp = Chance(0.2) ? Pick(1, 8) : 0;
    p.blnAutoRange = Chance(0.4);
    p.blnSafeIdle = !Chance(0.15);
    c.dblStartAfter = Chance(0.5) ? Pick(0, 10) * 0.5 : 0;
    // The readings: mostly low currents, some at the converter's limits or garbled.
    const unsigned intResults = static_cast<unsigned>(rng());
    c.resultOf = [intResults](int n) {
        std::mt19937 r(intResults + static_cast<unsigned>(n) * 7919u);
        QByteArray result = "00";
        for (int k = 0; k < 8; ++k) {
            const int intCode = std::uniform_int_distribution<int>(0, 0x3FF)(r);
            result += QByteArray::number(intCode, 16).rightJustified(4, '0').toUpper();
        }
        const int intKind = std::uniform_int_distribution<int>(0, 19)(r);
        if (intKind == 0)
            result.replace(2, 4, "03FF");
        else if (intKind == 1)
            result.replace(10, 4, "03FF");
        else if (intKind == 2)
            result.replace(0, 6, "0103FF");
        else if (intKind == 3)
            result.replace(14, 4, "0000");
        else if (intKind == 4)
            result[7] = 'G';
        return result;
    };
    if (Chance(0.35)) {
        const int intKind = Pick(1, 3);
        c.fault = static_cast<ScriptedInstrument::Fault>(intKind);
        c.intFaultCommand = Pick(0, 12);
        c.intFaultChar = Pick(0, 17);
        c.intCutAfter = Pick(0, 33);
    }
    return c;
}

// Both transcripts alike: every character with its time, the commands, the table, the
// warnings and the state the run ends in.
void CompareOutcomes(const TwinOutcome& old, const TwinOutcome& now)
{
    QCOMPARE(now.bytes.size(), old.bytes.size());
    for (qsizetype n = 0; n < old.bytes.size(); ++n) {
        QCOMPARE(now.bytes[n].c, old.bytes[n].c);
        QVERIFY2(std::fabs(now.bytes[n].dblAt - old.bytes[n].dblAt) < 1e-9,
                 qPrintable(QStringLiteral("character %1 at %2 s, before at %3 s")
                                .arg(n)
                                .arg(now.bytes[n].dblAt - 1000, 0, 'f', 6)
                                .arg(old.bytes[n].dblAt - 1000, 0, 'f', 6)));
    }
    QCOMPARE(now.commands.size(), old.commands.size());
    for (qsizetype n = 0; n < old.commands.size(); ++n)
        QCOMPARE(now.commands[n].text, old.commands[n].text);
    QCOMPARE(now.warnings, old.warnings);
    QCOMPARE(now.intState, old.intState);
    QCOMPARE(now.blnFilamentUnsure, old.blnFilamentUnsure);
    for (int r = 0; r < MeasMatrix::Rows; ++r) {
        for (int k = 0; k < MeasMatrix::Cols; ++k)
            QCOMPARE(now.tables.dblMatrix(r, k), old.tables.dblMatrix(r, k));
        const RowSense& a = old.tables.rowSense[static_cast<size_t>(r)];
        const RowSense& b = now.tables.rowSense[static_cast<size_t>(r)];
        QVERIFY(a.blnIaAtLimit == b.blnIaAtLimit && a.blnIsAtLimit == b.blnIsAtLimit &&
                a.blnIaHigh == b.blnIaHigh && a.blnIsHigh == b.blnIsHigh &&
                a.blnIaAtTop == b.blnIaAtTop && a.blnIsAtTop == b.blnIsAtTop &&
                a.blnGarbled == b.blnGarbled);
    }
}

} // namespace

class TstRunSession : public QObject
{
    Q_OBJECT

private slots:
    // The session puts the same characters on the wire at the same times as the blocking run
    // control, and leaves the same table, warnings and state: healthy runs, the boxes, the
    // protection and every kind of fault.
    void SameAsBlocking_data()
    {
        using I = ScriptedInstrument;
        QTest::addColumn<TwinCase>("twin");
        QTest::newRow("delay 0") << Plain();
        QTest::newRow("delay 2") << Plain(3, 2, 2);
        QTest::newRow("log") << [] {
            TwinCase c = Plain(6, 1);
            c.meas.blnLog = true;
            return c;
        }();
        QTest::newRow("both high ranges") << [] {
            TwinCase c = Plain();
            c.meas.blnIaHigh = c.meas.blnIsHigh = true;
            return c;
        }();
        QTest::newRow("debug pause") << [] {
            TwinCase c = Plain(2, 1, 1);
            c.meas.blnDebug = true;
            return c;
        }();
        QTest::newRow("wide grid range") << [] {
            TwinCase c = Plain(2, 2);
            c.setup.dblVar2[1] = -30;
            return c;
        }();
        QTest::newRow("200 points") << Plain(50, 4);
        for (int intType : {0, 1, 3, 4}) {
            TwinCase c = Plain(4, 2);
            c.setup.intMeasType = static_cast<int16_t>(intType);
            const MeasTypeRow& type = *MeasTypeOf(intType);
            c.setup.dblVar1Start = type.dblVar1StartDefault;
            c.setup.dblVar1Stop = type.dblVar1StopDefault;
            c.setup.dblVar2[0] = type.dblVar2Default;
            c.setup.dblVar2[1] = type.dblVar2Default / 2;
            c.setup.dblConst1 = type.dblConst1Default;
            c.setup.dblConst2 = type.dblConst2Default;
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(intType))) << c;
        }
        QTest::newRow("no idle") << [] {
            TwinCase c = Plain();
            c.protection.blnSafeIdle = false;
            return c;
        }();
        QTest::newRow("warm-up") << [] {
            TwinCase c = Plain();
            c.protection.dblWarmUp = 5;
            return c;
        }();
        QTest::newRow("warm-up, partly warm") << [] {
            TwinCase c = Plain();
            c.protection.dblWarmUp = 5;
            c.dblStartAfter = 2.3;
            return c;
        }();
        QTest::newRow("Pa max") << [] {
            TwinCase c = Plain(3, 2, 1);
            c.protection.dblPaMax = 1.2;
            c.resultOf = ResultsWith({1}, 1, "0300");
            return c;
        }();
        QTest::newRow("Ia max") << [] {
            TwinCase c = Plain();
            c.protection.dblIaMax = 10;
            c.resultOf = ResultsWith({0, 6}, 1, "0300");
            return c;
        }();
        QTest::newRow("Pg2 max") << [] {
            TwinCase c = Plain();
            c.protection.dblPg2Max = 0.5;
            c.resultOf = ResultsWith({1, 5}, 3, "0300");
            return c;
        }();
        QTest::newRow("auto-range, anode") << [] {
            TwinCase c = Plain();
            c.protection.blnAutoRange = true;
            c.resultOf = ResultsWith({1}, 1, "03FF");
            return c;
        }();
        QTest::newRow("auto-range, screen, with Ia max") << [] {
            TwinCase c = Plain();
            c.protection.blnAutoRange = true;
            c.protection.dblIaMax = 400;
            c.resultOf = ResultsWith({1, 2}, 3, "03FF");
            return c;
        }();
        QTest::newRow("overload note") << [] {
            TwinCase c = Plain();
            c.resultOf = ResultsWith({1, 4}, 1, "03FF");
            return c;
        }();
        QTest::newRow("garbled result") << [] {
            TwinCase c = Plain();
            c.resultOf = ResultsWith({2}, 2, "G123");
            return c;
        }();
        QTest::newRow("port refused") << [] {
            TwinCase c = Plain();
            c.strRefuse = "Permission denied";
            return c;
        }();
        // Commands: 0 filament, 1 relays, then the points.
        QTest::newRow("no echo at the filament") << Faulty(Plain(), I::NoEcho, 0, 3);
        QTest::newRow("wrong echo at the filament") << Faulty(Plain(), I::WrongEcho, 0, 3);
        QTest::newRow("no echo at the relays") << Faulty(Plain(), I::NoEcho, 1, 0);
        QTest::newRow("wrong echo at the relays") << Faulty(Plain(), I::WrongEcho, 1, 5);
        QTest::newRow("no echo, point 1") << Faulty(Plain(), I::NoEcho, 2, 0);
        QTest::newRow("no echo, character 5 of point 2") << Faulty(Plain(), I::NoEcho, 3, 4);
        QTest::newRow("no echo, last character of point 2") << Faulty(Plain(), I::NoEcho, 3, 17);
        QTest::newRow("wrong echo, point 2") << Faulty(Plain(), I::WrongEcho, 3, 4);
        QTest::newRow("wrong echo on a set command")
            << Faulty(Plain(3, 1, 2), I::WrongEcho, 4, 6);
        QTest::newRow("no echo on a set command") << Faulty(Plain(3, 1, 2), I::NoEcho, 2, 9);
        QTest::newRow("no result") << Faulty(Plain(), I::CutResult, 3, 0);
        QTest::newRow("result cut in the currents") << Faulty(Plain(), I::CutResult, 3, 10);
        QTest::newRow("result cut after the currents") << Faulty(Plain(), I::CutResult, 3, 20);
        QTest::newRow("result cut, debug pause") << [] {
            TwinCase c = Faulty(Plain(), I::CutResult, 2, 12);
            c.meas.blnDebug = true;
            return c;
        }();
        QTest::newRow("idle without echo") << Faulty(Plain(1, 1), I::NoEcho, 4, 2);
        QTest::newRow("wrong echo of the idle") << Faulty(Plain(1, 1), I::WrongEcho, 4, 2);
        QTest::newRow("auto-range relays without echo") << [] {
            TwinCase c = Faulty(Plain(), I::WrongEcho, 4, 1);
            c.protection.blnAutoRange = true;
            c.resultOf = ResultsWith({1}, 1, "03FF");
            return c;
        }();
        QTest::newRow("auto-range re-measure cut") << [] {
            TwinCase c = Faulty(Plain(), I::CutResult, 5, 12);
            c.protection.blnAutoRange = true;
            c.resultOf = ResultsWith({1}, 1, "03FF");
            return c;
        }();
        QTest::newRow("auto-range re-measure cut early") << [] {
            TwinCase c = Faulty(Plain(), I::CutResult, 5, 4);
            c.protection.blnAutoRange = true;
            c.resultOf = ResultsWith({1}, 1, "03FF");
            return c;
        }();
        for (unsigned intSeed = 1; intSeed <= 400; ++intSeed)
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(intSeed)))
                << RandomCase(intSeed);
    }
    void SameAsBlocking()
    {
        QFETCH(TwinCase, twin);
        const TwinOutcome old = RunBlocking(twin);
        const TwinOutcome now = RunSessionCase(twin);
        CompareOutcomes(old, now);
    }
};

QTEST_GUILESS_MAIN(TstRunSession)
#include "tst_runsession.moc"
