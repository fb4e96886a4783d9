/*
 * Qt Test suite that drives a RunSession against scripted and simulated instruments on a virtual
 * clock, so waits of many seconds take no real time. The comparison tests play one case through
 * the older blocking control and through the session, and require the same characters at the same
 * virtual times and the same end state. The remaining tests drive a SessionRig directly and check
 * what comparison can't show: stopping in the middle of a wait, warnings held open until answered,
 * signals, and the idle or esc that ends a run. In a rig the first click switches the filament on
 * and the second starts the run, and the command numbers used throughout count from there.
 */
#include "TwinRuns.h"

#include "InstrumentCommands.h"
#include "MeasTypeTable.h"

#include <QTest>
#include <cmath>
#include <random>

// Qt Test carries row values in a QVariant, so both case types must be known to the meta-type
// system before addColumn and QFETCH use them. The macro has to stand at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(TwinCase)
Q_DECLARE_METATYPE(BiasCase)

namespace
{

// Type 2 (Ia against Va): Va 20..200 in intIntervals steps, one curve per stepping value from
// -1 V down, Vs 200 V, Vf 6.3 V.
TwinCase Plain(int intIntervals = 3, int intCurves = 2, double dblDelay = 0)
{
    // With the defaults the four points of a curve are Va 20, 80, 140 and 200 V (180 V in 3
    // steps), and two curves at Vg -1 and -2 V make 8 points. Many tests count commands from these
    // numbers, so a changed default moves their fault positions and expected lists.
    TwinCase c;
    c.setup.intMeasType = 2;
    c.setup.dblVar1Start = 20;
    c.setup.dblVar1Stop = 200;
    c.setup.intNintervals = static_cast<int16_t>(intIntervals);
    c.setup.intVar2Count = static_cast<int16_t>(intCurves);
    // The stepping values go down by 1 V a curve: -1, -2, -3 and so on. intCurves must not exceed
    // the size of dblVar2, as the index is not checked here.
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
    // The lambda captures by value because it is stored in a case and called long after this
    // function has returned. n counts results from 0 in the order they are asked for, not table
    // rows, so a point measured twice takes two numbers. A result starts with two characters and
    // then has fields of four: field 1 begins at 4 * 1 - 2 = 2, field 3 at 10.
    return [=](int n) {
        QByteArray result = ScriptedInstrument::Result(n);
        if (readings.contains(n))
            result.replace(4 * intField - 2, 4, code);
        return result;
    };
}

// Adds one fault to a case, which is taken by value so that the caller's copy stays as it was.
// Commands and characters both count from 0: command 3, character 4 is the fifth character of the
// fourth command.
TwinCase Faulty(TwinCase c, ScriptedInstrument::Fault fault, int intCommand, int intChar)
{
    c.fault = fault;
    c.intFaultCommand = intCommand;
    c.intFaultChar = intChar;
    // The same number serves as the cut length, so for CutResult intChar says how many characters
    // of the result still arrive, while for the echo faults it is the position in the command.
    c.intCutAfter = intChar;
    return c;
}

// A random set-up of any type with random boxes, protection, results and at most one fault.
TwinCase RandomCase(unsigned intSeed)
{
    // Every choice below comes from this one generator in a fixed order, so a seed gives the same
    // case again. Adding, removing or reordering a draw changes the cases of all seeds. The
    // distributions are not fixed by the C++ standard, so another standard library may give other
    // cases for the same seed.
    std::mt19937 rng(intSeed);
    const auto Pick = [&rng](int a, int b) {
        return std::uniform_int_distribution<int>(a, b)(rng);
    };
    const auto Chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    TwinCase c;
    SetupState& s = c.setup;
    s.intMeasType = static_cast<int16_t>(Pick(0, 4));
    const MeasTypeRow& type = *MeasTypeOf(s.intMeasType);
    // Rounds to one decimal, the way a value would be typed in a box: 123.456 becomes 123.5. lo
    // must not be above hi.
    const auto Between = [&](double lo, double hi) {
        return std::round(std::uniform_real_distribution<double>(lo, hi)(rng) * 10) / 10;
    };
    s.dblVar1Start = Between(type.dblVar1Low, type.dblVar1High);
    // Drawn from the start value upwards, so the sweep doesn't run downwards and the lower bound
    // stays at or below the upper one.
    s.dblVar1Stop = Between(s.dblVar1Start, type.dblVar1High);
    // One case in ten gets a long sweep; the others stay at 1 to 8 intervals, which keeps hundreds
    // of random rows quick. The number of curves below follows the same pattern, up to 11 in a
    // tenth of the cases and up to 3 otherwise.
    s.intNintervals = static_cast<int16_t>(Chance(0.1) ? Pick(30, 50) : Pick(1, 8));
    s.intVar2Count = static_cast<int16_t>(Pick(1, Chance(0.1) ? 11 : 3));
    for (int k = 0; k < s.intVar2Count; ++k)
        s.dblVar2[static_cast<size_t>(k)] = Between(type.dblVar2Low, type.dblVar2High);
    s.dblConst1 = Between(type.dblConst1Low, type.dblConst1High);
    // Both limits are raised to at least 0, so a type whose range reaches below zero still gets a
    // second constant that is zero or positive.
    s.dblConst2 = Between(std::max(0.0, type.dblConst2Low), std::max(0.0, type.dblConst2High));
    s.dblDelay = Chance(0.3) ? Pick(1, 3) : 0;
    c.meas.blnLog = Chance(0.2);
    c.meas.blnIaHigh = Chance(0.2);
    c.meas.blnIsHigh = Chance(0.2);
    c.meas.blnDebug = Chance(0.1);
    ProtectionState& p = c.protection;
    // In this block 0 stands for a protection that is not set, so most cases have few of them and
    // some have several at once, which is where their order matters.
    p.dblPaMax = Chance(0.3) ? Between(0.5, 10) : 0;
    p.dblIaMax = Chance(0.3) ? Between(5, 100) : 0;
    p.dblPg2Max = Chance(0.2) ? Between(0.1, 3) : 0;
    p.dblWarmUp = Chance(0.2) ? Pick(1, 8) : 0;
    p.blnAutoRange = Chance(0.4);
    p.blnSafeIdle = !Chance(0.15);
    p.dblSoftStart = Chance(0.2) ? Between(0.5, 6) : 0;
    c.dblStartAfter = Chance(0.5) ? Pick(0, 10) * 0.5 : 0;
    // The readings: mostly low currents, some at the converter's limits or garbled.
    const unsigned intResults = static_cast<unsigned>(rng());
    // Each result gets a generator of its own, seeded from the case and n. Result n is therefore
    // the same whoever asks and however often, which the comparison needs: the blocking run and
    // the session each ask for it. A generator shared between calls would give the second run
    // other readings.
    c.resultOf = [intResults](int n) {
        std::mt19937 r(intResults + static_cast<unsigned>(n) * 7919u);
        QByteArray result = "00";
        for (int k = 0; k < 8; ++k) {
            const int intCode = std::uniform_int_distribution<int>(0, 0x3FF)(r);
            result += QByteArray::number(intCode, 16).rightJustified(4, '0').toUpper();
        }
        // A quarter of the results (kinds 0 to 4 of 20) are altered: field 1 at 03FF, field 3 at
        // 03FF, a leading 01 together with field 1 at 03FF, field 4 at zero, or a G, which is no
        // hex digit, inside field 2. The other kinds leave the result as drawn.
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
    // About a third of the cases get a fault, its kind picked by number from the three that follow
    // 0 in the enum. The character lies within the 18 of a command and the cut within the 34 of a
    // result. A short run may end before the chosen command, and then it goes through as if there
    // were no fault.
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
    // The sizes are compared first, so the loop below can index both lists. A failing QCOMPARE
    // returns from this helper and not from its caller, so a test that did more after the call
    // would carry on.
    QCOMPARE(now.bytes.size(), old.bytes.size());
    for (qsizetype n = 0; n < old.bytes.size(); ++n) {
        QCOMPARE(now.bytes[n].c, old.bytes[n].c);
        // The times are sums of waits in floating point, hence a tolerance of a nanosecond instead
        // of equality. The virtual clock starts at 1000 s, and the message takes that off so that
        // it shows seconds since the start.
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
    // The whole table is compared, not just the rows that were measured, so a value written to a
    // row that should have stayed empty is found too.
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

// Qt Test calls each private slot as a test, and a slot ending in _data first, to fill the rows on
// which its namesake then runs one by one. Each test builds its own rig or case, so no state
// passes from one row to the next.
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
        // With a delay a point takes two commands, a "20" that sets the voltages and, after the
        // wait, a "10" that measures. Without one, the "10" alone does both, so the command
        // numbers of the points differ between the two.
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
        // The second curve steps to -30 V instead of -2 V, so the grid voltages of one run lie far
        // apart.
        QTest::newRow("wide grid range") << [] {
            TwinCase c = Plain(2, 2);
            c.setup.dblVar2[1] = -30;
            return c;
        }();
        // 50 intervals are 51 points, so the four curves make 204 points and the longest of the
        // hand-written runs.
        QTest::newRow("200 points") << Plain(50, 4);
        // Type 2 is left out because Plain() already has it. The boxes are taken from the type's
        // own defaults, with half the default as second stepping value, so that each type runs
        // with values that fit it.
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
        // A warm-up of 4 s is set as well, so the ramp and the warm-up have to be combined. The
        // lengths include two that are not whole seconds.
        for (double dblSoft : {3.0, 2.5, 0.5}) {
            TwinCase c = Plain();
            c.protection.dblSoftStart = dblSoft;
            c.protection.dblWarmUp = 4;
            QTest::newRow(qPrintable(QStringLiteral("soft start %1 s").arg(dblSoft))) << c;
        }
        // In a soft start the ramp's steps are commands too and shift the numbering: command 1 is
        // here the second step and not the relays.
        QTest::newRow("soft start, no echo in the ramp") << [] {
            TwinCase c = Faulty(Plain(), I::NoEcho, 1, 3);
            c.protection.dblSoftStart = 3;
            return c;
        }();
        // Character 16 is the first of the command's last two, the part in which the steps of the
        // ramp differ. The echo before it is right, so the command fails when it is nearly
        // complete.
        QTest::newRow("soft start, wrong echo of the filament command") << [] {
            TwinCase c = Faulty(Plain(), I::WrongEcho, 3, 16);
            c.protection.dblSoftStart = 3;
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
        // Reading 1 is the second point of the first curve, at Va 80 V. Its field 1 is 0300, or
        // 768 of at most 1023: a high reading that is still below the top value 03FF, so that the
        // limit acts and not the converter's end.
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
        // Readings 1 and 2 are both at 03FF. The first makes the session switch the range and
        // measure the point again, and that repeat is reading 2, so the point is still at the
        // limit after the switch.
        QTest::newRow("auto-range, screen, with Ia max") << [] {
            TwinCase c = Plain();
            c.protection.blnAutoRange = true;
            c.protection.dblIaMax = 400;
            c.resultOf = ResultsWith({1, 2}, 3, "03FF");
            return c;
        }();
        // The same top reading as in the auto-range rows but with auto-range off, so the run goes
        // on in the range it has.
        QTest::newRow("overload note") << [] {
            TwinCase c = Plain();
            c.resultOf = ResultsWith({1, 4}, 1, "03FF");
            return c;
        }();
        // G is no hex digit, so field 2 of the third result can't be read as a number although the
        // result has its full length.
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
        // With the delay of 2 s, commands 2 and 3 are the set and the measure command of point 1,
        // so 4 sets point 2. In the next row command 2 sets point 1.
        QTest::newRow("wrong echo on a set command") << Faulty(Plain(3, 1, 2), I::WrongEcho, 4, 6);
        QTest::newRow("no echo on a set command") << Faulty(Plain(3, 1, 2), I::NoEcho, 2, 9);
        QTest::newRow("no result") << Faulty(Plain(), I::CutResult, 3, 0);
        // Ten characters are the leading two and fields 1 and 2, so field 3 is missing. The 20 of
        // the next row reach past field 4, which ends at character 18, so there both currents have
        // arrived when the result breaks off.
        QTest::newRow("result cut in the currents") << Faulty(Plain(), I::CutResult, 3, 10);
        QTest::newRow("result cut after the currents") << Faulty(Plain(), I::CutResult, 3, 20);
        QTest::newRow("result cut, debug pause") << [] {
            TwinCase c = Faulty(Plain(), I::CutResult, 2, 12);
            c.meas.blnDebug = true;
            return c;
        }();
        // One interval and one curve make two points, commands 2 and 3, so command 4 is the idle
        // that ends the run.
        QTest::newRow("idle without echo") << Faulty(Plain(1, 1), I::NoEcho, 4, 2);
        QTest::newRow("wrong echo of the idle") << Faulty(Plain(1, 1), I::WrongEcho, 4, 2);
        // Reading 1 is at the limit, so after points 1 and 2 (commands 2 and 3) command 4 switches
        // the relays and command 5 measures point 2 again. Here the echo of the relay command
        // comes back wrong; the next two rows cut the result of command 5.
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
        // The seed is part of the row's name, so a single failing case can be run again by its
        // name.
        for (unsigned intSeed = 1; intSeed <= 400; ++intSeed)
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(intSeed)))
                << RandomCase(intSeed);
    }
    void SameAsBlocking()
    {
        // Each side gets the same unchanged case and builds its own outcome. The blocking run is
        // the reference, so a difference is reported as the session's.
        QFETCH(TwinCase, twin);
        const TwinOutcome old = RunBlocking(twin);
        const TwinOutcome now = RunSessionCase(twin);
        CompareOutcomes(old, now);
    }

    // Abort and esc at once, wherever the run is: Abort ends a wait that it ends at once and
    // lets the point in progress finish, then the idle; esc goes out at once, even in the
    // middle of a 30 s result wait, and nothing follows it.
    void StopsAtOnce_data()
    {
        QTest::addColumn<QString>("strWhere");
        QTest::addColumn<bool>("blnEsc");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("intMeasured");
        QTest::addColumn<int>("intState");
        // The second "20" in this list is the idle, whose text starts with the same two characters
        // as a set command. Abort cuts the delay short, the "10" still measures point 1, and then
        // the idle follows.
        QTest::newRow("abort in the delay")
            << "delay" << false << QStringList{"40", "34", "20", "10", "20"} << 1
            << int(RunFilamentOn);
        QTest::newRow("esc in the delay")
            << "delay" << true << QStringList{"40", "34", "20"} << 0 << int(RunIdle);
        QTest::newRow("abort in a result wait")
            << "result" << false << QStringList{"40", "34", "20", "10", "20"} << 1
            << int(RunFilamentOn);
        QTest::newRow("esc in a result wait")
            << "result" << true << QStringList{"40", "34", "20", "10"} << 0 << int(RunIdle);
        // No point is in progress during the warm-up, so Abort goes straight to the idle and no
        // row is filled.
        QTest::newRow("abort in the warm-up")
            << "warm-up" << false << QStringList{"40", "34", "20"} << 0 << int(RunFilamentOn);
        QTest::newRow("esc in the warm-up")
            << "warm-up" << true << QStringList{"40", "34"} << 0 << int(RunIdle);
        QTest::newRow("esc in the relay settle")
            << "settle" << true << QStringList{"40", "34"} << 0 << int(RunIdle);
    }
    void StopsAtOnce()
    {
        QFETCH(QString, strWhere);
        QFETCH(bool, blnEsc);
        QFETCH(QStringList, codes);
        QFETCH(int, intMeasured);
        QFETCH(int, intState);
        // One curve of four points with a delay of 2 s, so each point has a delay to be stopped in
        // before its result wait.
        TwinCase c = Plain(3, 1, 2);
        c.protection.dblWarmUp = strWhere == "warm-up" ? 10 : 0;
        SessionRig rig;
        // The instrument takes 5 s for its first result.
        std::unique_ptr<SessionTimer> late =
            rig.loop.NewTimer([&rig] { rig.port.Feed(ScriptedInstrument::Result(0)); });
        if (strWhere == "result") {
            // An empty first result leaves the session waiting. The timer delivers the real one 5
            // s after the "10" command has gone out in full, so the wait lasts from 3 s to 8 s and
            // the press at 3.5 s falls inside it.
            rig.instrument.resultOf = [](int n) {
                return n == 0 ? QByteArray() : ScriptedInstrument::Result(n);
            };
            rig.instrument.onByte = [&](char) {
                const ScriptedInstrument::Command& cmd = rig.instrument.commands.last();
                // Eighteen characters make a complete command. The check on the count of readings
                // keeps the timer to the first point, as later results come at once.
                if (cmd.text.size() == 18 && cmd.text.startsWith("10") &&
                    rig.instrument.intReadings == 1)
                    late->Start(5);
            };
        }
        rig.session.SetLiveOptions(c.setup.dblDelay, false);
        rig.Click(c);
        rig.session.StartRun(SessionRig::SnapshotOf(c));
        // Half a second into the wait: filament and relays at 0 s, the settle until 1 s, the
        // warm-up until 10 s or the first point's "20", its delay until 3 s, its "10".
        const double dblPressed = 1000 + (strWhere == "settle"    ? 0.5
                                          : strWhere == "warm-up" ? 1.5
                                          : strWhere == "delay"   ? 1.5
                                                                  : 3.5);
        const int intCommands = strWhere == "settle" || strWhere == "warm-up" ? 2
                                : strWhere == "delay"                         ? 3
                                                                              : 4;
        rig.loop.RunUntil(dblPressed);
        // Proves that the run really stands in the wait the row names before the button is
        // pressed; otherwise the row could pass while testing another moment.
        QCOMPARE(rig.instrument.commands.size(), intCommands);
        QVERIFY(rig.session.InRun());
        if (blnEsc)
            QVERIFY(rig.session.Escape());
        else
            QVERIFY(rig.session.Abort());
        if (blnEsc) { // out at once
            QCOMPARE(rig.instrument.bytes.last().c, '\'');
            QCOMPARE(rig.instrument.bytes.last().dblAt, dblPressed);
        }
        // Runs on until nothing is left to do. For esc in a result wait this includes the late
        // result at 8 s, which must not fill a row or bring out another command.
        rig.loop.Run();
        QCOMPARE(rig.instrument.Codes(), codes);
        QCOMPARE(rig.instrument.intEscapes, blnEsc ? 1 : 0);
        QCOMPARE(rig.session.State(), intState);
        QVERIFY(!rig.session.InRun() && rig.session.AtRest());
        QCOMPARE(rig.listener.intEnded, 1);
        int intMeasuredRows = 0;
        // Rows fill from the top and an unused row has curve 0, so the first such row gives the
        // number of measured points.
        while (rig.session.Tables().dblMatrix.Curve(intMeasuredRows) > 0)
            ++intMeasuredRows;
        QCOMPARE(intMeasuredRows, intMeasured);
        // Abort: the next command follows the wait without delay.
        if (!blnEsc && strWhere != "result")
            QCOMPARE(rig.instrument.commands[intCommands].dblStart, dblPressed);
    }

    // A warning is a step the session waits in: nothing runs meanwhile (no timer, no
    // command), only esc may go out, and each answer brings the next warning, then the end.
    void WarningsWaitForTheirAnswer()
    {
        SessionRig rig;
        // The listener normally answers a warning by itself. Switched off, each warning stays open
        // until the test answers it, and the state in between can be looked at.
        rig.listener.blnAnswer = false;
        TwinCase c = Faulty(Plain(), ScriptedInstrument::NoEcho, 3, 4);
        ScriptInstrument(rig.instrument, c);
        rig.Click(c);
        rig.Click(c);
        // The fault hits point 2, so the voltages named in the third warning are those of point 1,
        // the last command that went through: Va 20 V and Vg -1 V. A wrong echo brings just the
        // first kind of warning and the second, as QuietBeforeTheIdle shows, because there the
        // idle is taken.
        const QStringList expected{
            QStringLiteral("Error, Orvalo failed to echo character in reasonable time"),
            QStringLiteral("The measurement was aborted due to a communication problem with "
                           "the Orvalo"),
            QStringLiteral("The Orvalo did not take the idle command: the tube may still be at "
                           "the last point's voltages, Va 20 V, Vs 200 V, Vg -1 V, with the "
                           "filament on. Switch the Orvalo off.")};
        for (int n = 0; n < expected.size(); ++n) {
            QCOMPARE(rig.listener.warnings, expected.mid(0, n + 1));
            QVERIFY(!rig.loop.Pending()); // an idle wait: nothing to do until the answer
            QVERIFY(rig.session.InRun() && !rig.session.AtRest());
            // Use::Command and Use::Escape are asked for separately because a waiting warning
            // blocks one and leaves the other open. The refused calls below must not put a single
            // character on the wire.
            QVERIFY(!rig.session.InstrumentFree(RunSession::Use::Command));
            QVERIFY(rig.session.InstrumentFree(RunSession::Use::Escape));
            const qsizetype intBytes = rig.instrument.bytes.size();
            QVERIFY(!rig.session.StartRun(SessionRig::SnapshotOf(c)));
            QVERIFY(!rig.session.SwitchOnFilament(c.setup, c.meas));
            QCOMPARE(rig.instrument.bytes.size(), intBytes);
            // The run counts as ended only after the last answer. In the final pass this still
            // holds before AnswerWarning() and changes with it.
            QCOMPARE(rig.listener.intEnded, 0);
            rig.session.AnswerWarning();
            rig.loop.Run();
        }
        QCOMPARE(rig.listener.intEnded, 1);
        QVERIFY(rig.session.AtRest() && !rig.session.InRun());
        QCOMPARE(rig.session.State(), RunFilamentOn);
        rig.session.AnswerWarning(); // one answer too many changes nothing
        QCOMPARE(rig.listener.warnings.size(), 3);
        QVERIFY(rig.session.StartRun(SessionRig::SnapshotOf(Plain())));
    }

    // What a listener is told of a run: each command's set-point block before it goes out,
    // the echo growing with it, each point with its row in order, the warm-up counting down,
    // the auto-range switch; and what it may do from the signals themselves: Abort from a
    // point, the next run from the end of the last.
    void Signals()
    {
        SessionRig rig;
        TwinCase c = Plain(3, 2);
        c.protection.dblWarmUp = 5;
        c.protection.blnAutoRange = true;
        c.resultOf = ResultsWith({1}, 1, "03FF");
        ScriptInstrument(rig.instrument, c);
        QStringList sent;
        QList<int> rows, countdown;
        QList<std::pair<bool, bool>> ranges;
        QList<PanelSetPoints> shown;
        // The slots run directly inside the emitting call. A QVERIFY that fails in one returns
        // from the lambda alone and marks the test as failed, while the test function itself goes
        // on.
        QObject::connect(&rig.session, &RunSession::EchoGrew,
                         [&](const QString& strSent, const QString& strEcho) {
                             QVERIFY(strEcho.size() <= strSent.size());
                             QVERIFY(strSent.startsWith(strEcho));
                             // A command is noted once its echo is complete, at 18 of 18
                             // characters, so the list can be compared with what the instrument
                             // received.
                             if (strSent.size() == 18 && strEcho.size() == 18)
                                 sent << strSent;
                         });
        QObject::connect(&rig.session, &RunSession::CommandShown,
                         [&](const PanelSetPoints& p) { shown << p; });
        QObject::connect(&rig.session, &RunSession::PointMeasured,
                         [&](int intRow, const ResultReading&) { rows << intRow; });
        QObject::connect(&rig.session, &RunSession::WarmUpShown,
                         [&](int intSeconds) { countdown << intSeconds; });
        QObject::connect(&rig.session, &RunSession::RangeSwitched, [&](bool blnIa, bool blnIs) {
            ranges << std::pair{blnIa, blnIs};
        });
        rig.Click(c);
        rig.Click(c);
        QStringList wire;
        for (const auto& cmd : rig.instrument.commands)
            wire << QString::fromLatin1(cmd.text);
        QCOMPARE(sent, wire);
        // Each row is told once, although point 2 was measured twice: the reading at the limit is
        // replaced by the repeat before the signal goes out.
        QCOMPARE(rows, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        // The relay settle takes the first second of the 5 s, so the count starts at 4.
        QCOMPARE(countdown, (QList<int>{4, 3, 2, 1, 0}));
        QCOMPARE(ranges, (QList<std::pair<bool, bool>>{{true, false}}));
        // The switched range is kept in the session's own snapshot. The case passed in had it off.
        QVERIFY(rig.session.Snapshot().meas.blnIaHigh);
        // Filament, then a block per point command (the re-measured point twice), the idle.
        QCOMPARE(shown.size(), 1 + 9 + 1);
        QCOMPARE(shown[0][3].strValue, QStringLiteral("6.3"));
        QCOMPARE(shown[1][0].strValue, QStringLiteral("20"));
        QCOMPARE(shown[1][2].strValue, QStringLiteral("-1"));
        QCOMPARE(shown.last()[0].strHex, QStringLiteral("0000"));

        // Abort from a point's signal, and the next run started from the end of the last.
        SessionRig again;
        int intRuns = 0;
        // Called while point 2 is being reported, so its measurement is complete and the idle
        // comes next: two "10" and a "20" in each run.
        QObject::connect(&again.session, &RunSession::PointMeasured, [&](int intRow, auto&) {
            if (intRow == 1)
                QVERIFY(again.session.Abort());
        });
        // The session must already be free when it emits RunEnded, or StartRun would be refused
        // here. The counter stops the chain after the second run.
        QObject::connect(&again.session, &RunSession::RunEnded, [&](const QString&) {
            if (++intRuns < 2)
                QVERIFY(again.session.StartRun(SessionRig::SnapshotOf(Plain())));
        });
        again.Click(Plain());
        again.Click(Plain());
        QCOMPARE(intRuns, 2);
        // esc from the echo of a command's fifth character: nothing follows it on the wire.
        SessionRig halted;
        QObject::connect(&halted.session, &RunSession::EchoGrew,
                         [&](const QString&, const QString& strEcho) {
                             // The third command is the first point's. The check on intEscapes
                             // keeps the slot from pressing esc a second time, should the signal
                             // come again.
                             if (halted.instrument.commands.size() == 3 && strEcho.size() == 5 &&
                                 halted.instrument.intEscapes == 0)
                                 QVERIFY(halted.session.Escape());
                         });
        halted.Click(Plain());
        halted.Click(Plain());
        QCOMPARE(halted.instrument.bytes.last().c, '\'');
        QCOMPARE(halted.instrument.intEscapes, 1);
        QCOMPARE(halted.instrument.commands.size(), 3);
        // The other 13 characters of the command are never sent, even though esc was pressed from
        // inside the handling of an echo. esc itself counts as a byte and not as a command.
        QCOMPARE(halted.instrument.commands.last().text.size(), 5);
        QVERIFY(halted.listener.warnings.isEmpty());
        QCOMPARE(halted.session.State(), RunIdle);
        QVERIFY(halted.session.AtRest());
        // The filament's "40" appears once, since the second run finds it still on and begins with
        // its relays.
        QCOMPARE(again.instrument.Codes(),
                 (QStringList{"40", "34", "10", "10", "20", "34", "10", "10", "20"}));
    }

    // Filament off by Abort at rest, and what a failed filament command leaves: the filament
    // may be on whatever the state says.
    void FilamentOff_data()
    {
        QTest::addColumn<int>("intFault"); // ScriptedInstrument::Fault of the off command
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<bool>("blnUnsure");
        QTest::newRow("goes through") << int(ScriptedInstrument::None) << QStringList{} << false;
        QTest::newRow("no echo")
            << int(ScriptedInstrument::NoEcho)
            << QStringList{"Error, Orvalo failed to echo character in reasonable time",
                           "The filament was not turned off due to a communication error with "
                           "the Orvalo"}
            << true;
    }
    void FilamentOff()
    {
        QFETCH(int, intFault);
        QFETCH(QStringList, warnings);
        QFETCH(bool, blnUnsure);
        SessionRig rig;
        rig.instrument.fault = static_cast<ScriptedInstrument::Fault>(intFault);
        // Command 0 is the filament being switched on by the click below, so command 1 is the off
        // command.
        rig.instrument.intFaultCommand = 1;
        rig.instrument.intFaultChar = 7;
        rig.Click(Plain());
        QVERIFY(rig.session.SwitchOffFilament());
        rig.loop.Run();
        // Eight characters are compared because the fault is at character 7: without its echo the
        // command stops there, while in the healthy row it has all 18.
        QCOMPARE(rig.instrument.commands.last().text.left(8), QByteArray("40000000"));
        QVERIFY(!rig.session.SwitchOffFilament()); // off already
        // The state is idle even after the failed command. What is not known about the filament
        // shows in blnFilamentUnsure, which stays set until esc clears it.
        QCOMPARE(rig.session.State(), RunIdle);
        QCOMPARE(rig.listener.warnings, warnings);
        QCOMPARE(rig.session.Status().blnFilamentUnsure, blnUnsure);
        QVERIFY(!rig.session.Abort()); // nothing to stop
        QVERIFY(rig.session.Escape());
        rig.loop.Run();
        QCOMPARE(rig.instrument.intEscapes, 1);
        QVERIFY(!rig.session.Status().blnFilamentUnsure); // esc switches everything off
    }

    // After a fault the line must be quiet for 1.5 s before the idle: what the instrument
    // sends meanwhile is dropped and the wait starts again, for at most 10 s.
    void QuietBeforeTheIdle_data()
    {
        QTest::addColumn<double>("dblBabble"); // s of stray bytes after the fault
        QTest::addColumn<double>("dblIdleAfter");
        QTest::newRow("quiet") << 0.0 << 1.5;
        // Looked at every 1.5 s: bytes until 1.75 s, so quiet from 3 s to 4.5 s.
        QTest::newRow("2 s of stray bytes") << 2.0 << 4.5;
        // The line is looked at every 1.5 s, and the 10 s are up at the look after 9 s. That comes
        // at 10.5 s, when the idle goes out although bytes still arrive.
        QTest::newRow("never quiet") << 60.0 << 10.5;
    }
    void QuietBeforeTheIdle()
    {
        QFETCH(double, dblBabble);
        QFETCH(double, dblIdleAfter);
        SessionRig rig;
        TwinCase c = Faulty(Plain(), ScriptedInstrument::WrongEcho, 3, 4);
        ScriptInstrument(rig.instrument, c);
        double dblFault = 0;
        std::unique_ptr<SessionTimer> babble;
        // The pointer is declared before it is assigned because the timer's function starts the
        // same timer again. One stray byte comes every 0.25 s as long as the time is below the
        // end: for 2 s the last is at 1.75 s.
        babble = rig.loop.NewTimer([&] {
            if (rig.clock.dblNow < dblFault + dblBabble) {
                rig.port.Feed("x");
                babble->Start(0.25);
            }
        });
        rig.instrument.onByte = [&](char) {
            // The fourth command is the one with the fault. Echoes take no virtual time here, so
            // the moment of its first character is also that of the fault. The check for 0 keeps
            // later characters from moving it.
            if (rig.instrument.commands.size() == 4 && dblFault == 0) {
                dblFault = rig.clock.dblNow;
                babble->Start(0.25);
            }
        };
        rig.Click(c);
        rig.Click(c);
        const ScriptedInstrument::Command& idle = rig.instrument.commands.last();
        QCOMPARE(idle.text, QByteArray("2000000000030E006A"));
        // Measured from the fault, so the waits of the run before it don't count.
        QVERIFY2(std::fabs(idle.dblStart - dblFault - dblIdleAfter) < 1e-9,
                 qPrintable(QString::number(idle.dblStart - dblFault)));
        QCOMPARE(rig.listener.warnings,
                 (QStringList{"Error, Orvalo echoed the wrong character",
                              "The measurement was aborted due to a communication problem with "
                              "the Orvalo"}));
    }

    // The bias test through the session: the same characters at the same times as the
    // blocking test, the same result or reason, the same warnings.
    void BiasSameAsBlocking_data()
    {
        QTest::addColumn<BiasCase>("twin");
        const auto Case = [](const char* strTube, double dblVa, double dblIa, double dblVs,
                             bool blnWide, bool blnHigh, double dblPaMax) {
            BiasCase c;
            c.sim.strTube = strTube;
            c.setup.dblVa = dblVa;
            c.setup.dblIa = dblIa;
            c.setup.dblVs = dblVs;
            c.setup.dblVf = 6.3;
            c.setup.blnRangeRelais = blnWide;
            c.setup.blnIaHigh = blnHigh;
            c.setup.dblPaMax = dblPaMax;
            return c;
        };
        QTest::newRow("12AU7") << Case("12AU7", 250, 10.5, 0, false, false, 5.5);
        QTest::newRow("EL34") << Case("EL34", 250, 70, 250, true, true, 25);
        // 250 V at 60 mA are 15 W, more than the 10 W allowed, so the test is refused before
        // anything is sent. The other rows stay under their limit, such as 17.5 W of 25 W in the
        // row above.
        QTest::newRow("refused") << Case("EL34", 250, 60, 250, true, true, 10);
        BiasCase lost = Case("12AU7", 250, 10.5, 0, false, false, 5.5);
        // The simulator counts commands from 1, unlike the scripted instrument: 1 is the relays,
        // so 6 is the fifth point.
        lost.sim.intLoseEchoCommand = 6;
        lost.sim.intLoseEchoChar = 5;
        QTest::newRow("echo lost") << lost;
        BiasCase relais = lost;
        relais.sim.intLoseEchoCommand = 1;
        QTest::newRow("relay echo lost") << relais;
        BiasCase garbled = Case("12AU7", 250, 10.5, 0, false, false, 5.5);
        garbled.sim.intGarbleResultCommand = 4;
        QTest::newRow("garbled result") << garbled;
        BiasCase idle = Case("12AU7", 250, 10.5, 0, false, false, 5.5);
        // Stopped after three readings: the relays are command 1, the points 2 to 4, and the idle
        // is command 5, the one that gets no echo.
        idle.intStopAfter = 3;
        idle.sim.intNoEchoCommand = 5;
        idle.sim.intNoEchoChar = 2;
        QTest::newRow("stopped, idle without echo") << idle;
        BiasCase stopped = Case("12AU7", 250, 10.5, 0, false, false, 5.5);
        stopped.intStopAfter = 8;
        QTest::newRow("stopped") << stopped;
        for (unsigned intSeed = 1; intSeed <= 12; ++intSeed) {
            // Odd seeds take the 12AU7 and even ones the EL34 with its screen voltage and high
            // ranges, six rows of each. The simulator's noise comes from the seed, so both sides
            // of the comparison see the same disturbed readings.
            BiasCase c = Case(intSeed % 2 ? "12AU7" : "EL34", 250, intSeed % 2 ? 8 : 50,
                              intSeed % 2 ? 0 : 250, intSeed % 2 == 0, intSeed % 2 == 0, 30);
            c.sim.intSeed = intSeed;
            c.sim.dblNoise = 1.5;
            c.sim.dblTolerancePct = 10;
            QTest::newRow(qPrintable(QStringLiteral("noisy %1").arg(intSeed))) << c;
        }
    }
    void BiasSameAsBlocking()
    {
        QFETCH(BiasCase, twin);
        const BiasOutcome old = BiasBlocking(twin);
        const BiasOutcome now = BiasSession(twin);
        // Makes sure that a case really reached the wire. Without it two empty transcripts would
        // compare as equal and the row would prove nothing.
        QCOMPARE(old.bytes.isEmpty(), QByteArray(QTest::currentDataTag()) == "refused");
        QCOMPARE(now.bytes.size(), old.bytes.size());
        for (qsizetype n = 0; n < old.bytes.size(); ++n) {
            QCOMPARE(now.bytes[n].c, old.bytes[n].c);
            QVERIFY(std::fabs(now.bytes[n].dblAt - old.bytes[n].dblAt) < 1e-9);
        }
        QCOMPARE(now.warnings, old.warnings);
        QCOMPARE(now.intReadings, old.intReadings);
        QCOMPARE(now.step.kind, old.step.kind);
        QCOMPARE(now.step.strWhy, old.step.strWhy);
        // The results are compared as the text made from them, and the number of commands
        // separately below.
        QCOMPARE(BiasResultText(now.step.result), BiasResultText(old.step.result));
        QCOMPARE(now.step.result.intCommands, old.step.result.intCommands);
    }

    // Abort during the soft start switches the filament off at once, through the ramp; esc
    // leaves it to the instrument, which is off; meanwhile only they are taken.
    void SoftStartStops_data()
    {
        QTest::addColumn<bool>("blnEsc");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<int>("intState");
        // A ramp of 3 s has sent two steps by 1.5 s. Abort adds the command with zeros at its end,
        // and no further step of the ramp may come between.
        QTest::newRow("abort") << false
                               << QStringList{"400000000000000035", "400000000000000046",
                                              "400000000000000000"}
                               << int(RunIdle);
        QTest::newRow("esc") << true << QStringList{"400000000000000035", "400000000000000046", "'"}
                             << int(RunIdle);
    }
    void SoftStartStops()
    {
        QFETCH(bool, blnEsc);
        QFETCH(QStringList, wire);
        QFETCH(int, intState);
        SessionRig rig;
        TwinCase c = Plain();
        c.protection.dblSoftStart = 3;
        QVERIFY(rig.session.SwitchOnFilament(c.setup, c.meas, c.protection));
        rig.loop.RunUntil(1001.5); // in the wait after the second step
        QVERIFY(rig.session.InRun() && rig.session.Heating());
        // The state already says filament on while it is still heating. Heating() is what tells
        // the ramp from a finished start.
        QCOMPARE(rig.session.State(), RunFilamentOn);
        QVERIFY(!rig.session.StartRun(SessionRig::SnapshotOf(c)));
        QVERIFY(!rig.session.StartBiasTest(BiasSetup()));
        QVERIFY(blnEsc ? rig.session.Escape() : rig.session.Abort());
        rig.loop.Run();
        QStringList got;
        for (const auto& cmd : rig.instrument.commands)
            got << QString::fromLatin1(cmd.text);
        // The instrument counts escapes apart from its commands, so they are added to the list by
        // hand. Their place on the wire is not seen from this list; a command sent after esc would
        // still show up as one entry too many.
        for (int n = 0; n < rig.instrument.intEscapes; ++n)
            got << "'";
        QCOMPARE(got, wire);
        // The last character has the time of the button press, so the stop came without a wait and
        // the rest of the ramp sent nothing later.
        QCOMPARE(rig.instrument.bytes.last().dblAt, 1001.5); // at once
        QCOMPARE(rig.session.State(), intState);
        QVERIFY(!rig.session.InRun() && !rig.session.Heating() && rig.session.AtRest());
        QVERIFY(rig.listener.warnings.isEmpty());
    }

    // The bias test stopped, or given up by esc in the middle of a result wait: Stop sends the
    // idle after the reading in progress; esc goes out at once and nothing follows it; Abort
    // and the other commands are refused meanwhile.
    void BiasStops_data()
    {
        QTest::addColumn<bool>("blnEsc");
        QTest::newRow("stop") << false;
        QTest::newRow("esc in a result wait") << true;
    }
    void BiasStops()
    {
        QFETCH(bool, blnEsc);
        SessionRig rig;
        rig.Click(Plain()); // filament on
        SimOptions options;
        options.strTube = "12AU7";
        // The click above still goes to the rig's scripted instrument. From the onWrite below on,
        // the simulator answers in its place, so it sees the bias test's commands but not the
        // filament's.
        SimInstrument sim(options);
        QList<ScriptedInstrument::Byte> bytes;
        // The fourth point command's result comes 5 s late.
        std::unique_ptr<SessionTimer> late;
        std::string strLate;
        late = rig.loop.NewTimer([&] { rig.port.Feed(QByteArray::fromStdString(strLate)); });
        int intCommands = 0;
        rig.port.onWrite = [&](char c) {
            bytes << ScriptedInstrument::Byte{c, rig.clock.dblNow};
            std::string strBack = sim.Receive(c, rig.clock.dblNow * 1000);
            // More than one character back means an echo with a result behind it, which marks the
            // end of a point command; relays and idle return no result. For the fourth point the
            // echo is passed on at once and the rest held back for 5 s.
            if (strBack.size() > 1 && ++intCommands == 4) {
                rig.port.Feed(QByteArray::fromStdString(strBack.substr(0, 1)));
                strLate = strBack.substr(1);
                late->Start(5);
                return;
            }
            rig.port.Feed(QByteArray::fromStdString(strBack));
        };
        int intReadings = 0;
        BiasStep ended;
        int intEnded = 0;
        QObject::connect(&rig.session, &RunSession::BiasProgress,
                         [&](const BiasTest&, const BiasReading&) {
                             // Stop is called from the signal of the third reading, so the test
                             // ends with three points and the late fourth result is not reached.
                             if (++intReadings == 3 && !blnEsc)
                                 rig.session.StopBiasTest();
                         });
        QObject::connect(&rig.session, &RunSession::BiasEnded, [&](const BiasStep& step) {
            ended = step;
            ++intEnded;
        });
        BiasSetup setup;
        setup.dblVa = 250;
        setup.dblIa = 10.5;
        setup.dblVf = 6.3;
        setup.dblPaMax = 5.5;
        QVERIFY(rig.session.StartBiasTest(setup));
        QVERIFY(rig.session.InRun());
        // Abort belongs to measurement runs and is refused here; the bias test is ended by
        // StopBiasTest() or esc.
        QVERIFY(!rig.session.Abort());
        QVERIFY(!rig.session.StartRun(SessionRig::SnapshotOf(Plain())));
        QVERIFY(!rig.session.StartBiasTest(setup));
        if (blnEsc) {
            // Runs until the fourth point command has been sent and then 1 s further, so esc falls
            // into the 5 s wait. The result still arrives afterwards, and the count of 3 readings
            // below shows that it is dropped.
            rig.loop.Run([&] { return intCommands == 4; });
            rig.loop.RunUntil(rig.clock.dblNow + 1);
            QVERIFY(rig.session.Escape());
            QCOMPARE(bytes.last().c, '\'');
        }
        rig.loop.Run();
        QCOMPARE(intEnded, 1);
        // Stop and esc end alike for the listener, as Failed with this reason and without a
        // warning. They differ in what follows on the wire and in the state.
        QCOMPARE(ended.kind, BiasStep::Kind::Failed);
        QCOMPARE(ended.strWhy, std::string("The bias test was stopped"));
        QVERIFY(rig.session.AtRest() && !rig.session.InRun());
        QStringList received;
        for (const SimCommandRecord& r : sim.Commands())
            received << QString::fromStdString(r.strReceived);
        if (blnEsc) {
            QCOMPARE(bytes.last().c, '\''); // nothing after it, not the idle
            QCOMPARE(rig.session.State(), RunIdle);
            QCOMPARE(intReadings, 3);
        } else {
            RunStatus idle;
            idle.dblFilamentVf = 6.3;
            idle.blnRangeRelais = setup.blnRangeRelais;
            // The idle must keep the heater voltage and the relay range of the test, so the
            // expected text is built from the same set-up.
            QCOMPARE(received.last(), IdleCommand(idle));
            QCOMPARE(received.size(), 1 + 3 + 1); // relays, three points, the idle
            QCOMPARE(rig.session.State(), RunFilamentOn);
        }
        QVERIFY(rig.listener.warnings.isEmpty());
    }
};

// The main function creates an application object without a GUI, so the tests run on machines
// without a display. The moc include below is needed because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TstRunSession)
#include "tst_runsession.moc"
