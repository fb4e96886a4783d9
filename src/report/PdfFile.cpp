/*
 * Hands a PDF, as finished bytes or as a writer that produces it, to WriteFileAtomically and puts
 * the file's name before the reason when that fails.
 */
#include "PdfFile.h"

#include "FileIo.h"

bool WritePdf(const QString& strPdf, const QByteArray& pdf, QString& strError)
{
    QString strWhy;
    // Empty bytes are never written, so a file already there is not replaced by an empty one.
    if (pdf.isEmpty() || !WriteFileAtomically(strPdf, pdf, strWhy)) {
        strError = QStringLiteral("%1 could not be written: %2")
                       .arg(strPdf, pdf.isEmpty() ? strError : strWhy);
        return false;
    }
    return true;
}

bool WritePdf(const QString& strPdf, const FileWriter& write, QString& strError)
{
    if (WriteFileAtomically(strPdf, write, strError))
        return true;
    strError = QStringLiteral("%1 could not be written: %2").arg(strPdf, strError);
    return false;
}
