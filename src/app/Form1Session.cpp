// The window as the run session's listener: its buttons ask the session, its signals are
// mapped onto the panel, the buttons, the run label and the plot.
#include "Form1.h"

#include "MeasBoxes.h"
#include "PointPanel.h"
#include "RunControl.h"
#include "RunSnapshot.h"
#include "ui_Form1.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

void Form1::WireSession()
{
    session = std::make_unique<RunSession>(*port, timers, clock);
    RunSession* s = session.get();
    connect(s, &RunSession::StateChanged, this, [this](RunState) {
        MirrorSession();
        if (!session->AtRest())
            return;
        if (LotTubeAwaitsRest()) {
            // Once the session's signal has returned.
            QTimer::singleShot(0, this, [this, t = lotTube] {
                if (lotTube == t)
                    LotTubeNext();
            });
            return;
        }
        CloseIfAsked();
    });
    connect(s, &RunSession::CommandShown, this, [this](const PanelSetPoints& setPoints) {
        // Painted with the command's first character, so that no repaint waits before it.
        ShowSetPoints(*this, setPoints);
        RepaintSetPointBlock(*this);
    });
    connect(s, &RunSession::EchoGrew, this, [this](const QString& strSent, const QString& strEcho) {
        SetText(Ctl::lblStringSend, strSent);
        SetText(Ctl::lblStringEcho, strEcho);
        RepaintNow(Ctl::lblStringSend);
        RepaintNow(Ctl::lblStringEcho);
    });
    connect(s, &RunSession::ResultRead, this,
            [this](int, const ResultReading& reading) { ShowResult(*this, reading); });
    connect(s, &RunSession::PointMeasured, this, [this](int, const ResultReading&) {
        TakeSessionTables();
        RedrawPlot();
    });
    connect(s, &RunSession::RangeSwitched, this, [this](bool blnIaHigh, bool blnIsHigh) {
        // The run's snapshot and the boxes together, so that no change is noted.
        st.snapshot.meas.blnIaHigh = blnIaHigh;
        st.snapshot.meas.blnIsHigh = blnIsHigh;
        if (blnIaHigh)
            SetMeasBox(st.meas, *this, Ctl::chkIa20mA, true);
        if (blnIsHigh)
            SetMeasBox(st.meas, *this, Ctl::chkIs5mA, true);
    });
    connect(s, &RunSession::WarmUpShown, this, [this](int intSeconds) {
        if (intSeconds <= 0) {
            if (blnWarmUpShown)
                SetText(Ctl::lblInProgress, strInProgress);
            blnWarmUpShown = false;
            return;
        }
        if (!blnWarmUpShown)
            strInProgress = Text(Ctl::lblInProgress);
        blnWarmUpShown = true;
        SetText(Ctl::lblInProgress, QStringLiteral("Wait %1 s").arg(intSeconds));
        RepaintNow(Ctl::lblInProgress);
    });
    connect(s, &RunSession::Warning, this,
            [this](const QString& strMessage) { ShowSessionWarning(strMessage); });
    connect(s, &RunSession::RunEnded, this, [this](const QString& strNote) {
        // The table as the run left it: the curves it cut short end at their last point (the
        // picture shows that when it is next drawn, as the last point drew it).
        TakeSessionTables();
        if (!strNote.isEmpty())
            ShowSessionWarning(strNote); // nothing waits for its answer
        // A run hides the start button, which passes the focus on to Abort; the focus comes
        // back now, so that the next Space does not switch the filament off.
        QWidget* start = ui->cmdMeasStart;
        if (blnStartFocused && start->isVisible() && start->isEnabled() &&
            (focusWidget() == nullptr || focusWidget() == ui->cmdMeasStop))
            start->setFocus(Qt::OtherFocusReason);
        blnStartFocused = false;
        if (lotTube)
            return; // the lot keeps its tube itself
        // Keeping may ask in a dialog: once the session's signal has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                KeepFinishedRun();
                CloseIfAsked();
            },
            Qt::QueuedConnection);
    });
    connect(s, &RunSession::BiasProgress, this,
            [this](const BiasTest& test, const BiasReading& reading) {
                if (biasHandlers.onReading)
                    biasHandlers.onReading(test, reading);
            });
    connect(s, &RunSession::BiasRecorded, this, [this](const BiasRecord& record) {
        if (biasHandlers.onRecord)
            biasHandlers.onRecord(record);
    });
    connect(s, &RunSession::BiasEnded, this, [this](const BiasStep& step) {
        const BiasHandlers handlers = std::move(biasHandlers);
        biasHandlers = {};
        if (handlers.onEnd)
            handlers.onEnd(step);
        CloseIfAsked();
    });
}

void Form1::MirrorSession()
{
    st.run = session->Status();
    st.run.blnInRun = session->InRun() || lotTube; // the lot's warm-up holds it too
    st.run.blnHeating = session->Heating();
    ApplyRunButtons(st.run, *this);
}

void Form1::NoteEdited()
{
    NoteChangeDuringRun(st, *this);
    session->SetLiveOptions(st.setup.dblDelay, st.meas.blnDebug);
}

void Form1::StartClicked()
{
    session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
    session->SetLiveOptions(st.setup.dblDelay, st.meas.blnDebug);
    if (!session->InstrumentFree(RunSession::Use::Command) || io.blnExchange || lotTube)
        return;
    if (session->State() == RunIdle) {
        session->SwitchOnFilament(st.setup, st.meas, st.protection);
        return;
    }
    if (session->State() != RunFilamentOn)
        return; // RunMeasuring: the button is hidden
    // The run measures with what is set now; what changes during it applies from the next run.
    TakeRunSnapshot(st);
    blnStartFocused = focusWidget() == ui->cmdMeasStart;
    blnWarmUpShown = false;
    if (session->StartRun(st.snapshot))
        TakeSessionTables(); // the planned table, as Save Data and the plot read it
}

void Form1::TakeSessionTables()
{
    st.tables.dblMatrix = session->Tables().dblMatrix;
    st.tables.rowSense = session->Tables().rowSense;
}

void Form1::ShowSessionWarning(const QString& strMessage)
{
    if (blnEndOnSignal) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << strMessage
                            << Qt::endl;
        session->AnswerWarning();
        return;
    }
    // Modal to the window, without an event loop of its own: the session waits in its step
    // until the box is closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvalo"), strMessage,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] { session->AnswerWarning(); });
    box->open();
}
