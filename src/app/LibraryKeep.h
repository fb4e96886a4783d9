#pragma once

#include "AppState.h"
#include "KeptMeasurement.h"
#include "KeptRun.h"
#include "MainView.h"

#include <QDateTime>
#include <QString>
#include <memory>

class Library;

// Keep in Library: what the library keeps of the window's measurement, and the library the
// window uses.

// The finished run as the library keeps it (KeptRun), with the data file's bytes as Save Data
// writes them.
KeptMeasurement RunToKeep(const AppState& st, const QDateTime& measured,
                          const QString& strProgramVersion);

// What Keep in Library remembers for the next tube.
struct KeepMemory {
    QString strType;
    QString strLabel; // the next tube's label, already counted up
    // Keep every finished run: off at every start, chosen in the dialog for the session. Its
    // first keep asks for the type, unless the dialog that chose it kept a run of this session.
    bool blnEveryRun = false;
    bool blnEveryRunTyped = false;
};

// The window's library: chosen from --library, ORVALO_LIBRARY, the setting and the default,
// opened when first used and kept open.
class LibrarySession
{
public:
    LibrarySession(const QString& strCommandLine, const QString& strSetting);
    ~LibrarySession();

    // The library, opened now if it is not; null with the reason.
    Library* Get(QString& strError);
    // The location in use, the password masked.
    QString Shown() const;
    const QString& Location() const { return strLocation; }
    // A new choice of the setting: the library in use changes unless --library or
    // ORVALO_LIBRARY decides it.
    void SetSetting(const QString& strSetting);
    const QString& Setting() const { return strSetting; }
    // Why the setting does not decide the location (empty when it does).
    QString OverriddenBy() const;

    KeepMemory memory;

private:
    QString strCommandLine;
    QString strSetting;
    QString strLocation;
    std::unique_ptr<Library> library;
};
