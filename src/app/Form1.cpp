#include "Form1.h"

#include "AnalysisWindow.h"
#include "AppIcon.h"
#include "AppSettings.h"
#include "AxisSettings.h"
#include "ClosePrompt.h"
#include "CsvFile.h"
#include "CursorReadout.h"
#include "CurvesWindow.h"
#include "DataFile.h"
#include "DrawPicture.h"
#include "FieldCommit.h"
#include "FileDialogs.h"
#include "FormLayout.h"
#include "HelpDialog.h"
#include "LibraryKeep.h"
#include "LibraryWindow.h"
#include "MeasBoxes.h"
#include "MeasTypes.h"
#include "NumberText.h"
#include "OpenData.h"
#include "OverlayCurves.h"
#include "OverlayLines.h"
#include "PlotPicture.h"
#include "PlotView.h"
#include "PortsDialog.h"
#include "PowerHyperbola.h"
#include "ProtectionDialog.h"
#include "RepaintPacer.h"
#include "RunControl.h"
#include "RunSnapshot.h"
#include "SaveDialog.h"
#include "ScreenFit.h"
#include "SetupFile.h"
#include "Shortcuts.h"
#include "StoredCurves.h"
#include "ui_Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>

Form1::Form1(std::unique_ptr<SerialPort> serialPort, const ComDevices& strDevices, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Form1>()),
      port(std::move(serialPort)), io{*port, clock, strDevices}
{
    SetupForm1(*ui, this);
    // The controls by Ctl, in the order of the control list, from the form's typed members: a
    // control the form lacks does not compile.
#define ORVALO_CTL_WIDGET(name) ui->name,
    widgets = {ORVALO_CONTROLS(ORVALO_CTL_WIDGET)};
#undef ORVALO_CTL_WIDGET
    plot = std::make_unique<PlotPicture>(ui->picScreen->size());
    ui->picScreen->SetImage(plot->Image());
    pacer = std::make_unique<RepaintPacer>(this, clock);
    pump.HoldRepaints(pacer.get());
    setWindowIcon(OrvaloIcon());
    WireSession();
    WireEvents();
    new CursorReadout(ui->picScreen, [this](QPointF pt) {
        return CursorReadoutText(st, *this, pt, ui->picScreen->size());
    });
    new DataFileDrop(this, [this](const QString& strPath) { OpenDataFile(strPath); });
}

Form1::~Form1()
{
    // The tool windows read the state, which goes first; the curves read the analysis.
    pump.HoldToolRepaints(nullptr);
    delete curves;
    delete analysis;
    delete libraryWindow;
    // The controls outlive the state while QWidget deletes them: no event may reach a handler.
    for (QWidget* w : widgets) {
        w->removeEventFilter(this);
        w->disconnect(this);
    }
    pump.HoldRepaints(nullptr);
    // Nothing may be sent once the window is gone.
    port->Close();
}

// One line per handler; each calls the function that does the work.
void Form1::WireEvents()
{
    connect(ui->cboMeasType, &QComboBox::currentIndexChanged, this, [this] {
        cboMeasType_Click(st, *this);
        NoteEdited();
    });

    for (Ctl ctl : EntryFields())
        Widget(ctl)->installEventFilter(this);

    // The buttons ask the run session and return at once; what it does comes back through its
    // signals (Form1Session.cpp).
    connect(ui->cmdMeasStart, &QPushButton::clicked, this, [this] {
        StartClicked();
        AfterInstrumentClick();
    });
    connect(ui->cmdMeasStop, &QPushButton::clicked, this, [this] {
        session->Abort();
        AfterInstrumentClick();
    });
    connect(ui->cmdEsc, &QPushButton::clicked, this, [this] {
        session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
        session->Escape();
        AfterInstrumentClick();
    });

    connect(ui->cmdPreset1, &QPushButton::clicked, this,
            [this] { cmdPreset_Click(st.axes, *this, 1); });
    connect(ui->cmdPreset2, &QPushButton::clicked, this,
            [this] { cmdPreset_Click(st.axes, *this, 2); });
    connect(ui->cmdPreset3, &QPushButton::clicked, this,
            [this] { cmdPreset_Click(st.axes, *this, 3); });
    // cmdPreset4 .. cmdPreset6 and cmdCloseCom have no action.

    // The plot boxes are read from the state, which follows them before the plot is drawn.
    MirrorOptions();
    for (QCheckBox* chk : {ui->chkGrid, ui->chkIa, ui->chkIs, ui->chkMarker})
        connect(chk, &QCheckBox::toggled, this, [this] {
            MirrorOptions();
            RedrawPlot();
        });
    // So are the log, range and debug boxes, for the sweep, the decoding and the run; a run
    // in progress keeps the log and range boxes it started with.
    for (const auto& [ctl, blnField] : MeasBoxes) {
        bool MeasOptions::*blnOption = blnField;
        st.meas.*blnOption = IsChecked(ctl);
        connect(qobject_cast<QCheckBox*>(Widget(ctl)), &QCheckBox::toggled, this,
                [this, blnOption](bool blnChecked) {
                    st.meas.*blnOption = blnChecked;
                    NoteEdited();
                });
    }
    connect(ui->picScreen, &PlotView::clicked, this, [this] { RedrawPlot(); });
    connect(ui->picScreen, &PlotView::menuRequested, this, [this](QPoint pt) { ShowPlotMenu(pt); });

    connect(ui->cmdStore, &QPushButton::clicked, this, [this] { cmdStore_Click(st.tables); });
    connect(ui->cmdRecall, &QPushButton::clicked, this,
            [this] { cmdRecall_Click(st.tables, *this); });
    connect(ui->cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(st.tables, *this); });

    QComboBox* cboComNumber = ui->cboComNumber;
    cboComNumber->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        cboComNumber, &QWidget::customContextMenuRequested, this,
        [this, cboComNumber](QPoint pt) { ShowPortMenu(cboComNumber, pt, commands.serialPorts); });

    ShortcutHandlers keys;
    keys.openData = [this] { OpenData(); };
    keys.saveData = [this] { cmdSave_Click(st.tables, *this); };
    keys.savePlot = [this] { SavePlotAs(st, *this, AskPlotFile(), ui->picScreen->size()); };
    keys.copyPlot = [this] { CopyPlot(st, ui->picScreen->size()); };
    keys.serialPorts = [this] { ShowPortsDialog(); };
    keys.analysis = [this] { ShowAnalysis(); };
    keys.curves = [this] { ShowCurves(); };
    keys.keepInLibrary = [this] { KeepInLibrary(); };
    keys.library = [this] { ShowLibrary(); };
    keys.protection = [this] { ShowProtectionDialog(); };
    keys.biasTest = [this] { ShowBiasTest(); };
    keys.lotSession = [this] { ShowLotSession(); };
    keys.exportCsv = [this] {
        ExportCsv(st.tables.dblMatrix, QStringLiteral("the measurement"), *this);
    };
    keys.exportStoredCsv = [this] {
        ExportCsv(st.tables.dblMatrixStored, QStringLiteral("the stored measurement"), *this);
    };
    keys.saveSetup = [this] { SaveSetup(st, *this); };
    keys.quit = [this] { close(); };
    keys.help = [this] { ShowHelp(this); };
    keys.plotMenu = [this](QPoint pt) { ShowPlotMenu(pt); };
    commands = InstallShortcuts(this, ui->picScreen, keys);
}

// Enter (key code 13) typed into an entry field commits it and still reaches the field; leaving
// the field for another control commits it again. A focus loss because a warning box or another
// window became active is no leaving of the field.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            for (int i = 0; i < static_cast<int>(Ctl::Count); ++i)
                if (widgets[static_cast<size_t>(i)] == watched) {
                    CommitField(st, *this, static_cast<Ctl>(i));
                    NoteEdited();
                }
        }
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const auto* w = static_cast<QWidget*>(watched);
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !w->isHidden()) {
            for (int i = 0; i < static_cast<int>(Ctl::Count); ++i)
                if (widgets[static_cast<size_t>(i)] == watched) {
                    CommitField(st, *this, static_cast<Ctl>(i));
                    NoteEdited();
                }
        }
    }
    return false;
}

void Form1::Form_Load()
{
    blnLoaded = true;
    NoteLibraryInUse();
    StartAxes(st.axes, *this);
    // The type list, filled without a selection, so that selecting type 0 is its first selection.
    QComboBox* cboMeasType = ui->cboMeasType;
    {
        const QSignalBlocker quiet(cboMeasType);
        cboMeasType->clear();
        cboMeasType->addItems(MeasTypeEntries());
        cboMeasType->setCurrentIndex(-1);
    }
    // Selecting type 0 raises the selection event at once (cboMeasType_Click).
    cboMeasType->setCurrentIndex(0);
    // The port list; each entry's tooltip names its device.
    QComboBox* cboComNumber = ui->cboComNumber;
    cboComNumber->clear();
    for (int n = 0; n < 4; ++n)
        cboComNumber->addItem(QStringLiteral("COM%1").arg(n + 1));
    ShowPortTooltips(cboComNumber, io.strDevices);
    cboComNumber->setCurrentIndex(0);
    // The traffic labels.
    SetText(Ctl::lblStringSend, QString());
    SetText(Ctl::lblStringEcho, QString());
    RedrawPlot();
}

void Form1::Form_Unload()
{
    port->Close();
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (blnClosed) {
        event->accept(); // asked and unloaded already
        return;
    }
    if (!session->AtRest() || io.blnExchange || lotTube) {
        // The instrument is busy (a run, the soft start, the bias test, a lot's tube, a command
        // whose warning is open): a run ends like Abort, a soft start switches the filament
        // off, a bias test stops, and the window closes once the session is at rest, so that
        // nothing is sent on a closed port.
        event->ignore();
        blnCloseAfterRun = true;
        if (lotTube) {
            StopLotTube();
        } else {
            if (session->State() == RunMeasuring || session->Heating())
                session->Abort();
            session->StopBiasTest();
        }
        return;
    }
    if (!blnOffForClose && FilamentIsOn(st.run)) {
        bool blnOff = blnEndOnSignal;
        if (!blnEndOnSignal) {
            switch (AskCloseWithFilamentOn(this, st.run.blnFilamentUnsure)) {
            case CloseAnswer::Cancel:
                event->ignore();
                return;
            case CloseAnswer::SwitchOff:
                blnOff = true;
                break;
            case CloseAnswer::LeaveOn:
                break;
            }
        }
        // The filament off (or the failed switch-off once more) through the session; the
        // window closes once it is at rest again, whatever came of it.
        session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
        if (blnOff &&
            (session->State() == RunFilamentOn ? session->SwitchOffFilament()
                                               : session->RepeatFilamentOff()) &&
            !session->AtRest()) {
            event->ignore();
            blnOffForClose = true;
            blnCloseAfterRun = true;
            return;
        }
    }
    blnOffForClose = false;
    if (settings) {
        settings->SetWindowPosition(pos());
        settings->Sync();
    }
    Form_Unload();
    blnClosed = true;
    event->accept();
    if (blnEndOnSignal)
        QCoreApplication::quit();
}

void Form1::EndOnDisplayLost()
{
    // The program ends once this returns: no event loop runs again and no box can be shown.
    blnEndOnSignal = true;
    if (!session->AtRest() || io.blnExchange || lotTube) {
        if (FilamentIsOn(st.run))
            session->Escape(); // a run that will not get back to its event loop
    } else if (FilamentIsOn(st.run)) {
        // The filament off (or the failed switch-off once more), seen through here, as nothing
        // runs the session after this returns; its warnings go to standard error.
        session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
        if (session->State() == RunFilamentOn ? session->SwitchOffFilament()
                                              : session->RepeatFilamentOff()) {
            const QDeadlineTimer deadline(60000);
            while (!session->AtRest() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    port->Close();
}

void Form1::EndOnSignal()
{
    blnEndOnSignal = true;
    // A box or dialog left open would hold the end until someone closed it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible() && dlg->isModal())
            dlg->reject();
    // Once the dismissed dialogs have returned: closing during a run ends the run first.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Once the window manager has framed the window its frame is known: a window that fits only
// without its frame goes into the scroll area then.
void Form1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!blnFitToScreen || !isVisible())
        return;
    const QSize sizeBefore = size();
    if (FitWindowToScreen(this) && size() != sizeBefore)
        PlaceOnScreen();
}

void Form1::CloseIfAsked()
{
    if (blnCloseAfterRun) {
        blnCloseAfterRun = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void Form1::ShowWarning(const QString& strMessage)
{
    if (blnEndOnSignal) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << strMessage
                            << Qt::endl;
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvalo"), strMessage, QMessageBox::Ok,
                    this);
    box.exec();
}

void Form1::ShowNotice(const QString& strMessage)
{
    if (blnEndOnSignal) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << strMessage
                            << Qt::endl;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Orvalo"), strMessage,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString Form1::Text(Ctl ctl) const
{
    QWidget* w = Widget(ctl);
    if (auto* lbl = qobject_cast<QLabel*>(w))
        return lbl->text();
    if (auto* txt = qobject_cast<QLineEdit*>(w))
        return txt->text();
    if (auto* btn = qobject_cast<QAbstractButton*>(w))
        return btn->text();
    if (auto* cbo = qobject_cast<QComboBox*>(w))
        return cbo->currentText();
    return {};
}

void Form1::SetText(Ctl ctl, const QString& strText)
{
    QWidget* w = Widget(ctl);
    if (auto* lbl = qobject_cast<QLabel*>(w)) {
        lbl->setText(strText);
        if (ctl == Ctl::lblNameVar2)
            MirrorOptions();
    } else if (auto* txt = qobject_cast<QLineEdit*>(w))
        txt->setText(strText);
    else if (auto* btn = qobject_cast<QAbstractButton*>(w))
        btn->setText(strText);
    else if (auto* cbo = qobject_cast<QComboBox*>(w))
        cbo->setCurrentIndex(cbo->findText(strText, Qt::MatchExactly));
}

bool Form1::IsVisible(Ctl ctl) const
{
    return !Widget(ctl)->isHidden();
}

void Form1::SetVisible(Ctl ctl, bool blnVisible)
{
    Widget(ctl)->setVisible(blnVisible);
}

void Form1::SetEnabled(Ctl ctl, bool blnEnabled)
{
    Widget(ctl)->setEnabled(blnEnabled);
}

bool Form1::IsChecked(Ctl ctl) const
{
    auto* btn = qobject_cast<QAbstractButton*>(Widget(ctl));
    return btn && btn->isChecked();
}

void Form1::MirrorOptions()
{
    st.plot = {IsChecked(Ctl::chkGrid), IsChecked(Ctl::chkIa), IsChecked(Ctl::chkIs),
               IsChecked(Ctl::chkMarker), Text(Ctl::lblNameVar2)};
}

void Form1::SetChecked(Ctl ctl, bool blnChecked)
{
    if (auto* btn = qobject_cast<QAbstractButton*>(Widget(ctl)))
        btn->setChecked(blnChecked);
}

int Form1::ListIndex(Ctl ctl) const
{
    auto* cbo = qobject_cast<QComboBox*>(Widget(ctl));
    return cbo ? cbo->currentIndex() : -1;
}

void Form1::RepaintNow(Ctl ctl)
{
    pacer->Repaint(Widget(ctl));
}

void Form1::CatchUpRepaints()
{
    pacer->PaintIfDue();
    if (curves)
        curves->Pacer().PaintIfDue();
}

double Form1::SecondsToRepaint() const
{
    const double dblMain = pacer->SecondsToFrame();
    const double dblCurves = curves ? curves->Pacer().SecondsToFrame() : -1.0;
    if (dblMain < 0 || dblCurves < 0)
        return std::max(dblMain, dblCurves);
    return std::min(dblMain, dblCurves);
}

void Form1::RedrawPlot()
{
    ui->picScreen->ReleaseImage();
    // The tube model's curves of the analysis window, in a pass of their own over the
    // finished picture; without them the picture is DrawPicture's alone, and a new point
    // redraws only what it adds.
    const std::vector<OverlayCurve> overlay =
        analysis ? analysis->ModelOverlay() : std::vector<OverlayCurve>();
    // The Pa max hyperbola likewise, over the model's curves.
    const bool blnHyperbola = !PowerHyperbola(st.axes, st.protection.dblPaMax).empty();
    // And the stage's load lines and operating point, over them all.
    const OverlayLines stage = analysis ? analysis->StageOverlay() : OverlayLines();
    QRect rectChanged;
    if (overlay.empty() && !blnHyperbola && stage.Empty()) {
        rectChanged = plot->Draw(st);
    } else {
        rectChanged = plot->DrawAll(st);
        DrawOverlayCurves(st.axes, plot->Surface(), overlay, st.plot.blnIa, st.plot.blnIs);
        DrawPowerHyperbola(st.axes, plot->Surface(), st.protection.dblPaMax);
        DrawOverlayLines(st.axes, plot->Surface(), stage);
        plot->Invalidate(); // the picture holds more than DrawPicture's now
    }
    ui->picScreen->SetImage(plot->Image(), rectChanged);
    if (curves)
        curves->TablesChanged();
    emit tablesChanged();
}

void Form1::ShowWindow()
{
    // A plot redrawn after the close (the analysis window closed by the application's end
    // takes its model away) shows a closed window no more.
    if (blnClosed)
        return;
    if (!blnLoaded)
        Form_Load();
    if (isVisible())
        return;
    blnFitToScreen = true;
    FitWindowToScreen(this);
    PlaceOnScreen();
    show();
    // Where the platform frames the window at once, the frame is known now.
    const QSize sizeShown = size();
    if (FitWindowToScreen(this) && size() != sizeShown)
        PlaceOnScreen();
}

QString Form1::StartFolder(AppSettings::Folder folder, const QString& strFallback) const
{
    return settings ? settings->FolderOf(folder, strFallback) : strFallback;
}

void Form1::KeepFolder(AppSettings::Folder folder, const QString& strPath)
{
    if (settings)
        settings->SetFolderFrom(folder, strPath);
}

void Form1::PlaceOnScreen()
{
    PlaceWindowOnScreen(this, settings ? settings->WindowPosition() : std::nullopt);
}

PlotFileChoice Form1::AskPlotFile()
{
    const PlotFileChoice choice = PlotFileDialog(
        this, StartFolder(AppSettings::Folder::SavePlot, QDir::currentPath()), settings);
    KeepFolder(AppSettings::Folder::SavePlot, choice.strPath);
    return choice;
}

void Form1::ShowPortsDialog()
{
    QString strNote;
    if (port->IsOpen())
        strNote = QStringLiteral("A port is open now: a changed device is used the next time a "
                                 "port is opened, after the program is started again or after "
                                 "the open device was lost.");
    // Modal to the window only and without an event loop of its own, so that a run goes on.
    auto* dialog = new PortsDialog(io.strDevices, FindAdapters(), strNote, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { ApplyPortDevices(dialog->Devices()); });
    dialog->open();
}

QDialog* Form1::ShowProtectionDialog()
{
    // Modal to the window only and without an event loop of its own, so that a run goes on.
    auto* dialog = new ProtectionDialog(st.protection, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { ApplyProtection(dialog->Protection()); });
    dialog->open();
    return dialog;
}

void Form1::ApplyProtection(const ProtectionState& protection)
{
    if (settings) {
        settings->KeepChangedProtection(st.protection, protection);
        if (const QString strProblem = settings->TakeKeepProblem(); !strProblem.isEmpty())
            ShowWarning(strProblem);
    }
    st.protection = protection;
    NoteChangeDuringRun(st, *this);
    RedrawPlot();
}

void Form1::ApplyPortDevices(const ComDevices& strDevices)
{
    if (settings) {
        settings->KeepChangedPorts(io.strDevices, strDevices);
        if (const QString strProblem = settings->TakeKeepProblem(); !strProblem.isEmpty())
            ShowWarning(strProblem);
    }
    io.strDevices = strDevices;
    ShowPortTooltips(ui->cboComNumber, io.strDevices);
}

QMenu* Form1::ShowPlotMenu(QPoint ptLocal)
{
    return PopUpPlotMenu(ui->picScreen, ptLocal, {commands.copyPlot, commands.savePlot},
                         {commands.openData, commands.analysis, commands.keepInLibrary,
                          commands.library, commands.exportCsv, commands.exportStoredCsv,
                          commands.saveSetup, commands.protection, commands.biasTest,
                          commands.lotSession, commands.curves});
}

void Form1::OpenDataFile(const QString& strPath)
{
    CurveFamily family;
    if (ReadDataFileIntoTables(st.tables, *this, strPath, st.setup.intMeasType, family)) {
        if (curves)
            curves->AddFile(strPath, family);
        familyOpened = std::move(family);
        if (analysis)
            analysis->SetOpened(familyOpened);
        strOpenedPath = strPath;
        blnOpenedLast = true;
    }
}

void Form1::OpenData()
{
    const QString strPath = AskDataFile();
    if (!strPath.isEmpty())
        OpenDataFile(strPath);
}

QString Form1::AskDataFile()
{
    const QString strPath =
        AskFileToOpen(this, QStringLiteral("Open Data"),
                      StartFolder(AppSettings::Folder::OpenData, QDir::currentPath()),
                      DataFileFilter(), settings);
    KeepFolder(AppSettings::Folder::OpenData, strPath);
    return strPath;
}

void Form1::ShowAnalysis()
{
    if (!analysis) {
        analysis = new AnalysisWindow(st, familyOpened, ui->picScreen, settings, this);
        connect(analysis, &AnalysisWindow::overlayChanged, this, [this] { RedrawPlot(); });
        connect(this, &Form1::tablesChanged, analysis, &AnalysisWindow::TablesChanged);
    }
    analysis->show();
    analysis->raise();
    analysis->activateWindow();
}

void Form1::ShowCurves()
{
    if (!curves) {
        curves = new CurvesWindow(st, clock, settings, this);
        pump.HoldToolRepaints(&curves->Pacer());
        if (familyOpened)
            curves->AddFile(strOpenedPath, *familyOpened);
        CurvesSeams seams;
        seams.model = [this] {
            return analysis ? analysis->ModelOverlay() : std::vector<OverlayCurve>();
        };
        seams.point = [this]() -> std::optional<OperatingMark> {
            if (!analysis || !analysis->isVisible() || !analysis->PointRead())
                return std::nullopt;
            const Parameters& p = *analysis->PointRead();
            return OperatingMark{p.dblVa, p.dblVg, p.dblVf, p.anode.dblI};
        };
        seams.kept = [this] { return keptInCurves; };
        seams.paMax = [this]() -> std::optional<double> {
            if (st.protection.dblPaMax > 0)
                return st.protection.dblPaMax;
            return std::nullopt;
        };
        seams.loadLines = [this] {
            return CurvesLinesOf(analysis ? analysis->StageOverlay() : OverlayLines());
        };
        curves->SetSeams(std::move(seams));
    }
    curves->show();
    curves->raise();
    curves->activateWindow();
}

QString Form1::AskSaveFileName(const QString& strFolder, const QString& strFilter)
{
    const QString strPath = AskSaveFile(this, StartFolder(AppSettings::Folder::SaveData, strFolder),
                                        strFilter, settings);
    KeepFolder(AppSettings::Folder::SaveData, strPath);
    return strPath;
}
