#pragma once

#include "Form1.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <functional>

// The real window for tests and benchmarks. Its MainView calls stay as they are, except those that
// would block: a warning is recorded (shown in the real box too when blnRealWarnings, printed
// on standard error when blnPrintWarnings, then passed to onWarning), the data file's save
// dialog answers strSavePath after noting what it was asked, the plot's save dialog
// plotAnswer, the dialog that opens a data file strOpenPath. The plot's drawings and the run's
// event processing are counted and timed. With blnRealDialogs the three file dialogs are the
// window's own (a test answers them itself), still counted. A click on the start, Abort or esc
// button returns once the run session is at rest again (the events meanwhile processed as the
// program's own loop would), unless blnWaitForSession is cleared or the click came while such a
// wait runs: a test reads what the click did as it did when the run blocked its handler.
class TestWindow : public Form1
{
public:
    using Form1::Form1;

    QStringList warnings;
    QStringList notices;
    bool blnRealWarnings = false;
    bool blnPrintWarnings = false;
    std::function<void(const QString&)> onWarning; // what happens while the box would be open
    QString strSavePath;
    QString strAskedFolder, strAskedFilter;
    int intSaveAsked = 0;
    PlotFileChoice plotAnswer;
    int intPlotAsked = 0;
    QString strOpenPath;
    int intOpenAsked = 0;
    bool blnRealDialogs = false;
    bool blnWaitForSession = true;
    int intDraws = 0;
    double dblDrawSeconds = 0;

    void ShowWarning(const QString& strMessage) override
    {
        warnings << strMessage;
        if (blnPrintWarnings)
            std::fprintf(stderr, "warning: %s\n", qPrintable(strMessage));
        if (blnRealWarnings)
            Form1::ShowWarning(strMessage);
        if (onWarning)
            onWarning(strMessage);
    }
    // A notice is recorded, and shown in its real box too when blnRealWarnings.
    void ShowNotice(const QString& strMessage) override
    {
        notices << strMessage;
        if (blnRealWarnings)
            Form1::ShowNotice(strMessage);
    }
    QString AskSaveFileName(const QString& strFolder, const QString& strFilter) override
    {
        ++intSaveAsked;
        strAskedFolder = strFolder;
        strAskedFilter = strFilter;
        return blnRealDialogs ? Form1::AskSaveFileName(strFolder, strFilter) : strSavePath;
    }
    PlotFileChoice AskPlotFile() override
    {
        ++intPlotAsked;
        return blnRealDialogs ? Form1::AskPlotFile() : plotAnswer;
    }
    QString AskDataFile() override
    {
        ++intOpenAsked;
        return blnRealDialogs ? Form1::AskDataFile() : strOpenPath;
    }
    void RedrawPlot() override
    {
        ++intDraws;
        QElapsedTimer timer;
        timer.start();
        Form1::RedrawPlot();
        dblDrawSeconds += static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    }

    // The session's warnings as the window's: recorded (and shown, with blnRealWarnings), then
    // answered.
    void ShowSessionWarning(const QString& strMessage) override
    {
        ShowWarning(strMessage);
        Session().AnswerWarning();
    }
    void AfterInstrumentClick() override
    {
        if (!blnWaitForSession || intWaiting > 0)
            return;
        ++intWaiting;
        const QDeadlineTimer deadline(600000);
        while (!Session().AtRest() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // what the end of the run queued
        --intWaiting;
    }

    EventPump& Pump() override { return timedPump; }
    // Seconds spent in the once-per-point event processing of runs.
    double EventsSeconds() const { return timedPump.dblSeconds; }

private:
    int intWaiting = 0;
    // The window's own pump, with its event processing timed.
    class TimedPump : public EventPump
    {
    public:
        explicit TimedPump(EventPump& inner) : inner(inner) {}
        double dblSeconds = 0;
        void ProcessEvents() override
        {
            QElapsedTimer timer;
            timer.start();
            inner.ProcessEvents();
            dblSeconds += static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        }
        bool WaitEvents(double dblWait, const std::function<bool()>& blnStop) override
        {
            return inner.WaitEvents(dblWait, blnStop);
        }
        void WakeWaits() override { inner.WakeWaits(); }

    private:
        EventPump& inner;
    };
    TimedPump timedPump{Form1::Pump()};
};
