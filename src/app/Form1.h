#pragma once

#include "AppSettings.h"
#include "AppState.h"
#include "BiasRun.h"
#include "Clock.h"
#include "CurveFamily.h"
#include "CurvesSources.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "LotSessionMeasure.h"
#include "MainView.h"
#include "PlotExport.h"
#include "RunSession.h"
#include "SerialPort.h"
#include "Shortcuts.h"
#include "WindowEventPump.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class AnalysisWindow;
class CurvesWindow;
class LibrarySession;
class LibraryWindow;
class LotSessionWindow;
struct LotMeasureHooks;
struct LotMeasured;
struct LotRecipe;
struct LotTubeRun;
class PlotPicture;
class RepaintPacer;
class QDialog;
class QMenu;
namespace Ui
{
class Form1;
}

// The one window. It owns the program state, the clock, the serial port, the event pump and the
// plot's picture, implements MainView over its widgets and passes every control event to its
// handler.
class Form1 : public QWidget, public MainView
{
    Q_OBJECT
public:
    // port: the serial facility the link uses; strDevices: the device behind COM1..COM4.
    Form1(std::unique_ptr<SerialPort> port, const ComDevices& strDevices,
          QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: axis settings, the type list (its selection applies type 0), the port list,
    // the traffic labels, the axis titles, and the first drawing.
    void Form_Load();
    // Shut-down: closes the serial port, whether or not it was opened.
    void Form_Unload();
    // Remembers the window's position, the dialogs' folders and the port mapping in settings
    // from now on; without it nothing is kept. Before ShowWindow.
    void UseSettings(AppSettings* appSettings) { settings = appSettings; }
    // Ends the program as closing the window does, asking nothing, for a signal: the run ends
    // at the point in progress, the filament is switched off if it is on, the port is closed
    // and the application quits. Open dialogs are dismissed and warnings meanwhile go to
    // standard error, since no one may be there to close a box.
    void EndOnSignal();
    // The display went away and the program ends right after this, without its event loop:
    // the filament is switched off now if it is or may be on (by esc when a run is on the
    // stack), warnings go to standard error and the port is closed.
    void EndOnDisplayLost();

    AppState& State() { return st; }
    SerialPort& Port() { return *port; }
    // The pump the exchanges outside the run session wait through (closing, the end on a
    // signal); a benchmark wraps it to time the event processing.
    virtual EventPump& Pump() { return pump; }
    // The instrument as the window drives it: filament, runs, the bias test (Form1Session.cpp).
    RunSession& Session() { return *session; }
    QWidget* Widget(Ctl ctl) const { return widgets[static_cast<size_t>(ctl)]; }

    // MainView
    void ShowWarning(const QString& strMessage) override;
    // A message box that does not block: the run goes on while it is open.
    void ShowNotice(const QString& strMessage) override;
    QString Text(Ctl ctl) const override;
    void SetText(Ctl ctl, const QString& strText) override;
    bool IsVisible(Ctl ctl) const override;
    void SetVisible(Ctl ctl, bool blnVisible) override;
    void SetEnabled(Ctl ctl, bool blnEnabled) override;
    void SetChecked(Ctl ctl, bool blnChecked) override;
    int ListIndex(Ctl ctl) const override;
    void RepaintNow(Ctl ctl) override;
    void CatchUpRepaints() override;
    double SecondsToRepaint() const override;
    void RedrawPlot() override;
    // Whether a check box is ticked; the functions read the state that mirrors it.
    bool IsChecked(Ctl ctl) const;
    // Shows the window if it is not shown yet (loading it first if need be).
    void ShowWindow();
    QString AskSaveFileName(const QString& strFolder, const QString& strFilter) override;

    // The save dialog of "Save Plot As…" (PNG and SVG); the chosen path and filter.
    virtual PlotFileChoice AskPlotFile();
    // The plot's context menu at ptLocal of picScreen; returned for tests.
    QMenu* ShowPlotMenu(QPoint ptLocal);
    // "Serial Ports…": the devices behind COM1..COM4, chosen in a dialog; OK applies them.
    void ShowPortsDialog();
    // "Protection…": the tube protection in a dialog; OK applies it, keeps what changed in the
    // settings and redraws the plot (the Pa max hyperbola). Returned for tests.
    QDialog* ShowProtectionDialog();
    void ApplyProtection(const ProtectionState& protection);
    // "Bias Test…" (Form1Bias.cpp): the test at one operating point in a dialog, the window's
    // Vf field, port, pump and protection; returned for tests.
    QDialog* ShowBiasTest();
    // The test on the instrument when it is free and the filament on: false with why not in
    // strWhy; otherwise onReading after each reading and onEnd once, when the session is at
    // rest again (a refusal of the test itself comes through onEnd at once).
    bool StartBiasTestHere(BiasSetup setup, BiasHandlers handlers, std::string& strWhy);
    // Stops the bias test in progress before its next command.
    void StopBiasTestHere();
    // "Lot Session…" (Form1Lot.cpp): a lot measured a tube a key, kept and grouped as it goes;
    // the window is created when first shown and offers a saved session then.
    LotSessionWindow* ShowLotSession();
    // One tube of a lot as the recipe says: the filament on if it is off, its warm-up, the bias
    // test (or a run of the window's set-up), then the filament off for the next tube; onDone
    // once, when the instrument is at rest again. Returns at once.
    void StartLotTube(const LotRecipe& recipe, LotMeasureHooks hooks, LotMeasureDone onDone);
    // Puts strDevices behind COM1..COM4 and keeps the entries that changed in the settings.
    void ApplyPortDevices(const ComDevices& strDevices);

    // Open Data: the file's curves kept as Store keeps them and shown as Recall shows them; a
    // file that cannot be read shows one warning and nothing changes. OpenData asks for the
    // file first.
    void OpenDataFile(const QString& strPath);
    void OpenData();
    // The open dialog of Open Data; the chosen path, empty when cancelled.
    virtual QString AskDataFile();
    // The "Curve Analysis" tool window, created when first shown.
    void ShowAnalysis();
    AnalysisWindow* Analysis() const { return analysis; }
    // The "Curves" tool window, created when first shown.
    void ShowCurves();
    CurvesWindow* Curves() const { return curves; }
    // The kept tubes of the library into the Curves window (Form1Curves.cpp), as "Show in
    // Curves" of the Tube Library window does with its selection.
    void ShowKeptInCurves(const std::vector<qint64>& intIds);

    // The tube library (Form1Library.cpp). strOption: --library of this start, before the
    // library is first used.
    void UseLibraryOption(const QString& strOption);
    LibrarySession& LibraryUse();
    // Tells the writers which library they may not replace (SetLibraryInUse).
    void NoteLibraryInUse();
    // Keep in Library…: the finished run or the opened data file, with type, label and note.
    void KeepInLibrary();
    // After a run: with "Keep every finished run" a finished run is kept with the next label.
    void KeepFinishedRun();
    // The Tube Library window, created when first shown.
    void ShowLibrary();
    LibraryWindow* LibraryView() const { return libraryWindow; }
    // A kept tube into the stored slot, shown as Open Data shows a file.
    void OpenFromLibrary(qint64 intId);

signals:
    // The plot was drawn again: the tables, the type or what is shown may have changed.
    void tablesChanged();

protected:
    // A warning of the run session: a box that does not block; the session goes on once it
    // is closed (answered). With the end on a signal it goes to standard error.
    virtual void ShowSessionWarning(const QString& strMessage);
    // After a click on the start, Abort or esc button has asked the session (a test window
    // waits there for the session to come to rest).
    virtual void AfterInstrumentClick() {}
    // The Keep in Library dialog, run modally; true when Keep was pressed.
    virtual bool AskKeep(QDialog& dialog);
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WireEvents();
    void WireSession();
    // The start button: the filament on, or a run.
    void StartClicked();
    // The window's mirror of the session's run status and the button rules for it.
    void MirrorSession();
    // The run's table and row senses from the session into the ones the plot and Save Data
    // read.
    void TakeSessionTables();
    // After a change of the state the run reads: the note of a change during a run, and the
    // delay and the debug box passed on at once.
    void NoteEdited();
    // Copies what the check boxes and the stepping variable's caption say into the state.
    void MirrorOptions();
    void AddShowInCurves(); // "Show in Curves" among the Tube Library window's commands
    void CloseIfAsked();
    // The lot's tube in progress, one step further (Form1Lot.cpp): after its start, when the
    // session has come to rest, after a second of the warm-up, after the bias test.
    void LotTubeNext();
    // Stops the lot's tube in progress: a run ends as with Abort, the bias test or the
    // warm-up stops, then the filament goes off.
    void StopLotTube();
    bool LotTubeAwaitsRest() const; // the lot's tube goes on once the session is at rest
    void PlaceOnScreen();
    // The remembered folder a file dialog starts in, and keeping the one a path was chosen in;
    // without settings the fallback, and nothing kept.
    QString StartFolder(AppSettings::Folder folder, const QString& strFallback) const;
    void KeepFolder(AppSettings::Folder folder, const QString& strPath);

    std::unique_ptr<Ui::Form1> ui; // uic's form: the controls, typed
    AppState st;
    MonotonicClock clock;
    std::unique_ptr<SerialPort> port;
    LinkIo io;
    WindowEventPump pump;
    QtTimerFacility timers;
    std::unique_ptr<RunSession> session; // after port, clock and timers, which it uses
    BiasHandlers biasHandlers;           // of the bias test in progress
    QString strInProgress;               // lblInProgress's caption while the warm-up counts
    bool blnWarmUpShown = false;
    bool blnStartFocused = false;        // the start button had the focus when the run started
    std::shared_ptr<LotTubeRun> lotTube; // the lot's tube in progress (Form1Lot.cpp)
    std::unique_ptr<PlotPicture> plot;
    std::unique_ptr<RepaintPacer> pacer; // after clock, which it reads
    WindowActions commands; // the keys' actions, also the entries of the window's menus
    // ui's controls by Ctl, for MainView, which names them so.
    std::array<QWidget*, static_cast<size_t>(Ctl::Count)> widgets{};
    bool blnLoaded = false;
    bool blnCloseAfterRun = false; // the window was closed during a run
    bool blnOffForClose = false;   // the filament-off of a close is on its way: no second question
    std::optional<CurveFamily> familyOpened; // the data file opened last, as read
    AnalysisWindow* analysis = nullptr;
    CurvesWindow* curves = nullptr;
    std::vector<KeptFamily> keptInCurves; // the library's tubes the Curves window shows
    AppSettings* settings = nullptr;
    QString strLibraryOption;
    std::unique_ptr<LibrarySession> librarySession;
    LibraryWindow* libraryWindow = nullptr;
    LotSessionWindow* lotWindow = nullptr;
    QString strOpenedPath;       // the data file opened last, for Keep in Library
    bool blnOpenedLast = false;  // a file was opened after the last finished run
    bool blnFitToScreen = false; // shown by ShowWindow: kept within the screen's free area
    bool blnEndOnSignal = false; // ending on a signal: switch off, quit, no boxes
    bool blnClosed = false;      // the close was accepted: the window is not shown again
};
