#pragma once

#include <QtGlobal>
#include <functional>

// Calls onLost once when the platform reports that the connection to the display broke (the X
// server or the compositor went away). Qt ends the program right after saying so, without
// closing the window, so onLost is the last chance to leave the instrument safe; it runs
// inside that report and must not wait for window events. Every message is passed on to the
// handler that was there before. One watch at a time; the destructor puts that handler back.
class DisplayWatch
{
public:
    explicit DisplayWatch(std::function<void()> onLost);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // True for the platform's report of a broken display connection.
    static bool IsDisplayLost(QtMsgType type, const QString& strMessage);

private:
    QtMessageHandler previous = nullptr;
};
