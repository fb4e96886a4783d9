#pragma once

#include <QByteArray>

// How the library keeps a data file's bytes: compressed, read back byte for byte as added, and
// with the hash that tells one measurement from another, so that the same bytes are not kept
// twice as two tubes.

// SHA-256 of the bytes, as 64 lower-case hex digits.
QByteArray ContentHash(const QByteArray& bytes);

// The bytes as the tables hold them: zlib (qCompress, which heads the stream with the length).
QByteArray PackedBytes(const QByteArray& bytes);

// The bytes back from the tables' form; false when the stored form is damaged.
bool UnpackBytes(const QByteArray& packed, QByteArray& bytes);
