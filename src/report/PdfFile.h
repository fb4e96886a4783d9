#pragma once

#include "FileIo.h"

#include <QByteArray>
#include <QString>

// A PDF made in memory (ReportPdf, CertificatesPdf, LabelsPdf) written to strPdf whole or not at
// all. An empty pdf is one that could not be made: strError holds why, as its maker left it.
// False with strError "PDF could not be written: why".
bool WritePdf(const QString& strPdf, const QByteArray& pdf, QString& strError);
// The same with the PDF written by write as it is made (a long one never held whole); write's
// false, its reason in strError, leaves strPdf as it was.
bool WritePdf(const QString& strPdf, const FileWriter& write, QString& strError);
