#pragma once

#include "foundation/DateTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// The text files of the blog: UTF-8 lines each ended by CR LF, read as UTF-8 when valid and else as
// Windows-1252; times as Unix seconds of the local clock's date-time values (no time zones). Pure and safe
// from any thread.

// Bytes of a blog file as text: UTF-8 when they are valid UTF-8, else Windows-1252.
QString DecodeUtf8OrAnsi(const QByteArray& Bytes);
// Writes Lines to Stream, CR LF after each (the last too), UTF-8 without a byte-order mark; returns the number
// of bytes written (-1 when the stream refused them).
qint64 WriteUtf8Lines(const QStringList& Lines, QIODevice& Stream);

namespace blog {

// The lines of Text, split at CR LF, CR or LF; a break at the very end opens no further line, so an empty text
// has no lines and "a\r\n" one.
QStringList textLines(const QString& Text);
// The same for bytes that are not text as a whole (".blogIndex").
QList<QByteArray> byteLines(const QByteArray& Bytes);
// DecodeUtf8OrAnsi and textLines in one.
QStringList fileLines(const QByteArray& Bytes);
// The bytes WriteUtf8Lines writes.
QByteArray utf8Lines(const QStringList& Lines);

// round((T - 25569) * 86400): the seconds since 1970-01-01 00:00 of T.
qint64 unixSeconds(TDateTime Value);
TDateTime fromUnixSeconds(qint64 Seconds);
// A whole decimal number with an optional sign, as the blog's files write them; false for anything else.
bool readInteger(QStringView Text, qint64& Value);
bool readInteger(QByteArrayView Text, qint64& Value);

} // namespace blog
