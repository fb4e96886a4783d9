#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Reads CSV as RFC 4180 defines it, independently of any writer: records end with CR LF (a
// bare LF is taken too), fields are separated by commas, and a field in double quotes may
// hold commas, line breaks and quotes written twice. False for a quote inside an unquoted
// field, text after a closing quote, or a quoted field that never closes.
inline bool ReadCsv(const QByteArray& bytes, QList<QStringList>& records)
{
    records.clear();
    const QString text = QString::fromUtf8(bytes);
    QStringList record;
    QString field;
    bool blnQuoted = false;    // inside a quoted field
    bool blnWasQuoted = false; // the field was quoted and has closed
    bool blnAny = false;       // something of the record has been read
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (blnQuoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                blnQuoted = false;
                blnWasQuoted = true;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            blnWasQuoted = false;
            blnAny = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
            blnWasQuoted = false;
            blnAny = false;
        } else if (c == QLatin1Char('"')) {
            if (!field.isEmpty() || blnWasQuoted)
                return false;
            blnQuoted = true;
            blnAny = true;
        } else {
            if (blnWasQuoted)
                return false;
            field += c;
            blnAny = true;
        }
    }
    if (blnQuoted)
        return false;
    if (blnAny || !field.isEmpty()) {
        record << field;
        records << record;
    }
    return true;
}
