// The main window's part of the tube library: Keep in Library, keeping every finished run, the
// Tube Library window and opening a kept tube. The work is in LibraryKeep, KeepDialog and
// LibraryWindow; this wires them to the window's state and settings.

#include "AnalysisWindow.h"
#include "DataFileReader.h"
#include "FileIo.h"
#include "Form1.h"
#include "KeepDialog.h"
#include "KeptFamily.h"
#include "Library.h"
#include "LibraryCsv.h"
#include "LibraryKeep.h"
#include "LibraryLocation.h"
#include "LibrarySort.h"
#include "LibraryTarget.h"
#include "LibraryWindow.h"
#include "OpenData.h"
#include "OrvaloVersion.h"
#include "TubeLabel.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString ProgramVersion()
{
    return QString::fromLatin1(OrvaloVersion);
}

// The caption says while every finished run is kept: the window's layout stays as it is.
void ShowEveryRunInCaption(QWidget& window, bool blnOn)
{
    const QString strOn = QStringLiteral(" \u2013 keeping every finished run");
    QString strCaption = window.windowTitle();
    if (strCaption.endsWith(strOn))
        strCaption.chop(strOn.size());
    window.setWindowTitle(blnOn ? strCaption + strOn : strCaption);
}

int MeasuredPoints(const MeasMatrix& m)
{
    int intPoints = 0;
    while (intPoints < MeasMatrix::Rows && m.Curve(intPoints) > 0)
        ++intPoints;
    return intPoints;
}

} // namespace

void Form1::UseLibraryOption(const QString& strOption)
{
    strLibraryOption = strOption;
    NoteLibraryInUse();
}

void Form1::NoteLibraryInUse()
{
    // Chosen as the session chooses it, before the library is first opened: no writer of the
    // window may replace it.
    SetLibraryInUse(librarySession ? librarySession->Location()
                                   : ChooseLibraryLocation(
                                         strLibraryOption, qEnvironmentVariable("ORVALO_LIBRARY"),
                                         settings ? settings->LibraryLocation() : QString()));
}

LibrarySession& Form1::LibraryUse()
{
    if (!librarySession) {
        librarySession = std::make_unique<LibrarySession>(
            strLibraryOption, settings ? settings->LibraryLocation() : QString());
        if (settings) {
            librarySession->memory.strType = settings->KeepType();
            librarySession->memory.strLabel = settings->KeepLabel();
        }
    }
    return *librarySession;
}

bool Form1::AskKeep(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void Form1::KeepInLibrary()
{
    LibrarySession& session = LibraryUse();
    const bool blnRun = RunIsFinished(st.tables.dblMatrix) && st.run.intRunState != RunMeasuring;
    const bool blnFile = !strOpenedPath.isEmpty();
    if (!blnRun && !blnFile) {
        ShowWarning(QStringLiteral("There is nothing to keep in the library: no finished run "
                                   "and no data file opened."));
        return;
    }
    KeepDialog dialog(
        session.memory,
        blnRun ? QStringLiteral("The finished run (%1 points)")
                     .arg(MeasuredPoints(st.tables.dblMatrix))
               : QString(),
        blnFile ? QStringLiteral("The data file %1").arg(QFileInfo(strOpenedPath).fileName())
                : QString(),
        blnOpenedLast, this);
    if (!AskKeep(dialog))
        return;

    KeptMeasurement item;
    if (dialog.KeepsFile()) {
        QString strWhy;
        if (!ReadWholeFile(strOpenedPath, item.bytes, strWhy)) {
            ShowWarning(QStringLiteral("The data file %1 could not be read: %2")
                            .arg(QDir::toNativeSeparators(strOpenedPath), strWhy));
            return;
        }
        item.measured = QFileInfo(strOpenedPath).lastModified().toUTC();
        item.strProgramVersion = ProgramVersion();
        item.strFileName = QFileInfo(strOpenedPath).fileName();
    } else {
        item = RunToKeep(st, QDateTime::currentDateTimeUtc(), ProgramVersion());
    }
    item.strType = dialog.Type();
    item.strLabel = dialog.Label();
    item.strNote = dialog.Note();
    session.memory.strType = dialog.Type();
    session.memory.blnEveryRun = dialog.EveryRun();
    // A run kept here gave the type the next runs are kept with; a data file's may be another's.
    session.memory.blnEveryRunTyped = dialog.EveryRun() && !dialog.KeepsFile();
    ShowEveryRunInCaption(*this, dialog.EveryRun());

    QString strError;
    Library* library = session.Get(strError);
    std::vector<KeptMeasurement> items{item};
    if (library &&
        library->Add(items, strError,
                     {dialog.KeepsFile() ? QFileInfo(strOpenedPath).fileName() : QString()}))
        session.memory.strLabel = NextLabel(item.strLabel);
    else
        ShowWarning(QStringLiteral("The tube was not kept in the library: %1").arg(strError));
    if (settings) {
        settings->SetKeep(session.memory.strType, session.memory.strLabel);
        settings->Sync();
    }
    if (libraryWindow)
        libraryWindow->Refresh();
}

void Form1::KeepFinishedRun()
{
    if (!RunIsFinished(st.tables.dblMatrix))
        return;
    blnOpenedLast = false;
    LibrarySession& session = LibraryUse();
    if (!session.memory.blnEveryRun)
        return;
    if (!session.memory.blnEveryRunTyped) {
        KeepInLibrary(); // the dialog, for this tube's type
        return;
    }
    KeptMeasurement item = RunToKeep(st, QDateTime::currentDateTimeUtc(), ProgramVersion());
    item.strType = session.memory.strType;
    item.strLabel = session.memory.strLabel;
    QString strError;
    Library* library = session.Get(strError);
    std::vector<KeptMeasurement> items{item};
    if (!library || !library->Add(items, strError)) {
        ShowWarning(
            QStringLiteral("The finished run was not kept in the library: %1").arg(strError));
        return;
    }
    session.memory.strLabel = NextLabel(item.strLabel);
    if (settings) {
        settings->SetKeep(session.memory.strType, session.memory.strLabel);
        settings->Sync();
    }
    if (libraryWindow)
        libraryWindow->Refresh();
}

void Form1::ShowLibrary()
{
    if (!libraryWindow) {
        libraryWindow = new LibraryWindow(
            LibraryUse(), [this](const QString& strMessage) { ShowWarning(strMessage); }, settings,
            this);
        AddShowInCurves();
        connect(libraryWindow, &LibraryWindow::openRequested, this,
                [this](qint64 intId) { OpenFromLibrary(intId); });
        AddLibraryCsvExport(*libraryWindow, LibraryUse(), *this);
        AddLibrarySort(*libraryWindow, LibraryUse(), *this);
        connect(libraryWindow, &LibraryWindow::locationChosen, this,
                [this](const QString& strSetting) {
                    if (!settings)
                        return;
                    settings->SetLibraryLocation(strSetting);
                    settings->Sync();
                });
    }
    libraryWindow->Refresh();
    libraryWindow->show();
    libraryWindow->raise();
    libraryWindow->activateWindow();
}

void Form1::OpenFromLibrary(qint64 intId)
{
    QString strError;
    Library* library = LibraryUse().Get(strError);
    KeptMeasurement item;
    if (!library || !library->Fetch(intId, item, strError)) {
        ShowWarning(
            QStringLiteral("The tube could not be opened from the library: %1").arg(strError));
        return;
    }
    const QString strName =
        QStringLiteral("%1 %2 of the library").arg(item.strType, item.strLabel).simplified();
    CurveFamily family;
    std::string strWhy;
    // The run's overload flags kept with it mark the readings the analysis leaves out.
    if (!ReadKeptFamily(item, strName.toStdString(), family, strWhy)) {
        ShowWarning(QStringLiteral("The tube %1 could not be opened: %2")
                        .arg(strName, QString::fromStdString(strWhy)));
        return;
    }
    ShowStoredFamily(st.tables, *this, family);
    const QString strNote = TypeMismatchNote(strName, family, st.setup.intMeasType);
    familyOpened = std::move(family);
    if (analysis)
        analysis->SetOpened(familyOpened);
    // Kept already: Keep in Library offers the run, not this tube again.
    strOpenedPath.clear();
    if (!strNote.isEmpty())
        ShowWarning(strNote);
}
