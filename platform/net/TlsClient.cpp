/*
 * Runs the client side of TLS over a non-blocking SocketStream. OpenSSL reaches the socket through
 * a BIO of our own: its callbacks turn EAGAIN into a retry flag, and settle() turns that into
 * Step::Wait and the poll events to wait for. The caller waits for wantedEvents() and then repeats
 * the same call; other failures leave their text for errorText(). OpenSSL keeps its errors in a
 * queue for each thread and SSL_get_error() looks into it, so the queue is emptied before each
 * operation lest an old error be taken for a new one.
 */
#include "platform/net/TlsClient.h"

#include "platform/net/HostConnect.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>

namespace platform::net {

namespace {

// What OpenSSL's reads and writes go through.
struct SocketBio
{
    // Only a reference: the stream must outlive the TlsClient and stay at the same address.
    SocketStream& socket;
    // The errno of the socket call that failed under OpenSSL, which OpenSSL itself does not keep.
    int socketError = 0;
};

} // namespace

struct TlsClient::Private
{
    SocketBio transport;
    QString host;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    // Meaningful only after a Step::Wait or an EAGAIN; a success does not reset it.
    short wanted = POLLIN;
    QString error;

    Private(SocketStream& stream, const QString& name)
        : transport { stream }
        , host(name)
    {
    }

    // What an OpenSSL call that did not succeed means: a wait (wanted set) or a failure (error set).
    TlsClient::Step settle(int result, bool handshaking);
    // Empties OpenSSL's error queue, so it can be asked only once for a failure.
    QString failureText(bool handshaking);
};

namespace {

SocketBio* ownerOf(BIO* bio)
{
    return static_cast<SocketBio*>(BIO_get_data(bio));
}

int bioWrite(BIO* bio, const char* data, size_t size, size_t* written)
{
    // A retry flag left from an earlier call would make a real failure look like a wait.
    BIO_clear_retry_flags(bio);
    SocketBio* owner = ownerOf(bio);
    int error = 0;
    const qint64 sent = owner->socket.write(data, qint64(size), &error);
    if (sent >= 0) {
        *written = size_t(sent);
        return 1;
    }
    if (error == EAGAIN)
        BIO_set_retry_write(bio);
    else
        owner->socketError = error;
    return 0;
}

int bioRead(BIO* bio, char* data, size_t size, size_t* readBytes)
{
    BIO_clear_retry_flags(bio);
    SocketBio* owner = ownerOf(bio);
    int error = 0;
    const qint64 received = owner->socket.read(data, qint64(size), &error);
    if (received > 0) {
        *readBytes = size_t(received);
        return 1;
    }
    // 0 without a retry flag is the end of the stream.
    if (received < 0 && error == EAGAIN)
        BIO_set_retry_read(bio);
    else if (received < 0)
        owner->socketError = error;
    return 0;
}

long bioControl(BIO*, int command, long, void*)
{
    // Every write goes straight to the socket: there is nothing to flush.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// OpenSSL's socket BIO writes with write(2), which raises SIGPIPE when the peer has gone; ours goes through
// SocketStream, which sends with MSG_NOSIGNAL.
BIO_METHOD* socketMethod()
{
    // Made once, on first use, and shared by all connections; the initialisation of a local static
    // is thread-safe.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "orvan socket");
        BIO_meth_set_write_ex(made, bioWrite);
        BIO_meth_set_read_ex(made, bioRead);
        BIO_meth_set_ctrl(made, bioControl);
        return made;
    }();
    return method;
}

QString openSslError()
{
    // Takes the oldest error in the queue, the one nearest the cause, and drops the rest.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

bool isIpAddress(const QByteArray& name)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET, name.constData(), address) == 1
        || ::inet_pton(AF_INET6, name.constData(), address) == 1;
}

} // namespace

QString TlsClient::Private::failureText(bool handshaking)
{
    const QString detail = openSslError();
    // The verification result comes first because it gives the reason, such as an expired
    // certificate, where the error queue only says that verification failed.
    if (handshaking && ssl) {
        const long verified = SSL_get_verify_result(ssl);
        if (verified != X509_V_OK)
            return QStringLiteral("The certificate of %1 is not accepted: %2.")
                .arg(host, QString::fromLatin1(X509_verify_cert_error_string(verified)));
    }
    if (transport.socketError != 0)
        return QStringLiteral("TLS with %1 failed: %2").arg(host, SocketStream::errorText(transport.socketError));
    if (detail.isEmpty())
        return QStringLiteral("TLS with %1 failed: the server closed the connection.").arg(host);
    return QStringLiteral("TLS with %1 failed: %2").arg(host, detail);
}

TlsClient::Step TlsClient::Private::settle(int result, bool handshaking)
{
    // Must run before failureText(), which empties the queue that SSL_get_error() reads.
    switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
        // What to wait for depends on OpenSSL and not on the call: a read may need the socket
        // writable, and a write may need it readable.
        wanted = POLLIN;
        return Step::Wait;
    case SSL_ERROR_WANT_WRITE:
        wanted = POLLOUT;
        return Step::Wait;
    default:
        error = failureText(handshaking);
        return Step::Failed;
    }
}

TlsClient::TlsClient(SocketStream& socket, const QString& host)
    : d(std::make_unique<Private>(socket, host))
{
    ERR_clear_error();
    d->context = SSL_CTX_new(TLS_client_method());
    if (!d->context) {
        d->error = QStringLiteral("TLS is not available: %1").arg(openSslError());
        return;
    }
    SSL_CTX_set_min_proto_version(d->context, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(d->context);
    // With no callback, OpenSSL's own verdict stands: a certificate that fails verification ends
    // the handshake.
    SSL_CTX_set_verify(d->context, SSL_VERIFY_PEER, nullptr);
    // Many servers just close the connection after QUIT; that is the end of the stream, not an attack on it.
    SSL_CTX_set_options(d->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Partial writes let write() return after some of the data, as a socket does. The moving
    // buffer lets a repeated write pass the same bytes from another address, which OpenSSL
    // otherwise refuses.
    SSL_CTX_set_mode(d->context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    d->ssl = SSL_new(d->context);
    BIO* bio = d->ssl ? BIO_new(socketMethod()) : nullptr;
    if (!bio) {
        d->error = QStringLiteral("TLS is not available: %1").arg(openSslError());
        return;
    }
    // The BIO keeps this pointer; it stays valid because Private lives on the heap until after
    // SSL_free().
    BIO_set_data(bio, &d->transport);
    BIO_set_init(bio, 1);
    // The one BIO serves both directions, and the SSL object takes over its single reference, so
    // SSL_free() releases it too.
    SSL_set_bio(d->ssl, bio, bio);

    // The same form that was used to resolve the host, so "[::1]" is checked as the address ::1.
    const QByteArray name = lookupName(host);
    if (isIpAddress(name)) {
        // An address is checked against the certificate's IP entries, and is never sent as a server name.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(d->ssl), name.constData());
    } else {
        SSL_set_tlsext_host_name(d->ssl, name.constData());
        // Refuses a wildcard that is only part of a label, such as "w*.example.com";
        // "*.example.com" still matches.
        SSL_set_hostflags(d->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(d->ssl, name.constData());
    }
    // Sets the role, without which SSL_do_handshake() does not know which side to play.
    SSL_set_connect_state(d->ssl);
}

TlsClient::~TlsClient()
{
    SSL_free(d->ssl);
    SSL_CTX_free(d->context);
}

TlsClient::Step TlsClient::handshake()
{
    if (!d->ssl)
        return Step::Failed;
    ERR_clear_error();
    const int result = SSL_do_handshake(d->ssl);
    // After Wait, call again once the socket has the wanted events; OpenSSL goes on from where it
    // stopped.
    return result == 1 ? Step::Done : d->settle(result, true);
}

qint64 TlsClient::read(char* buffer, qint64 size, int* error)
{
    ERR_clear_error();
    size_t received = 0;
    const int result = SSL_read_ex(d->ssl, buffer, size_t(size), &received);
    if (result == 1)
        return qint64(received);
    // The peer has ended the TLS stream in an orderly way, which counts as its end just as 0 does
    // in SocketStream::read().
    if (SSL_get_error(d->ssl, result) == SSL_ERROR_ZERO_RETURN)
        return 0;
    *error = d->settle(result, false) == Step::Wait ? EAGAIN : EPROTO;
    return -1;
}

// After EAGAIN the same data has to be offered again, since OpenSSL may already hold an encrypted
// record of it.
qint64 TlsClient::write(const char* buffer, qint64 size, int* error)
{
    ERR_clear_error();
    size_t written = 0;
    const int result = SSL_write_ex(d->ssl, buffer, size_t(size), &written);
    if (result == 1)
        return qint64(written);
    *error = d->settle(result, false) == Step::Wait ? EAGAIN : EPROTO;
    return -1;
}

short TlsClient::wantedEvents() const
{
    return d->wanted;
}

void TlsClient::close()
{
    // Before the handshake is finished SSL_shutdown() would only fail. It is called once, to send
    // our closing alert, without waiting for the peer's; the socket itself stays open.
    if (d->ssl && SSL_is_init_finished(d->ssl)) {
        ERR_clear_error();
        SSL_shutdown(d->ssl);
        ERR_clear_error();
    }
}

QString TlsClient::errorText() const
{
    return d->error;
}

} // namespace platform::net
