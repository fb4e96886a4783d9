#include "EchoProtocol.h"

#include "LinkWarnings.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{

// The list entry's name as the user sees it in cboComNumber.
QString PortName(int intIndex)
{
    return QStringLiteral("COM%1").arg(intIndex + 1);
}

} // namespace

// A device lost in an earlier exchange was closed there, so this opens afresh.
bool OpenPortEntry(LinkIo& io, int intIndex, QString& strWarning)
{
    if (io.port.IsOpen())
        return true;
    if (intIndex < 0) {
        strWarning =
            QStringLiteral("The serial port could not be opened: no port is selected in the list");
        return false;
    }
    const QString strDevice =
        intIndex < static_cast<int>(io.strDevices.size()) ? io.strDevices[intIndex] : QString();
    if (strDevice.isEmpty()) {
        strWarning = QStringLiteral("The serial port %1 could not be opened: no device stands "
                                    "for it on this computer")
                         .arg(PortName(intIndex));
        return false;
    }
    QString strError;
    if (!io.port.Open(strDevice, strError)) {
        io.port.Close();
        strWarning = QStringLiteral("The serial port %1 (%2) could not be opened: %3")
                         .arg(PortName(intIndex), strDevice, strError);
        return false;
    }
    // The instrument sends nothing unasked: what waits now was left by an earlier program.
    io.port.DiscardInput();
    return true;
}

bool OpenPort(MainView& view, LinkIo& io)
{
    if (io.port.IsOpen())
        return true;
    QString strWarning;
    if (OpenPortEntry(io, view.ListIndex(Ctl::cboComNumber), strWarning))
        return true;
    view.ShowWarning(strWarning);
    return false;
}

namespace
{

// Waits until a character is there, the port is lost or dblTimeout seconds have passed since
// dblStart. The wait itself sleeps in the serial wait, never in the event loop.
bool WaitForCharacter(LinkIo& io, double dblStart, double dblTimeout)
{
    for (;;) {
        if (io.port.InBufferCount() > 0)
            return true;
        if (!io.port.IsOpen() || io.port.IsLost())
            return false;
        const double dblLeft = dblStart + dblTimeout - io.clock.Now();
        if (!(dblLeft > 0))
            return false;
        const int intMs = static_cast<int>(std::ceil(dblLeft * 1000.0));
        if (!io.port.WaitForData(intMs < 1 ? 1 : intMs) && io.port.IsLost())
            return false;
    }
}

// Ends an exchange on a lost device: the port is closed so the next exchange opens it again.
void DropLostPort(LinkIo& io)
{
    if (io.port.IsLost())
        io.port.Close();
}

// Marks an exchange in progress for its whole duration. An exchange that starts inside another
// would put its characters between the other's: the handlers ask InstrumentFree first, and a
// debug build stops here if one did not.
class ExchangeMark
{
public:
    explicit ExchangeMark(LinkIo& io) : io(io)
    {
        assert(!io.blnExchange && "an exchange started while another was in progress");
        io.blnExchange = true;
    }
    ~ExchangeMark() { io.blnExchange = false; }
    ExchangeMark(const ExchangeMark&) = delete;
    ExchangeMark& operator=(const ExchangeMark&) = delete;

private:
    LinkIo& io;
};

} // namespace

void BackInStep(LinkIo& io)
{
    if (!io.blnOutOfStep)
        return;
    io.blnOutOfStep = false;
    if (io.port.IsOpen())
        io.port.DiscardInput();
}

void SndString(MainView& view, LinkIo& io, const QString& strCommandString, bool& blnFault)
{
    const ExchangeMark mark(io);
    const bool blnOpen = OpenPort(view, io);
    // The emptied labels are painted with the first character, not before it goes out.
    view.SetText(Ctl::lblStringSend, QString());
    view.SetText(Ctl::lblStringEcho, QString());
    io.intSent = 0;
    if (!blnOpen) {
        view.RepaintNow(Ctl::lblStringSend);
        view.RepaintNow(Ctl::lblStringEcho);
        blnFault = true;
        return;
    }

    // The instrument sends nothing unasked, so whatever waits before the first character (a
    // late echo, the end of an overlong result) is no echo of this command.
    io.port.DiscardInput();
    io.blnOutOfStep = false;

    QString strSent, strEcho;
    // A text shorter than 18 characters sends what it has: there is nothing to echo beyond.
    const int intCount = std::min<int>(CommandLength, static_cast<int>(strCommandString.size()));
    for (int p = 0; p < intCount; ++p) {
        if (blnFault)
            break;
        const QChar qc = strCommandString.at(p);
        const char c = static_cast<char>(qc.toLatin1());
        strSent += qc;
        // The character goes out as soon as the previous echo has been checked; the labels of
        // both are repainted while it travels to the instrument and back.
        const bool blnWritten = io.port.Write(c);
        io.intSent += blnWritten;
        const double dblStart = io.clock.Now();
        view.SetText(Ctl::lblStringSend, strSent);
        view.RepaintNow(Ctl::lblStringSend);
        view.RepaintNow(Ctl::lblStringEcho);
        char e = 0;
        if (!blnWritten || !WaitForCharacter(io, dblStart, EchoTimeout) || !io.port.Input(e)) {
            DropLostPort(io);
            io.blnOutOfStep = true;
            view.ShowWarning(WarnNoEcho);
            blnFault = true;
            break;
        }
        strEcho += QChar::fromLatin1(e);
        view.SetText(Ctl::lblStringEcho, strEcho);
        if (e != c) {
            io.blnOutOfStep = true;
            view.RepaintNow(Ctl::lblStringEcho); // the wrong character shows with the warning
            view.ShowWarning(WarnWrongEcho);
            blnFault = true;
        }
    }
    // The last echo of a whole command: painted now or with the display's next frame.
    if (!strEcho.isEmpty() && !blnFault)
        view.RepaintNow(Ctl::lblStringEcho);
}

void SndEsc(MainView& view, LinkIo& io)
{
    const ExchangeMark mark(io);
    if (!OpenPort(view, io))
        return;
    // The instrument's echo of the escape character, and whatever it was still sending, are
    // no answer to a later command.
    io.blnOutOfStep = true;
    if (!io.port.Write(EscChar))
        DropLostPort(io);
}

void RecString(MainView& view, LinkIo& io, QString& strResultString, bool& blnFault)
{
    const ExchangeMark mark(io);
    strResultString.clear();
    for (int p = 0; p < ResultLength; ++p) {
        if (blnFault)
            break;
        const double dblStart = io.clock.Now();
        // While the instrument is still sending, the window catches up on its repaints. While
        // it measures before it answers, the command's last characters, held back for the
        // display's frame, are painted when that frame comes, not only once the result starts.
        if (io.port.InBufferCount() == 0) {
            view.CatchUpRepaints();
            const double dblFrame = view.SecondsToRepaint();
            if (dblFrame >= 0 && !WaitForCharacter(io, io.clock.Now(), dblFrame))
                view.CatchUpRepaints();
        }
        char c = 0;
        if (!WaitForCharacter(io, dblStart, ResultCharTimeout) || !io.port.Input(c)) {
            DropLostPort(io);
            io.blnOutOfStep = true;
            view.ShowWarning(WarnInterrupted);
            blnFault = true;
            break;
        }
        strResultString += QChar::fromLatin1(c);
    }
}
