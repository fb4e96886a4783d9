#pragma once

#include "AppState.h"
#include "ComDevices.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class QSettings;
struct CommandLineOptions;

// What the program remembers between starts, kept with QSettings in the user's settings file
// of the application's organisation and name (set in main): the window's position, the folders
// last used by the file dialogs and the device behind each port list entry. The measurement
// set-up is not kept: every start begins with the type's defaults. A settings file that is not
// a regular file of sensible size (a FIFO, a link to a device) is neither read nor replaced;
// then what would be kept lives only as long as the program.
class AppSettings
{
public:
    // The dialogs whose folder is remembered.
    enum class Folder { SaveData, SavePlot, OpenData };

    // The user's settings file: <config folder>/<organisation>/<application>.conf.
    AppSettings();
    explicit AppSettings(const QString& strFile);
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // The devices behind COM1..COM4: the kept mapping, strDefaults for entries never mapped.
    ComDevices PortDevices(const ComDevices& strDefaults) const;
    // Keeps the device of every entry that is not empty; an empty one is forgotten.
    void SetPortDevices(const ComDevices& strDevices);
    // Keeps the entries that strAfter changes against strBefore (what this start had behind
    // them): a device given with --port for one start stays out unless it is chosen again; an
    // entry changed to its default device is forgotten.
    void KeepChangedPorts(const ComDevices& strBefore, const ComDevices& strAfter);

    // The folder last used by that dialog; strFallback when none was kept or it is gone.
    QString FolderOf(Folder folder, const QString& strFallback) const;
    // Keeps the folder of the file strPath.
    void SetFolderFrom(Folder folder, const QString& strPath);

    // The tube protection kept by Protection…: the defaults for what was never kept, or
    // what a hand-edited file holds outside a setting's range.
    ProtectionState Protection() const;
    // Keeps the settings that strAfter changes against before (what this start had): a value
    // given on the command line for one start stays out unless it is changed in the dialog.
    void KeepChangedProtection(const ProtectionState& before, const ProtectionState& after);

    std::optional<QPoint> WindowPosition() const;
    void SetWindowPosition(QPoint ptTopLeft);

    // The Curves window's place and size (QWidget::saveGeometry); empty when none was kept.
    QByteArray CurvesGeometry() const;
    void SetCurvesGeometry(const QByteArray& bytes);
    // A tool window's place and size by its name ("analysis", "library"; "curves" is the
    // Curves window's above); empty when none was kept.
    QByteArray ToolGeometry(const QString& strWindow) const;
    void SetToolGeometry(const QString& strWindow, const QByteArray& bytes);
    // The size and view (QFileDialog::saveState) the file dialogs had when last closed, one for
    // all of them; an empty size and state when none was kept.
    QSize FileDialogSize() const;
    QByteArray FileDialogState() const;
    void SetFileDialog(QSize size, const QByteArray& state);
    // The tube library: the location chosen in the window (empty: the default) and what Keep
    // in Library remembers for the next tube (type, label counted up).
    QString LibraryLocation() const;
    void SetLibraryLocation(const QString& strLocation);
    QString KeepType() const;
    QString KeepLabel() const;
    // Keep every finished run is not kept: it holds for the session it is chosen in.
    void SetKeep(const QString& strType, const QString& strLabel);

    // Writes what is pending to the settings file; false when it cannot be kept.
    bool Sync();
    // Why the settings cannot be kept, the first time that is found (a settings file that may
    // not be used, or a write that failed); empty ever after, so that it is said once.
    QString TakeKeepProblem();

private:
    QVariant Value(const QString& strKey) const;
    void SetValue(const QString& strKey, const QVariant& value);
    void Remove(const QString& strKey);

    QString strFile;
    std::unique_ptr<QSettings> settings; // null when the file may not be used
    QVariantMap mapUnkept;               // the values of this start alone, then
    QString strKeepProblem;
    bool blnProblemSaid = false;
};

// The user's settings file of the application's organisation and name.
QString DefaultSettingsFile();

// The devices behind COM1..COM4 for this start: --port (and --simulate, on COM1) for the entries
// it names, the kept mapping for the others, the system's default device for the rest.
ComDevices StartDevices(const AppSettings& settings, const CommandLineOptions& cmd);

// The tube protection for this start: what the settings keep, with the command line's values
// over it.
ProtectionState StartProtection(const AppSettings& settings, const CommandLineOptions& cmd);
