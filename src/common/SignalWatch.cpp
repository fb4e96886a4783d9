/*
 * Turns termination signals into an ordinary callback on the event loop. The handler writes the
 * signal's number into a pipe, and the notifier on the read end wakes OnReadable, which puts the
 * earlier handlers back and then calls onSignal. The write end and the earlier handlers are shared
 * by the process, so one watch can exist at a time.
 */
#include "SignalWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace
{

constexpr std::array<int, 3> WatchedSignals = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the notifier; -1 while no watch exists.
volatile sig_atomic_t intWriteEnd = -1;
std::array<struct sigaction, WatchedSignals.size()> previous{};

extern "C" void HandleSignal(int intSignal)
{
    // Only what is safe in a handler: one byte into a non-blocking pipe.
    const int intSavedErrno = errno;
    const unsigned char b = static_cast<unsigned char>(intSignal);
    if (intWriteEnd >= 0) {
        [[maybe_unused]] const auto n = ::write(intWriteEnd, &b, 1);
    }
    errno = intSavedErrno;
}

} // namespace

SignalWatch::SignalWatch(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal(std::move(onSignal))
{
    // Non-blocking, so that a full pipe drops the byte instead of hanging the handler.
    int fds[2] = {-1, -1};
    if (intWriteEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    intWriteEnd = fds[1];
    notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalWatch::OnReadable);

    struct sigaction sa {
    };
    sa.sa_handler = HandleSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    blnWatching = true;
    // The call stands left of &&, so the remaining signals are still set after one fails.
    for (size_t k = 0; k < WatchedSignals.size(); ++k)
        blnWatching = ::sigaction(WatchedSignals[k], &sa, &previous[k]) == 0 && blnWatching;
}

SignalWatch::~SignalWatch()
{
    if (!notifier)
        return;
    // Handlers go first: a signal arriving later must not write to a closed descriptor.
    RestoreHandlers();
    const int intReadEnd = static_cast<int>(notifier->socket());
    delete notifier;
    ::close(intReadEnd);
    ::close(intWriteEnd);
    intWriteEnd = -1;
}

void SignalWatch::RestoreHandlers()
{
    if (blnRestored)
        return;
    blnRestored = true;
    for (size_t k = 0; k < WatchedSignals.size(); ++k)
        ::sigaction(WatchedSignals[k], &previous[k], nullptr);
}

void SignalWatch::OnReadable()
{
    unsigned char buf[16];
    // Several signals may have queued up; one read takes up to 16 and only the first is reported.
    const auto n = ::read(static_cast<int>(notifier->socket()), buf, sizeof buf);
    if (n <= 0 || blnRestored)
        return;
    // The program is ending now; a second signal takes the default way.
    RestoreHandlers();
    if (onSignal)
        onSignal(buf[0]);
}
