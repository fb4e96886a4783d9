/*
 * Chooses where the tube library is, opens it on first use and hands it out, and builds the
 * library's record of a finished run from the application state.
 */
#include "LibraryKeep.h"

#include "DataFile.h"
#include "Library.h"
#include "LibraryLocation.h"
#include "LibraryTarget.h"

KeptMeasurement RunToKeep(const AppState& st, const QDateTime& measured,
                          const QString& strProgramVersion)
{
    return KeptRun(st, DataFileBytes(st.tables.dblMatrix), measured, strProgramVersion);
}

LibrarySession::LibrarySession(const QString& strCommand, const QString& strSet)
    : strCommandLine(strCommand), strSetting(strSet)
{
    strLocation =
        ChooseLibraryLocation(strCommandLine, qEnvironmentVariable("ORVALO_LIBRARY"), strSetting);
    SetLibraryInUse(strLocation);
}

// Defaulted here, where Library is a complete type, as the unique_ptr needs to delete it.
LibrarySession::~LibrarySession() = default;

Library* LibrarySession::Get(QString& strError)
{
    // A failed opening leaves the pointer null, so the next call tries again.
    if (!library)
        library = Library::Open(strLocation, strError);
    return library.get();
}

QString LibrarySession::Shown() const
{
    return MaskedLocation(strLocation);
}

void LibrarySession::SetSetting(const QString& strSet)
{
    strSetting = strSet.trimmed();
    const QString strNew =
        ChooseLibraryLocation(strCommandLine, qEnvironmentVariable("ORVALO_LIBRARY"), strSetting);
    // An unchanged location keeps the library open. A new one closes it, so pointers from Get do
    // not survive this call.
    if (strNew != strLocation) {
        library.reset();
        strLocation = strNew;
        SetLibraryInUse(strLocation);
    }
}

QString LibrarySession::OverriddenBy() const
{
    if (!strCommandLine.isEmpty())
        return QStringLiteral("--library");
    if (!qEnvironmentVariable("ORVALO_LIBRARY").isEmpty())
        return QStringLiteral("ORVALO_LIBRARY");
    return {};
}
