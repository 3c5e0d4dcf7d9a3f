#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace platform::ftp {

// Cuts the bytes of a LIST data connection into lines (CR LF or LF alone), decoded from
// Windows-1252; a last line without a line end counts too. Pure.
class ListingSplitter
{
public:
    // A line this long is handed out unfinished rather than buffered without end.
    static constexpr qsizetype kMaxLineLength = 1 << 20;

    using LineHandler = std::function<void(const QString& line)>;

    void feed(QByteArrayView bytes, const LineHandler& handler);
    // The data connection has ended: the rest becomes the last line.
    void finish(const LineHandler& handler);

private:
    QByteArray m_pending;
};

} // namespace platform::ftp
