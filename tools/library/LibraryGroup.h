#pragma once

#include "Library.h"
#include "LibraryOptions.h"

#include <QByteArray>
#include <QString>

// The verbs over kept tubes that read them at an operating point: group (the tubes of a type
// sorted into pairs or quads, as orvalo-analyse --group sorts files, with "ids" for "files")
// and report (the printable PDF of chosen tubes, with the grouping's page when --by is given).

// True with what goes to standard output in out; false with one line in strError.
bool GroupKept(Library& library, const LibraryOptions& options, QByteArray& out, QString& strError);
// Writes options.strPdf whole or not at all; needs a QGuiApplication.
bool ReportKept(Library& library, const LibraryOptions& options, QByteArray& out,
                QString& strError);
