#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop. The handler itself only
// writes the signal's number into a pipe; a QSocketNotifier on the pipe's other end calls
// onSignal from the event loop, where the program can end as closing the window does. Once a
// signal has been taken, the default handling is back, so a second one ends the program at
// once. One watch at a time; the destructor puts the previous handlers back.
class SignalWatch : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatch(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~SignalWatch() override;

    // False when the pipe or a handler could not be set up; signals then end the program the
    // default way.
    bool IsWatching() const { return blnWatching; }

private:
    void OnReadable();
    void RestoreHandlers();

    std::function<void(int)> onSignal;
    QSocketNotifier* notifier = nullptr;
    bool blnWatching = false;
    bool blnRestored = false;
};
