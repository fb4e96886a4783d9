#include "KeptBytes.h"

#include <QCryptographicHash>

QByteArray ContentHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
