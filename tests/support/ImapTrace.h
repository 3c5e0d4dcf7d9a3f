#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

namespace testsupport {

// The trace lines of the IMAP category ("orvan.platform.imap") while it lives, from every thread, in the order they
// came:
// "> " a command sent, "< " bytes received, "= " the result that ended a command. One at a time per process.
class ImapTrace
{
public:
    ImapTrace()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orvan.platform.imap.debug=true"));
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (qstrcmp(context.category, "orvan.platform.imap") == 0) {
                const QMutexLocker lock(&s_mutex);
                if (s_lines)
                    s_lines->append(text);
            }
        });
    }
    ~ImapTrace()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        const QMutexLocker lock(&s_mutex);
        s_lines = nullptr;
    }
    ImapTrace(const ImapTrace&) = delete;
    ImapTrace& operator=(const ImapTrace&) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&s_mutex);
        return m_lines;
    }
    // The commands sent, without their tags ("FETCH 1:25 (FLAGS ...)"), in order; the password's line left out.
    QStringList commands() const
    {
        QStringList sent;
        for (const QString& line : lines()) {
            if (!line.startsWith(QLatin1String("> ")) || line == QLatin1String("> ***"))
                continue;
            const qsizetype blank = line.indexOf(QLatin1Char(' '), 2);
            sent.append(blank < 0 ? line.mid(2) : line.mid(blank + 1));
        }
        return sent;
    }

private:
    static inline QMutex s_mutex;
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
