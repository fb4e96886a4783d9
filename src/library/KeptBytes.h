#pragma once

#include <QByteArray>

// What the library keeps of a data file's bytes besides the bytes: the hash that tells one
// measurement from another, so that the same bytes are not kept twice as two tubes.

// SHA-256 of the bytes, as 64 lower-case hex digits.
QByteArray ContentHash(const QByteArray& bytes);
