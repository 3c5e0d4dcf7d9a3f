/*
 * Sends trace lines and Qt's log messages through deliver, which hands them one at a time to the
 * current sink or, without one, to standard error. The public trace functions build a text and end
 * in DebugTrace; Qt messages come in through handleQtMessage once the handler is installed.
 */
#include "foundation/LxDebugUtils.h"

#include <QByteArray>
#include <QSaveFile>

#include <cstdio>
#include <mutex>

namespace foundation {

namespace {

// Guards currentSink and stays locked while an entry is written, so a sink that traced would wait
// for itself.
std::mutex sinkMutex;
TraceSink currentSink;
QtMessageHandler previousHandler = nullptr;

void writeToStandardError(const TraceEntry& entry)
{
    // Looked up for each entry; the variable's presence is enough, whatever its value.
    if (!qEnvironmentVariableIsSet("ORVAN_TRACE"))
        return;
    // One write per line, so that lines of other processes sharing the stream stay whole as well.
    const QByteArray line = entry.line().toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void deliver(const TraceEntry& entry)
{
    const std::lock_guard lock(sinkMutex);
    if (currentSink)
        currentSink(entry);
    else
        writeToStandardError(entry);
}

void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    // Qt's default category gets no prefix, and the invalid QTime leaves the line without a time.
    deliver({ category == QLatin1String("default") ? message : category + QStringLiteral(": ") + message, QTime() });
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Runs after deliver has released the lock, so the previous handler cannot hold up other
    // threads' traces.
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        const QByteArray line = qFormatLogMessage(type, context, message).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

} // namespace

QString TraceEntry::line() const
{
    if (!time.isValid())
        return text;
    return text + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss:zzz"));
}

TraceSink setTraceSink(TraceSink sink)
{
    const std::lock_guard lock(sinkMutex);
    // The swap leaves the old sink in the parameter. As deliver holds the same lock, no call to
    // the old sink is still running when this returns.
    std::swap(currentSink, sink);
    return sink;
}

void installTraceMessageHandler()
{
    // A second installation would get handleQtMessage back as its own previous handler, and a
    // warning would then recurse without end.
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(handleQtMessage); });
}

} // namespace foundation

void DebugTrace(const QString& Msg, bool WithTime)
{
    // The time is taken before the wait for the lock, so lines from several threads can appear
    // slightly out of time order.
    foundation::deliver({ Msg, WithTime ? QTime::currentTime() : QTime() });
}

void DebugTraceInt(qint64 Number)
{
    DebugTrace(QString::number(Number));
}

bool DebugTraceList(const QStringList& List, const QString& FileName)
{
    if (FileName.isEmpty()) {
        for (const QString& line : List)
            DebugTrace(line);
        return true;
    }
    QSaveFile file(FileName);
    QByteArray content;
    for (const QString& line : List)
        content += line.toUtf8() + '\n';
    // QSaveFile replaces the target only in commit, so a failed open or write leaves an existing
    // file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    DebugTrace(QStringLiteral("DebugTraceList: can't write ") + FileName + QStringLiteral(": ") + file.errorString());
    return false;
}

void TraceFormat(const QString& Fmt, const QString& Arg1, const QString& Arg2)
{
    QString text;
    text.reserve(Fmt.size() + Arg1.size() + Arg2.size());
    for (qsizetype i = 0; i < Fmt.size(); ++i) {
        // Only "$1" and "$2" are placeholders; "$3" or a "$" at the end is copied as it stands.
        if (Fmt.at(i) == QLatin1Char('$') && i + 1 < Fmt.size()
            && (Fmt.at(i + 1) == QLatin1Char('1') || Fmt.at(i + 1) == QLatin1Char('2'))) {
            text += Fmt.at(i + 1) == QLatin1Char('1') ? Arg1 : Arg2;
            ++i;
        } else {
            text += Fmt.at(i);
        }
    }
    DebugTrace(text);
}
