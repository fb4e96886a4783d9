#include "SaveFile.h"

#include <QFile>
#include <QSaveFile>

bool WriteFileAtomically(const QString& strPath, const QByteArray& bytes, QString& strError)
{
    strError.clear();
    QSaveFile file(strPath);
    bool blnOk = file.open(QIODevice::WriteOnly);
    if (blnOk)
        blnOk = file.write(bytes) == bytes.size();
    if (blnOk)
        blnOk = file.commit();
    if (!blnOk) {
        strError = file.errorString();
        file.cancelWriting();
        if (strError.isEmpty())
            strError = QStringLiteral("unknown error");
    }
    return blnOk;
}

bool ReadWholeFile(const QString& strPath, QByteArray& bytes, QString& strError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        strError = file.errorString();
        return false;
    }
    return true;
}
