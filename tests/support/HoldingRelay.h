#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace testsupport {

// Relays one IMAP connection after another to the server, and holds back the answer to a UID FETCH after its
// first HoldAfter bytes: a download that stays under way until the client gives up.
class HoldingRelay : public QObject
{
public:
    HoldingRelay(quint16 ServerPort, qint64 HoldAfter)
        : m_serverPort(ServerPort)
        , m_holdAfter(HoldAfter)
    {
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_listener.nextPendingConnection())
                relay(client);
        });
        m_listener.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return m_listener.serverPort(); }
    // Bytes held back so far, over every connection.
    qint64 held() const { return m_held; }

private:
    void relay(QTcpSocket* Client)
    {
        auto* server = new QTcpSocket(Client);
        auto fetching = std::make_shared<bool>(false);
        auto passed = std::make_shared<qint64>(0);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        connect(Client, &QTcpSocket::readyRead, server, [Client, server, fetching] {
            const QByteArray bytes = Client->readAll();
            if (bytes.contains(" UID FETCH "))
                *fetching = true;
            server->write(bytes);
        });
        connect(server, &QTcpSocket::readyRead, Client, [this, Client, server, fetching, passed] {
            QByteArray bytes = server->readAll();
            if (*fetching) {
                const qint64 room = std::max<qint64>(0, m_holdAfter - *passed);
                m_held += std::max<qint64>(0, bytes.size() - room);
                bytes.truncate(std::min<qint64>(bytes.size(), room));
                *passed += bytes.size();
            }
            Client->write(bytes);
        });
        connect(Client, &QTcpSocket::disconnected, Client, &QObject::deleteLater);
        connect(server, &QTcpSocket::disconnected, Client, &QTcpSocket::disconnectFromHost);
    }

    QTcpServer m_listener;
    const quint16 m_serverPort;
    const qint64 m_holdAfter;
    qint64 m_held = 0;
};

} // namespace testsupport
