#include "KeptBytes.h"

#include <QCryptographicHash>

QByteArray ContentHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray PackedBytes(const QByteArray& bytes)
{
    // zlib's default level: a 200-point file in about 1.9 kB in 0.1 ms; the highest level
    // saves a tenth more at twenty times the time, which a large add would feel.
    return qCompress(bytes);
}

bool UnpackBytes(const QByteArray& packed, QByteArray& bytes)
{
    // A kept file is never empty, so an empty result is a damaged stream.
    bytes = qUncompress(packed);
    return !bytes.isEmpty();
}
