/*
 * Marks what a window puts on the clipboard with a random id and listens on a local socket named
 * after that id, so that another window can report that cut entries were pasted. The reporting
 * side passes the owner's id to notifyOwner, which sends one fixed line; takeConnection on the
 * owner's side emits cutPasted for each such line. Both sides must use the same temp folder, or
 * their socket paths differ.
 */
#include "platform/clipboard/ClipboardOwner.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardData.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>

#include <sys/un.h>

namespace platform::clipboard {

namespace {

Q_LOGGING_CATEGORY(lcClipboard, "orvan.platform.clipboard")

const QByteArray cutPastedLine = QByteArrayLiteral("2025");
// A sender says no more than the message; a longer line is no message of ours.
constexpr qint64 maxLineLength = 64;
constexpr int notifyTimeoutMs = 1000;

// The channel's socket for the window Id, or an empty string (traced) when the temp folder cannot hold one.
QString channelPath(const QString& tempFolder, const QString& id)
{
    if (tempFolder.isEmpty() || !QDir::isAbsolutePath(tempFolder)) {
        qCWarning(lcClipboard) << "no temp folder for the clipboard channel";
        return {};
    }
    const QString path = tempFolder + QLatin1Char('/') + id;
    // The limit counts encoded bytes, not characters, and ">=" leaves room for the closing zero:
    // with the 108 bytes Linux has here, 107 is the longest path accepted.
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        qCWarning(lcClipboard) << "clipboard channel off: the socket path is too long:" << path;
        return {};
    }
    return path;
}

} // namespace

ClipboardOwner::ClipboardOwner(Clipboard& clipboard, const QString& tempFolder, QObject* parent)
    : QObject(parent)
    , m_clipboard(clipboard)
    , m_id(newOwnerId())
{
    const QString path = channelPath(tempFolder, m_id);
    if (path.isEmpty())
        return;
    m_server = new QLocalServer(this);
    if (!m_server->listen(path)) {
        qCWarning(lcClipboard) << "clipboard channel off:" << path << m_server->errorString();
        // A null m_server is what channelOpen() reports as closed; copying and ownsClipboard()
        // work without the channel.
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ClipboardOwner::takeConnection);
}

ClipboardOwner::~ClipboardOwner() = default;

QString ClipboardOwner::id() const
{
    return m_id;
}

bool ClipboardOwner::ownsClipboard() const
{
    // m_id is never empty, so a clipboard that names no owner never matches.
    return m_clipboard.ownerId() == m_id;
}

void ClipboardOwner::setFormatText(const QString& name, const QString& text)
{
    m_clipboard.setFormatText(name, text, m_id);
}

bool ClipboardOwner::channelOpen() const
{
    return m_server != nullptr;
}

// Blocks the caller: connecting, writing and disconnecting may each wait up to 1000 ms. True means
// the line was written to the socket, not that the owner has acted on it.
bool ClipboardOwner::notifyOwner(const QString& tempFolder, const QString& owner)
{
    if (!isOwnerId(owner)) {
        qCInfo(lcClipboard) << "clipboard owner not told: no owner id";
        return false;
    }
    const QString path = channelPath(tempFolder, owner);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(notifyTimeoutMs)) {
        qCInfo(lcClipboard) << "clipboard owner" << owner << "not told:" << socket.errorString();
        return false;
    }
    socket.write(cutPastedLine + '\n');
    const bool written = socket.waitForBytesWritten(notifyTimeoutMs);
    socket.disconnectFromServer();
    // The socket is destroyed on return, so a close still in progress is given time to finish
    // first.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(notifyTimeoutMs);
    if (!written)
        qCInfo(lcClipboard) << "clipboard owner" << owner << "not told:" << socket.errorString();
    return written;
}

void ClipboardOwner::takeConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto read = [this, socket] {
            // A directly connected slot may run events that free the socket under this loop.
            const QPointer<QLocalSocket> alive(socket);
            // An incomplete line stays in the socket's buffer until a later readyRead brings the
            // rest.
            while (alive && socket->canReadLine()) {
                // One byte more than the limit leaves room for the newline: a line of 64 bytes
                // comes back whole, while one of 70 comes back without its newline and ends the
                // connection.
                const QByteArray line = socket->readLine(maxLineLength + 1);
                if (!line.endsWith('\n')) {
                    socket->abort();
                    return;
                }
                if (line.trimmed() == cutPastedLine)
                    emit cutPasted();
            }
            if (!alive)
                return;
            // What is left here has no newline yet; dropping the connection beyond 64 bytes keeps
            // a peer from filling the buffer with an endless line.
            if (socket->bytesAvailable() > maxLineLength)
                socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        // Deletion is deferred, so an abort() inside the reader doesn't destroy the socket while
        // it is still in use there.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read once by hand.
        read();
    }
}

} // namespace platform::clipboard
