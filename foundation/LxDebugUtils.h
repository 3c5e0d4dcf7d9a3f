#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

// The diagnostic trace of the programs. Callers write the class and method name, a colon and the text,
// or the name of a step; never a password. Safe from any thread: every line goes whole through one sink.
//
// With WithTime the line ends in a blank and the local time as "hh:nn:ss:zzz".
void DebugTrace(const QString& Msg, bool WithTime = false);
// The number in decimal as one trace line.
void DebugTraceInt(qint64 Number);
// Without FileName, traces each line of List; with it, writes List to that file instead, one line each, in UTF-8
// (replacing the file whole). False, traced, when the file cannot be written.
bool DebugTraceList(const QStringList& List, const QString& FileName = QString());
// Traces Fmt with every "$1" replaced by Arg1 and every "$2" by Arg2, in one pass: a "$2" inside Arg1 stays.
void TraceFormat(const QString& Fmt, const QString& Arg1, const QString& Arg2 = QString());

namespace foundation {

struct TraceEntry
{
    QString text;
    QTime time; // set only for a trace with the time

    // The text as written out: with the time when there is one.
    QString line() const;
};

// Receives every trace entry, one at a time (calls never overlap); it must not trace or log itself. The
// default sink writes each line to
// standard error when the environment variable ORVAN_TRACE is set, and nowhere otherwise.
using TraceSink = std::function<void(const TraceEntry&)>;

// Replaces the sink (an empty one restores the default) and returns the one it replaces; for tests.
TraceSink setTraceSink(TraceSink sink);

// Routes Qt's messages, the logging categories of the platform layers among them, to the trace as
// "category: message". Warnings and worse still reach Qt's previous handler too, so they stay visible
// without ORVAN_TRACE. Each program calls it once at start; later calls change nothing.
void installTraceMessageHandler();

} // namespace foundation
