#pragma once

#include "LibraryOptions.h"

#include <QByteArray>
#include <QString>

// The library orvalo-library uses: --library, else ORVALO_LIBRARY, else the window's setting,
// else the default file.
QString CommandLibraryLocation(const LibraryOptions& options);

// Carries out the verb on the library at strLocation. True with what goes to standard output
// in out; false with one line in strError and out left empty, the library unchanged.
bool RunLibraryCommand(const LibraryOptions& options, const QString& strLocation,
                       const QString& strProgramVersion, QByteArray& out, QString& strError);
