#pragma once

#include <QString>
#include <QStringList>

namespace platform::ftp {

// One complete reply of the server, decoded from Windows-1252.
struct FtpReply
{
    // 100..599; 0 for a line that is no reply at all (a protocol error).
    int code = 0;
    // The last line, without CR LF: what callers read as LastResponse.
    QString lastLine;
    // The reply's lines as far as they were collected (see ReplyFramer), the last one included.
    QStringList lines;

    bool isValid() const { return code >= 100; }
    bool isPreliminary() const { return code >= 100 && code < 200; }
    bool isPositive() const { return code >= 200 && code < 300; }

    // Every collected line followed by CR LF.
    QString multiText() const
    {
        QString text;
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        return text;
    }
};

} // namespace platform::ftp
