#include <QStringList>

#include "EchoProtocol.h"
#include "FakeClock.h"
#include "FakePump.h"
#include "FakeSerialPort.h"
#include "FakeView.h"
#include "FieldCommit.h"
#include "MeasTypes.h"
#include "PtyPeer.h"
#include "QtSerialPort.h"
#include "RunControl.h"
#include "SerialLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

// What the user is left with after a fault: the link back in step, a port that cannot be
// opened, the warnings of a lock or of missing access, the stepping field's empty parts.
class TstFaults : public QObject
{
    Q_OBJECT
private slots:
    void BackInStepAfterFault_data();
    void BackInStepAfterFault();
    void BackInStepAfterEsc();
    void StaleBytesDropped_data();
    void StaleBytesDropped();
    void DiscardOnRealPort();
    void PortCannotBeOpened_data();
    void PortCannotBeOpened();
    void PortLockedByRunningProgram();
    void StalePortLockRemoved();
    void LockTexts();
    void DeviceGroupAccess();
    void SteppingFieldBlanks_data();
    void SteppingFieldBlanks();
};

namespace
{

const QString WarnNoEcho =
    QStringLiteral("Error, Orvalo failed to echo character in reasonable time");
const QString WarnWrongEcho = QStringLiteral("Error, Orvalo echoed the wrong character");
const QString WarnAborted =
    QStringLiteral("The measurement was aborted due to a communication problem with the Orvalo");
const QString WarnNonNumeric =
    QStringLiteral("Stepping var contains non-numeric values (decimal separator '.')");
const QByteArray Result = QByteArray("000100004000800020") + "01F200F903000200";

// Waits that pass at once on the fake clock.
class QuickPump : public FakePump
{
public:
    explicit QuickPump(FakeClock& clock) : clock(clock) {}
    FakeClock& clock;
    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override
    {
        if (!blnStop())
            clock.Advance(dblSeconds);
        return true;
    }
};

// The instrument on the fake port: echoes every character and answers each measure command
// with a result. fault(command, character, c), both counted from 0 over the whole test, may
// answer one character otherwise; the escape character is echoed when blnEchoEsc is set.
struct Instrument {
    FakeSerialPort& port;
    QList<QByteArray> commands;
    QByteArray partial;
    bool blnEchoEsc = false;
    std::function<std::optional<QByteArray>(int, int, char)> fault;

    explicit Instrument(FakeSerialPort& port) : port(port)
    {
        port.onWrite = [this](char c) { Receive(c); };
    }
    void Receive(char c)
    {
        if (c == '\'') {
            partial.clear();
            if (blnEchoEsc)
                port.Feed("'");
            return;
        }
        if (partial.isEmpty())
            commands << QByteArray();
        partial += c;
        commands.last() = partial;
        const int intCommand = static_cast<int>(commands.size()) - 1;
        const int intChar = static_cast<int>(partial.size()) - 1;
        if (fault) {
            if (const std::optional<QByteArray> answer = fault(intCommand, intChar, c)) {
                port.Feed(*answer);
                partial.clear();
                return;
            }
        }
        port.Feed(QByteArray(1, c));
        if (partial.size() == 18) {
            if (partial.startsWith("10"))
                port.Feed(Result);
            partial.clear();
        }
    }
    QStringList CodesFrom(int intFrom) const
    {
        QStringList out;
        for (int n = intFrom; n < commands.size(); ++n)
            out << QString::fromLatin1(commands[n].left(2));
        return out;
    }
};

// Type 2, Va 20..200 in 3 intervals, one curve: four points per run at delay 0.
struct Fixture {
    FakeClock clock;
    FakeSerialPort port{clock};
    LinkIo io{port, clock, {"/dev/com1", "/dev/com2", "/dev/com3", "/dev/com4"}};
    FakeView view;
    QuickPump pump{clock};
    AppState st;
    Instrument instrument{port};

    Fixture()
    {
        st.setup.intMeasType = 2;
        st.setup.dblVar1Start = 20;
        st.setup.dblVar1Stop = 200;
        st.setup.intNintervals = 3;
        st.setup.intVar2Count = 1;
        st.setup.dblVar2[0] = -2;
        st.setup.dblConst1 = 200;
        st.setup.dblConst2 = 6.3;
        st.setup.dblDelay = 0;
        view.C(Ctl::cboComNumber).intIndex = 0;
        SetRunState(st.run, view, pump, RunIdle);
    }
    int Measured() const
    {
        int n = 0;
        while (st.tables.dblMatrix.Curve(n) > 0)
            ++n;
        return n;
    }
};

// A process id that ran on this computer and has ended.
qint64 EndedPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Writes a lock file in QLockFile's layout: process id, program, host.
void WriteLock(const QString& strPath, qint64 intPid, const QString& strApp, const QString& strHost)
{
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("%1\n%2\n%3\n").arg(intPid).arg(strApp, strHost).toUtf8());
}

// The lock folder QSerialPort uses here: the first of the usual ones this user may write.
QString WritableLockDir()
{
    for (const QString& strDir : SerialLockDirs())
        if (::access(QFile::encodeName(strDir).constData(), W_OK) == 0)
            return strDir;
    return {};
}

} // namespace

// A fault leaves characters in the receive buffer: an echo after its timeout, or the result
// behind a wrong last echo. The next run discards them at its first command and measures
// every point without a warning, sending nothing more than a healthy run.
void TstFaults::BackInStepAfterFault_data()
{
    QTest::addColumn<int>("intFaultChar");
    QTest::addColumn<bool>("blnLate"); // else a wrong echo with the result behind it
    QTest::addColumn<QString>("strWarning");
    QTest::newRow("late echo") << 5 << true << WarnNoEcho;
    QTest::newRow("wrong last echo, result behind it") << 17 << false << WarnWrongEcho;
}

void TstFaults::BackInStepAfterFault()
{
    QFETCH(int, intFaultChar);
    QFETCH(bool, blnLate);
    QFETCH(QString, strWarning);
    Fixture f;
    // Commands: 0 filament, 1 relays, 2.. the points; the second point fails.
    QByteArray late;
    f.instrument.fault = [&](int intCommand, int intChar, char c) -> std::optional<QByteArray> {
        if (intCommand != 3 || intChar != intFaultChar)
            return std::nullopt;
        if (blnLate) {
            late = QByteArray(1, c);
            return QByteArray();
        }
        return QByteArray(1, char(c ^ 0x20)) + Result;
    };
    // The late echo comes while the warning is shown.
    f.view.onWarning = [&](const QString&) {
        f.port.Feed(late);
        late.clear();
    };
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    QCOMPARE(f.view.warnings, (QStringList{strWarning, WarnAborted}));
    QCOMPARE(f.Measured(), 1);
    // After either fault the idle goes out once the line is quiet, what waits is dropped
    // before it, and the echo that comes late, while the warning is shown, waits for the next
    // run.
    QCOMPARE(f.port.InBufferCount() > 0, blnLate);
    QCOMPARE(f.instrument.commands.last().left(2), QByteArray("20"));

    f.view.warnings.clear();
    const int intFrom = static_cast<int>(f.instrument.commands.size());
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    QCOMPARE(f.view.warnings, QStringList());
    QCOMPARE(f.Measured(), 4);
    QCOMPARE(f.instrument.CodesFrom(intFrom), (QStringList{"34", "10", "10", "10", "10", "20"}));
    QCOMPARE(f.port.InBufferCount(), 0);
    QCOMPARE(f.st.run.intRunState, RunFilamentOn);
}

// esc: the instrument's answer to the escape character is no echo of the next command.
void TstFaults::BackInStepAfterEsc()
{
    Fixture f;
    f.instrument.blnEchoEsc = true;
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
    cmdEsc_Click(f.st, f.view, f.pump, f.io);
    QCOMPARE(f.port.InBufferCount(), 1);
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    QCOMPARE(f.view.warnings, QStringList());
    QCOMPARE(f.port.written, QByteArray("40000000000000006A400000000000000000'"
                                        "40000000000000006A"));
    QCOMPARE(f.st.run.intRunState, RunFilamentOn);
}

// Bytes the instrument did not send in answer to the command at hand: stray ones after a good
// exchange, the CR LF after a result longer than 34 characters, one left by an earlier program
// that was killed. Each run measures every point with the wire traffic of a healthy run.
void TstFaults::StaleBytesDropped_data()
{
    QTest::addColumn<int>("intCommand"); // whose last echo brings the extra bytes; -1 none
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("before"); // waiting before the port is first opened
    QTest::newRow("stray after the filament command") << 0 << QByteArray("7x") << QByteArray();
    QTest::newRow("CR LF after a result") << 2 << Result + "\r\n" << QByteArray();
    QTest::newRow("left by a killed program") << -1 << QByteArray() << QByteArray("0");
}
void TstFaults::StaleBytesDropped()
{
    QFETCH(int, intCommand);
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, before);
    Fixture healthy;
    cmdMeasStart_Click(healthy.st, healthy.view, healthy.pump, healthy.io);
    cmdMeasStart_Click(healthy.st, healthy.view, healthy.pump, healthy.io);
    QCOMPARE(healthy.Measured(), 4);

    Fixture f;
    f.port.Feed(before);
    f.instrument.fault = [&](int intCmd, int intChar, char c) -> std::optional<QByteArray> {
        if (intCmd != intCommand || intChar != 17)
            return std::nullopt;
        return QByteArray(1, c) + extra;
    };
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    QCOMPARE(f.view.warnings, QStringList());
    QCOMPARE(f.Measured(), 4);
    QCOMPARE(f.port.written, healthy.port.written);
    QCOMPARE(f.st.tables.dblMatrix(3, ColIa), healthy.st.tables.dblMatrix(3, ColIa));
}

// On a real terminal the characters that wait are dropped wherever they wait: those already
// taken into the port's buffer and those still in the terminal's input queue.
void TstFaults::DiscardOnRealPort()
{
    PtyPeer peer;
    QVERIFY(peer.IsValid());
    QtSerialPort port;
    QString strError;
    QVERIFY2(port.Open(peer.SlavePath(), strError), qPrintable(strError));
    peer.Send("ab");
    for (int n = 0; n < 100 && port.InBufferCount() < 2; ++n)
        port.WaitForData(20);
    QCOMPARE(port.InBufferCount(), 2);
    peer.Send("cd");
    QThread::msleep(50); // no event loop: the two stay in the terminal's queue
    port.DiscardInput();
    QCOMPARE(port.InBufferCount(), 0);
    QVERIFY(!port.WaitForData(200));
    peer.Send("e");
    QVERIFY(port.WaitForData(2000));
    char c = 0;
    QVERIFY(port.Input(c));
    QCOMPARE(c, 'e');
}

// A port that cannot be opened: one open warning for the click, nothing sent, the filament
// state as it was; a run ends before its first point.
void TstFaults::PortCannotBeOpened_data()
{
    QTest::addColumn<int>("intState");
    QTest::addColumn<bool>("blnStart"); // else Abort
    QTest::addColumn<QString>("strCaption");
    QTest::newRow("turn on filament") << int(RunIdle) << true << "Turn on Filament";
    QTest::newRow("turn off filament") << int(RunFilamentOn) << false << "Measure Curve";
    QTest::newRow("measure curve") << int(RunFilamentOn) << true << "Measure Curve";
}

void TstFaults::PortCannotBeOpened()
{
    QFETCH(int, intState);
    QFETCH(bool, blnStart);
    QFETCH(QString, strCaption);
    Fixture f;
    SetRunState(f.st.run, f.view, f.pump, static_cast<RunState>(intState));
    f.port.strRefuse = QStringLiteral("No such file or directory");
    if (blnStart)
        cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
    else
        cmdMeasStop_Click(f.st, f.view, f.pump, f.io);

    QCOMPARE(f.view.warnings.size(), 1);
    QCOMPARE(f.view.warnings[0], QStringLiteral("The serial port COM1 (/dev/com1) could not be "
                                                "opened: No such file or directory"));
    QCOMPARE(f.port.opened, QStringList{"/dev/com1"});
    QCOMPARE(f.port.written, QByteArray());
    QCOMPARE(f.st.run.intRunState, intState);
    QCOMPARE(f.view.C(Ctl::cmdMeasStart).strText, strCaption);
    QVERIFY(f.view.C(Ctl::cmdMeasStart).blnVisible && f.view.C(Ctl::cmdMeasStart).blnEnabled);
    QVERIFY(!f.view.C(Ctl::lblInProgress).blnVisible);
    QCOMPARE(f.view.intDrawCount, 0);
    QCOMPARE(f.Measured(), 0);
}

// Another program holds the port's lock (here: this test, through QLockFile, in the folder
// QSerialPort uses): the warning names that process; the port opens once the lock is gone.
void TstFaults::PortLockedByRunningProgram()
{
    const QString strDir = WritableLockDir();
    if (strDir.isEmpty())
        QSKIP("no lock folder may be written here");
    PtyPeer peer;
    QVERIFY(peer.IsValid());
    QtSerialPort port;
    MonotonicClock clock;
    FakeView view;
    view.C(Ctl::cboComNumber).intIndex = 0;
    LinkIo io{port, clock, {peer.SlavePath(), QString(), QString(), QString()}};
    {
        QLockFile lock(QDir(strDir).filePath(SerialLockName(peer.SlavePath())));
        QVERIFY(lock.tryLock(0));
        QVERIFY(!OpenPort(view, io));
    }
    QCOMPARE(view.warnings.size(), 1);
    const QString strOwner = QStringLiteral("is in use by another program (process %1, %2)")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QCoreApplication::applicationName());
    QVERIFY2(view.warnings[0].contains(strOwner), qPrintable(view.warnings[0]));
    QVERIFY(view.warnings[0].contains(peer.SlavePath()));
    QVERIFY(OpenPort(view, io));
    QCOMPARE(view.warnings.size(), 1);
}

// A lock left behind by a process that has ended: the port opens and the lock is this
// program's own; in a folder of the test's, the lock is found as stale and removed.
void TstFaults::StalePortLockRemoved()
{
    const QString strDir = WritableLockDir();
    if (strDir.isEmpty())
        QSKIP("no lock folder may be written here");
    PtyPeer peer;
    QVERIFY(peer.IsValid());
    const qint64 intEnded = EndedPid();
    const QString strPath = QDir(strDir).filePath(SerialLockName(peer.SlavePath()));
    WriteLock(strPath, intEnded, QStringLiteral("orvalo"), QSysInfo::machineHostName());
    QtSerialPort port;
    QString strError;
    const bool blnOpened = port.Open(peer.SlavePath(), strError);
    if (!blnOpened)
        QFile::remove(strPath);
    QVERIFY2(blnOpened, qPrintable(strError));
    QCOMPARE(FindSerialLock(peer.SlavePath()).intPid, QCoreApplication::applicationPid());
    port.Close();
    QVERIFY(FindSerialLock(peer.SlavePath()).strPath.isEmpty());

    QTemporaryDir dir;
    const QString strOwn = dir.filePath(QStringLiteral("LCK..ttyUSB0"));
    WriteLock(strOwn, intEnded, QStringLiteral("orvalo"), QSysInfo::machineHostName());
    const SerialLock stale = FindSerialLock(QStringLiteral("/dev/ttyUSB0"), {dir.path()});
    QCOMPARE(stale.strPath, strOwn);
    QVERIFY(stale.blnStale);
    QVERIFY(RemoveStaleSerialLock(stale));
    QVERIFY(!QFile::exists(strOwn));
    // A running owner's lock is never removed.
    WriteLock(strOwn, QCoreApplication::applicationPid(), QStringLiteral("x"), QString());
    const SerialLock live = FindSerialLock(QStringLiteral("/dev/ttyUSB0"), {dir.path()});
    QVERIFY(!live.blnStale);
    QVERIFY(!RemoveStaleSerialLock(live));
    QVERIFY(QFile::exists(strOwn));
}

// What the warning says for each kind of lock, read from real files in a folder of the test's.
void TstFaults::LockTexts()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("LCK..serial_by-id_usb-X"));
    const QString strDevice = QStringLiteral("/dev/serial/by-id/usb-X");
    const qint64 intEnded = EndedPid();
    const QString strHere = QSysInfo::machineHostName();
    struct Case {
        QByteArray content;
        QStringList named;
    };
    const QList<Case> cases = {
        {QStringLiteral("%1\nminicom\n%2\n")
             .arg(QCoreApplication::applicationPid())
             .arg(strHere)
             .toUtf8(),
         {QStringLiteral("is in use by another program (process %1, minicom)")
              .arg(QCoreApplication::applicationPid())}},
        {"1234\nminicom\nlab-pc\n",
         {"is in use by another program (process 1234 on lab-pc, minicom)"}},
        {QStringLiteral("%1\norvalo\n%2\n").arg(intEnded).arg(strHere).toUtf8(),
         {QStringLiteral("left behind by a program that no longer runs (process %1, orvalo)")
              .arg(intEnded),
          QStringLiteral("remove it with \""), QStringLiteral("rm ") + strPath}},
        {"", {"whose owner cannot be read", QStringLiteral("rm ") + strPath}},
    };
    for (const Case& c : cases) {
        QFile f(strPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        const QString strText = SerialLockText(FindSerialLock(strDevice, {dir.path()}));
        for (const QString& s : c.named)
            QVERIFY2(strText.contains(s), qPrintable(strText));
    }
    QVERIFY(FindSerialLock(QStringLiteral("/dev/ttyUSB1"), {dir.path()}).strPath.isEmpty());
}

// The group advice only where the group may read and write the device; otherwise a udev rule.
void TstFaults::DeviceGroupAccess()
{
    // A pseudo-terminal stands in for the adapter: a character device its owner may chmod.
    PtyPeer peer;
    QVERIFY(peer.IsValid());
    const QString strDevice = peer.SlavePath();
    const QByteArray path = QFile::encodeName(strDevice);

    QCOMPARE(::chmod(path.constData(), 0660), 0);
    const QString strJoin = DeviceGroupHint(strDevice);
    QVERIFY2(strJoin.contains(QStringLiteral("must be a member of the group")),
             qPrintable(strJoin));
    QVERIFY(strJoin.contains(strDevice));

    for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
        QCOMPARE(::chmod(path.constData(), mode), 0);
        const QString strRule = DeviceGroupHint(strDevice);
        QVERIFY2(!strRule.contains(QStringLiteral("must be a member")), qPrintable(strRule));
        QVERIFY(strRule.contains(QStringLiteral("no read and write access")));
        QVERIFY(strRule.contains(QStringLiteral("udev rule")));
    }
}

// The empty parts of the stepping list share one warning per commit; other rejected parts
// keep theirs.
void TstFaults::SteppingFieldBlanks_data()
{
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("strShown");
    QTest::newRow("twenty blanks between two values")
        << QStringLiteral("-1") + QString(20, ' ') + QStringLiteral("-2")
        << QStringList{WarnNonNumeric} << "-1 -2";
    QTest::newRow("a long pasted run of blanks")
        << QString(5000, ' ') << QStringList{WarnNonNumeric} << "-1";
    QTest::newRow("blanks around a word")
        << "  -1  x  -2  " << QStringList{WarnNonNumeric, WarnNonNumeric} << "-1 -2";
    QTest::newRow("blanks and a value out of range")
        << "-1   5   -2" << QStringList{WarnNonNumeric, "Stepping var has to be smaller than 0"}
        << "-1 -2";
}

void TstFaults::SteppingFieldBlanks()
{
    QFETCH(QString, strText);
    QFETCH(QStringList, warnings);
    QFETCH(QString, strShown);
    AppState st;
    FakeView view;
    view.C(Ctl::cboMeasType).intIndex = 2;
    cboMeasType_Click(st, view);
    view.warnings.clear();
    view.C(Ctl::txtVar2).strText = strText;
    CommitField(st, view, Ctl::txtVar2);
    QCOMPARE(view.warnings, warnings);
    QCOMPARE(view.Text(Ctl::txtVar2), strShown);
}

QTEST_GUILESS_MAIN(TstFaults)
#include "tst_faults.moc"
