#pragma once

#include "AppState.h"
#include "Clock.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "PlotExport.h"
#include "SerialPort.h"
#include "Ui.h"
#include "WindowEventPump.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class PlotPicture;
class PlotView;
class RepaintPacer;
class QMenu;

// The one window. It owns the program state, the clock, the serial port, the event pump and the
// plot's picture, implements Ui over its widgets and passes every control event to its handler.
class Form1 : public QWidget, public Ui
{
    Q_OBJECT
public:
    // port: the serial facility the link uses; strDevices: the device behind COM1..COM4.
    Form1(std::unique_ptr<SerialPort> port, const std::array<QString, 4>& strDevices,
          QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: axis settings, the type list (its selection applies type 0), the port list,
    // the traffic labels, the axis titles, and the first drawing.
    void Form_Load();
    // Shut-down: closes the serial port, whether or not it was opened.
    void Form_Unload();

    AppState& State() { return st; }
    SerialPort& Port() { return *port; }
    const LinkIo& Link() const { return io; }
    // The pump the run waits through; a benchmark wraps it to time the event processing.
    virtual EventPump& Pump() { return pump; }
    QWidget* Widget(Ctl ctl) const { return widgets[static_cast<size_t>(ctl)]; }

    // Ui
    void ShowWarning(const QString& strMessage) override;
    QString Text(Ctl ctl) const override;
    void SetText(Ctl ctl, const QString& strText) override;
    bool IsVisible(Ctl ctl) const override;
    void SetVisible(Ctl ctl, bool blnVisible) override;
    void SetEnabled(Ctl ctl, bool blnEnabled) override;
    bool IsChecked(Ctl ctl) const override;
    void SetChecked(Ctl ctl, bool blnChecked) override;
    int ListIndex(Ctl ctl) const override;
    void RepaintNow(Ctl ctl) override;
    void CatchUpRepaints() override;
    void DrawPicture() override;
    void ShowWindow() override;
    QString AskSaveFileName(const QString& strFolder, const QString& strFilter) override;

    // The save dialog of "Save Plot As…" (PNG and SVG); the chosen path and filter.
    virtual PlotFileChoice AskPlotFile();
    // The plot's context menu at ptLocal of picScreen; returned for tests.
    QMenu* ShowPlotMenu(QPoint ptLocal);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WireEvents();
    void CloseIfAsked();
    void CentreOnScreen();

    AppState st;
    MonotonicClock clock;
    std::unique_ptr<SerialPort> port;
    LinkIo io;
    WindowEventPump pump;
    std::unique_ptr<PlotPicture> plot;
    std::unique_ptr<RepaintPacer> pacer; // after clock, which it reads
    std::array<QWidget*, static_cast<size_t>(Ctl::Count)> widgets{};
    PlotView* picScreen = nullptr;
    bool blnLoaded = false;
    bool blnCloseAfterRun = false; // the window was closed during a run
};
