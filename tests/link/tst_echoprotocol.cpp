#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include "EchoProtocol.h"
#include "FakeLink.h"
#include "FakeSerialPort.h"
#include "FakeView.h"
#include "PtyPeer.h"
#include "QtSerialPort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <cerrno>
#include <cstring>

// The echo protocol against a real pseudo-terminal (QtSerialPort, the monotonic clock) and,
// for the long timeouts, against the scripted port with a fake clock.
class TstEchoProtocol : public QObject
{
    Q_OBJECT
private slots:
    void sndString_data();
    void sndString();
    void repaintsFollowTheWrites_data();
    void repaintsFollowTheWrites();
    void resultWaitLetsWindowCatchUp_data();
    void resultWaitLetsWindowCatchUp();
    void faultAlreadySet();
    void recStringAfterMeasure();
    void echoTimeoutFakeClock();
    void resultStopsAfter20();
    void recStringWithFaultSet();
    void openFails_data();
    void openFails();
    void openFailsThenNextExchangeOpens();
    void laterPortChoiceIgnored();
    void deviceLostDuringEcho();
    void deviceLostDuringResult();
    void deviceLostWhileIdle();
    void escape();
    void escapeCannotOpen();
    void staleBytesDropped_data();
    void staleBytesDropped();
    void groupHint();
    void nameTooLong();
};

namespace
{

const QString Cmd = QStringLiteral("1001F200F902AD006A");
const QString Result34 = QStringLiteral("000200010000800040") + QStringLiteral("01F200F903000200");
const QString NoEcho = QStringLiteral("Error, Orvalo failed to echo character in reasonable time");
const QString WrongEcho = QStringLiteral("Error, Orvalo echoed the wrong character");
const QString Interrupted =
    QStringLiteral("Error, The result string from the Orvalo was interrupted");

enum class Answer { Echo, WrongFifth, Silent };

PtyPeer::Responder Responder(Answer answer)
{
    switch (answer) {
    case Answer::Echo:
        return PtyPeer::Echo();
    case Answer::WrongFifth:
        return [](char c, const QByteArray& got) {
            return QByteArray(1, got.size() == 5 ? char(c + 1) : c);
        };
    case Answer::Silent:
        break;
    }
    return [](char, const QByteArray&) { return QByteArray(); };
}

// The instrument's side of a measuring command: every character echoed, and after each 18th
// the 34-character result.
PtyPeer::Responder Instrument()
{
    return [](char c, const QByteArray& got) {
        QByteArray answer(1, c);
        if (got.size() % 18 == 0)
            answer += Result34.toLatin1();
        return answer;
    };
}

// How long the peer's thread may take, on a loaded machine, to answer or to hang up.
constexpr int PeerTimeoutMs = 20000;

// A link over a real pseudo-terminal, COM1 being the peer's device.
struct PtyLink {
    explicit PtyLink(PtyPeer::Responder responder) : peer(std::move(responder))
    {
        view.C(Ctl::cboComNumber).intIndex = 0;
    }
    PtyPeer peer;
    QtSerialPort port;
    MonotonicClock clock;
    FakeView view;
    LinkIo io{port, clock, {peer.SlavePath(), QString(), QString(), QString()}};
};

} // namespace

void TstEchoProtocol::sndString_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("echoLabel");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("full echo") << int(Answer::Echo) << Cmd << Cmd << Cmd << QStringList();
    QTest::newRow("wrong 5th echo") << int(Answer::WrongFifth) << Cmd << Cmd.left(5)
                                    << QStringLiteral("1001G") << QStringList{WrongEcho};
    QTest::newRow("longer than 18")
        << int(Answer::Echo) << Cmd + QStringLiteral("XYZ") << Cmd << Cmd << QStringList();
    QTest::newRow("no echo") << int(Answer::Silent) << Cmd << Cmd.left(1) << QString()
                             << QStringList{NoEcho};
}

void TstEchoProtocol::sndString()
{
    QFETCH(int, answer);
    QFETCH(QString, command);
    QFETCH(QString, written);
    QFETCH(QString, echoLabel);
    QFETCH(QStringList, warnings);

    PtyLink link(Responder(static_cast<Answer>(answer)));
    QVERIFY(link.peer.IsValid());
    bool blnFault = false;
    SndString(link.view, link.io, command, blnFault);

    QCOMPARE(link.view.warnings, warnings);
    QCOMPARE(blnFault, !warnings.isEmpty());
    QCOMPARE(link.view.Text(Ctl::lblStringSend), written);
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), echoLabel);
    // Whatever the peer may have got late, nothing beyond the failing position was written.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromLatin1(link.peer.Received()), written, PeerTimeoutMs);
    QTest::qWait(20);
    QCOMPARE(QString::fromLatin1(link.peer.Received()), written);
    QVERIFY(link.port.IsOpen());
}

void TstEchoProtocol::repaintsFollowTheWrites_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("echoes");
    QTest::addColumn<QStringList>("expected");

    // Each character goes out first; the labels of it and of the previous echo are repainted
    // while it travels, so no repaint sits between an echo and the next character.
    QTest::newRow("whole command") << QStringLiteral("ab") << QByteArray("ab")
                                   << QStringList{"text:lblStringSend=",
                                                  "text:lblStringEcho=",
                                                  "write:a",
                                                  "text:lblStringSend=a",
                                                  "repaint:lblStringSend",
                                                  "repaint:lblStringEcho",
                                                  "text:lblStringEcho=a",
                                                  "write:b",
                                                  "text:lblStringSend=ab",
                                                  "repaint:lblStringSend",
                                                  "repaint:lblStringEcho",
                                                  "text:lblStringEcho=ab",
                                                  "repaint:lblStringEcho"};
    // A wrong echo is repainted before its warning, and nothing more is written.
    QTest::newRow("wrong second echo") << QStringLiteral("abc") << QByteArray("aX")
                                       << QStringList{"text:lblStringSend=",
                                                      "text:lblStringEcho=",
                                                      "write:a",
                                                      "text:lblStringSend=a",
                                                      "repaint:lblStringSend",
                                                      "repaint:lblStringEcho",
                                                      "text:lblStringEcho=a",
                                                      "write:b",
                                                      "text:lblStringSend=ab",
                                                      "repaint:lblStringSend",
                                                      "repaint:lblStringEcho",
                                                      "text:lblStringEcho=aX",
                                                      "repaint:lblStringEcho",
                                                      "warn:" + WrongEcho};
}

void TstEchoProtocol::repaintsFollowTheWrites()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, echoes);
    QFETCH(QStringList, expected);

    FakeLink link;
    link.port.onWrite = [&](char c) {
        link.view.log << QStringLiteral("write:") + QLatin1Char(c);
        link.port.Feed(QByteArray(1, echoes.at(link.port.written.size() - 1)));
    };
    link.view.C(Ctl::lblStringSend).strText = QStringLiteral("old");
    bool blnFault = false;
    SndString(link.view, link.io, command, blnFault);
    QCOMPARE(link.view.log, expected);
    QCOMPARE(blnFault, echoes != "ab");
    QCOMPARE(link.port.written, QByteArray("ab")); // never the third after a wrong echo
}

void TstEchoProtocol::resultWaitLetsWindowCatchUp_data()
{
    QTest::addColumn<bool>("resultSent");
    QTest::addColumn<double>("repaintDue");
    QTest::addColumn<QStringList>("afterCommand");

    // A result already waiting is read straight through; while the link has to wait, the
    // window may catch up, before the wait and not after the character it waited for. When a
    // repaint waits for the display's frame, the wait wakes for that frame once, so the
    // command's last characters show while the instrument measures.
    QTest::newRow("result waiting") << true << -1.0 << QStringList{};
    QTest::newRow("result waiting, repaint due") << true << 0.016 << QStringList{};
    QTest::newRow("no result") << false << -1.0 << QStringList{"catchup", "warn:" + Interrupted};
    QTest::newRow("no result, repaint due")
        << false << 0.016 << QStringList{"catchup", "catchup", "warn:" + Interrupted};
}

void TstEchoProtocol::resultWaitLetsWindowCatchUp()
{
    QFETCH(bool, resultSent);
    QFETCH(double, repaintDue);
    QFETCH(QStringList, afterCommand);

    FakeLink link;
    link.port.onWrite = [&](char c) {
        link.port.Feed(QByteArray(1, c));
        if (resultSent && link.port.written.size() == Cmd.size())
            link.port.Feed(Result34.toLatin1());
    };
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    link.view.log.clear();
    link.view.dblRepaintDue = repaintDue;
    QString strResult;
    RecString(link.view, link.io, strResult, blnFault);
    QCOMPARE(link.view.log, afterCommand);
    QCOMPARE(strResult, resultSent ? Result34 : QString());
}

void TstEchoProtocol::faultAlreadySet()
{
    PtyLink link(PtyPeer::Echo());
    link.view.C(Ctl::lblStringSend).strText = QStringLiteral("old send");
    link.view.C(Ctl::lblStringEcho).strText = QStringLiteral("old echo");
    bool blnFault = true;
    SndString(link.view, link.io, Cmd, blnFault);

    QVERIFY(blnFault);
    QVERIFY(link.port.IsOpen());
    QCOMPARE(link.view.Text(Ctl::lblStringSend), QString());
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), QString());
    QVERIFY(link.view.warnings.isEmpty());
    QTest::qWait(20);
    QCOMPARE(link.peer.Received(), QByteArray());
}

void TstEchoProtocol::recStringAfterMeasure()
{
    PtyLink link(Instrument());
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QString strResult = QStringLiteral("stale");
    RecString(link.view, link.io, strResult, blnFault);

    QVERIFY(!blnFault);
    QVERIFY(link.view.warnings.isEmpty());
    QCOMPARE(strResult, Result34);
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), Cmd);

    // A second point on the same open port.
    SndString(link.view, link.io, Cmd, blnFault);
    RecString(link.view, link.io, strResult, blnFault);
    QVERIFY(!blnFault);
    QCOMPARE(strResult, Result34);
    QCOMPARE(link.peer.Received(), (Cmd + Cmd).toLatin1());
}

void TstEchoProtocol::echoTimeoutFakeClock()
{
    FakeLink link;
    const double dblStart = link.clock.Now();
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);

    QVERIFY(blnFault);
    QCOMPARE(link.view.warnings, QStringList{NoEcho});
    QCOMPARE(link.port.written, QByteArray("1"));
    QCOMPARE(link.view.Text(Ctl::lblStringSend), QStringLiteral("1"));
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), QString());
    const double dblWaited = link.clock.Now() - dblStart;
    QVERIFY2(dblWaited >= 2.5 && dblWaited <= 3.5, qPrintable(QString::number(dblWaited)));
}

void TstEchoProtocol::resultStopsAfter20()
{
    FakeLink link;
    link.port.blnOpen = true;
    link.port.Feed(Result34.left(20).toLatin1());
    const double dblStart = link.clock.Now();
    bool blnFault = false;
    QString strResult;
    RecString(link.view, link.io, strResult, blnFault);

    QVERIFY(blnFault);
    QCOMPARE(strResult, Result34.left(20));
    QCOMPARE(link.view.warnings, QStringList{Interrupted});
    const double dblWaited = link.clock.Now() - dblStart;
    QVERIFY2(dblWaited >= 29.5 && dblWaited <= 30.5, qPrintable(QString::number(dblWaited)));
    QVERIFY(link.view.Logged(QStringLiteral("text:")).isEmpty()); // the panel is not touched
}

void TstEchoProtocol::recStringWithFaultSet()
{
    FakeLink link;
    link.port.blnOpen = true;
    link.port.Feed("0002");
    bool blnFault = true;
    QString strResult = QStringLiteral("stale");
    RecString(link.view, link.io, strResult, blnFault);
    QCOMPARE(strResult, QString());
    QVERIFY(link.view.warnings.isEmpty());
    QCOMPARE(link.port.InBufferCount(), 4);
}

void TstEchoProtocol::openFails_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("named"); // what the open warning must name

    QTest::newRow("absent device")
        << 0 << QStringLiteral("/dev/orvalo-absent") << QStringList{"COM1", "/dev/orvalo-absent"};
    QTest::newRow("COM2 absent") << 1 << QStringLiteral("/nonexistent/ttyX")
                                 << QStringList{"COM2", "/nonexistent/ttyX"};
    QTest::newRow("nothing selected")
        << -1 << QStringLiteral("/dev/orvalo-absent") << QStringList{"no port is selected"};
    QTest::newRow("entry without device") << 2 << QString() << QStringList{"COM3"};
    QTest::newRow("index beyond the list") << 7 << QString() << QStringList{"COM8"};
}

void TstEchoProtocol::openFails()
{
    QFETCH(int, index);
    QFETCH(QString, device);
    QFETCH(QStringList, named);

    QtSerialPort port;
    MonotonicClock clock;
    FakeView view;
    view.C(Ctl::cboComNumber).intIndex = index;
    LinkIo io{port, clock, {}};
    if (index >= 0 && index < 4)
        io.strDevices[index] = device;
    bool blnFault = false;
    SndString(view, io, Cmd, blnFault);

    QVERIFY(blnFault);
    QCOMPARE(view.warnings.size(), 1);
    for (const QString& s : named)
        QVERIFY2(view.warnings[0].contains(s), qPrintable(view.warnings[0]));
    QVERIFY(!port.IsOpen());
    QCOMPARE(view.Text(Ctl::lblStringSend), QString());
}

void TstEchoProtocol::openFailsThenNextExchangeOpens()
{
    FakeLink link;
    link.port.EchoAll();
    link.port.strRefuse = QStringLiteral("Device or resource busy");
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(blnFault);
    QCOMPARE(link.view.warnings.size(), 1);
    QVERIFY(link.view.warnings[0].contains(QStringLiteral("Device or resource busy")));
    QVERIFY(link.view.warnings[0].contains(QStringLiteral("/dev/ttyS0")));
    QCOMPARE(link.port.written, QByteArray());

    link.port.strRefuse.clear();
    blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(!blnFault);
    QCOMPARE(link.port.opened, (QStringList{"/dev/ttyS0", "/dev/ttyS0"}));
    QCOMPARE(link.port.written, Cmd.toLatin1());
}

void TstEchoProtocol::laterPortChoiceIgnored()
{
    FakeLink link;
    link.port.EchoAll();
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    link.view.C(Ctl::cboComNumber).intIndex = 2; // COM3
    SndString(link.view, link.io, Cmd, blnFault);
    SndEsc(link.view, link.io);
    QVERIFY(!blnFault);
    QCOMPARE(link.port.opened, QStringList{"/dev/ttyS0"});
    QCOMPARE(link.port.written, (Cmd + Cmd + "'").toLatin1());
}

void TstEchoProtocol::deviceLostDuringEcho()
{
    PtyLink link(PtyPeer::Echo());
    QVERIFY(link.peer.IsValid());
    link.peer.HangUpOnByte(3);
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);

    QVERIFY(blnFault);
    QCOMPARE(link.view.warnings.join('|'), NoEcho);
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), Cmd.left(2));
    // The program may see the hang-up before the peer's thread has noted it.
    QTRY_VERIFY_WITH_TIMEOUT(link.peer.IsHungUp(), PeerTimeoutMs);
    // The loss was noticed (not just waited out): the port was closed for the next exchange.
    QVERIFY(!link.port.IsOpen());
    QVERIFY(link.port.IsLost());

    // The next exchange opens again. (A pseudo-terminal's number is free for reuse once it
    // is gone, so the path is replaced by one that cannot exist.)
    link.io.strDevices[0] = QStringLiteral("/nonexistent/pts");
    blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(blnFault);
    QCOMPARE(link.view.warnings.size(), 2);
    QVERIFY(link.view.warnings[1].contains(QStringLiteral("/nonexistent/pts")));
    QVERIFY(!link.port.IsOpen());
}

void TstEchoProtocol::deviceLostDuringResult()
{
    PtyLink link([](char c, const QByteArray& got) {
        QByteArray answer(1, c);
        if (got.size() == 18)
            answer += Result34.left(10).toLatin1();
        return answer;
    });
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY2(!blnFault, qPrintable(link.view.warnings.join('|')));
    // The ten characters reach the program before the device goes (a hang-up drops what is
    // still in flight).
    QDeadlineTimer deadline(PeerTimeoutMs);
    while (link.port.InBufferCount() < 10 && !deadline.hasExpired())
        link.port.WaitForData(50);
    QCOMPARE(link.port.InBufferCount(), 10);
    link.peer.HangUp();
    // No window events between the echo and the result, as in a run.
    deadline.setRemainingTime(PeerTimeoutMs);
    while (!link.peer.IsHungUp() && !deadline.hasExpired())
        QThread::msleep(1);
    QVERIFY(link.peer.IsHungUp());

    QString strResult;
    RecString(link.view, link.io, strResult, blnFault);
    QVERIFY(blnFault);
    QCOMPARE(link.view.warnings, QStringList{Interrupted});
    QCOMPARE(strResult, Result34.left(10));
    QVERIFY(!link.port.IsOpen());
}

void TstEchoProtocol::deviceLostWhileIdle()
{
    PtyLink link(PtyPeer::Echo());
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(!blnFault);
    link.peer.HangUp();
    // Between exchanges the window's event loop runs; the hung-up device is noticed and closed
    // there rather than left to keep the loop busy.
    QTRY_VERIFY_WITH_TIMEOUT(!link.port.IsOpen(), PeerTimeoutMs);
    QVERIFY(link.port.IsLost());

    link.io.strDevices[0] = QStringLiteral("/nonexistent/pts");
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(blnFault);
    QCOMPARE(link.view.warnings.size(), 1);
    QVERIFY(link.view.warnings[0].contains(QStringLiteral("/nonexistent/pts")));
}

void TstEchoProtocol::escape()
{
    PtyLink link(PtyPeer::Echo());
    SndEsc(link.view, link.io);
    QVERIFY(link.port.IsOpen());
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.Received(), QByteArray("'"), PeerTimeoutMs);
    QVERIFY(link.view.log.isEmpty()); // no label change, no warning

    // The echo of the escape waits in the buffer; the next command drops it before its first
    // character and is echoed whole.
    QTRY_COMPARE_WITH_TIMEOUT(link.port.InBufferCount() > 0 || link.port.WaitForData(10), true,
                              PeerTimeoutMs);
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(!blnFault);
    QCOMPARE(link.view.warnings, QStringList());
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), Cmd);
}

void TstEchoProtocol::escapeCannotOpen()
{
    FakeLink link;
    link.port.strRefuse = QStringLiteral("No such file or directory");
    SndEsc(link.view, link.io);
    QCOMPARE(link.view.warnings.size(), 1);
    QVERIFY(link.view.warnings[0].contains(QStringLiteral("COM1")));
    QVERIFY(link.view.warnings[0].contains(QStringLiteral("No such file or directory")));
    QCOMPARE(link.port.written, QByteArray());
    QCOMPARE(link.clock.Now(), 1000.0); // nothing waited for
}

// The instrument sends nothing unasked: bytes that wait when the port is opened (left by an
// earlier program) or before a command's first character (stray bytes, the end of an
// overlong result) are dropped, and the command is echoed whole.
void TstEchoProtocol::staleBytesDropped_data()
{
    QTest::addColumn<bool>("blnOpen");
    QTest::addColumn<QByteArray>("stale");
    QTest::newRow("one stray digit") << true << QByteArray("1");
    QTest::newRow("CR LF after a result") << true << QByteArray("\r\n");
    QTest::newRow("left before the port was opened") << false << QByteArray("0A");
}
void TstEchoProtocol::staleBytesDropped()
{
    QFETCH(bool, blnOpen);
    QFETCH(QByteArray, stale);
    FakeLink link;
    link.port.blnOpen = blnOpen;
    link.port.Feed(stale);
    if (!blnOpen) {
        QVERIFY(OpenPort(link.view, link.io));
        QCOMPARE(link.port.InBufferCount(), 0);
        link.port.Feed(stale);
    }
    link.port.EchoAll();
    bool blnFault = false;
    SndString(link.view, link.io, Cmd, blnFault);
    QVERIFY(!blnFault);
    QCOMPARE(link.view.warnings, QStringList());
    QCOMPARE(link.port.written, Cmd.toLatin1());
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), Cmd);
    QCOMPARE(link.port.InBufferCount(), 0);
}

// The group and udev advice is for character devices alone: not for a plain file, a folder or
// a path that is not there.
void TstEchoProtocol::groupHint()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(DeviceGroupHint(file.fileName()), QString());
    QCOMPARE(DeviceGroupHint(QDir::tempPath()), QString());
    QCOMPARE(DeviceGroupHint(QStringLiteral("/nonexistent/ttyX")), QString());
    const QString strHint = DeviceGroupHint(QStringLiteral("/dev/null"));
    QVERIFY2(strHint.contains(QStringLiteral("/dev/null")), qPrintable(strHint));
    QVERIFY(strHint.contains(QStringLiteral("group")));
}

// A device name longer than the system takes says so, not that a lock failed.
void TstEchoProtocol::nameTooLong()
{
    QtSerialPort port;
    QString strError;
    QVERIFY(!port.Open(QStringLiteral("/dev/") + QString(5000, QLatin1Char('x')), strError));
    QCOMPARE(strError, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
}

QTEST_GUILESS_MAIN(TstEchoProtocol)
#include "tst_echoprotocol.moc"
