#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class TLxFtpClient;

namespace platform {
class Clock;
}

namespace session {
class Session;
}

namespace blog {

// What every object of one blog shares: the session whose main connection carries the blog's files, the blog
// web server's domain, the clock, and the busy hook. Owned by TLxBlog; the blog's objects hold a reference. Main
// thread.
//
// Each operation that talks to the server is one busy span (Span): for its length the session's FIsTransferring
// and the file list's ActionsLocked are set, so that the keep-alive stays silent and no other command moves the
// current folder between two of the blog's relative commands; on every path ActionsLocked is put back as it was and
// FIsTransferring is cleared by the span that set it, and OnBusyChanged runs at both ends (the view lets the window
// update its actions). A span that finds FIsTransferring set (the keep-alive's job holds the connection) first waits
// for it to be let go, serving events, for at most 15 s. Spans nest: only the outermost
// one counts. Each FTP call inside runs under the session's CommandLock; one that cannot have it (a worker's
// transfer holds it) sends nothing and fails.
class BlogSession
{
public:
    // Domain: the host of the blog web server, below which each user's blog has a host of its own; empty when
    // none is known (no notification is then sent). Clock: the local time of the blog's time stamps.
    BlogSession(session::Session& Core, QString Domain, std::shared_ptr<platform::Clock> Clock);
    BlogSession(const BlogSession&) = delete;
    BlogSession& operator=(const BlogSession&) = delete;

    session::Session& Core() const { return FCore; }
    TLxFtpClient& ftp() const;
    const QString& Domain() const { return FDomain; }
    platform::Clock& clock() const { return *FClock; }
    // "http://" + the user name as the FTP client holds it + "." + domain + "/blog/".
    QString BlogUrl() const;

    // Runs at the start and the end of each outermost busy span.
    std::function<void()> OnBusyChanged;
    bool Busy() const { return FDepth > 0; }

    class Span
    {
    public:
        explicit Span(BlogSession& Blog);
        ~Span();
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;

    private:
        BlogSession& FBlog;
    };

    // The FTP client's blocking operations, each under CommandLock; the operands are the client's fields.
    bool Cwd();
    bool Dir();
    bool Get();
    bool Put();
    bool Size();
    bool Mkd();
    bool Rmd();
    bool Dele();
    bool Ren();
    bool Quote();

    // HostFileName := Name, then Get into Bytes (what arrived, also after a failure) or Put of Bytes.
    bool GetBytes(const QString& Name, QByteArray& Bytes);
    bool PutBytes(const QString& Name, const QByteArray& Bytes);
    // The last failed operation was answered 550 on a live connection: the file or folder is not there.
    bool LastFailureWasMissing() const;

private:
    bool Run(bool (TLxFtpClient::*Call)());
    void Enter();
    void Leave() noexcept;

    session::Session& FCore;
    QString FDomain;
    std::shared_ptr<platform::Clock> FClock;
    int FDepth = 0;
    // How long a span waits for another holder of FIsTransferring (the keep-alive's job) to let go.
    static constexpr int kForeignClaimWaitMs = 15000;
    bool FOwnsTransferring = false;
    bool FSavedActionsLocked = false;
    bool FLastFailureAnswered = false;
};

// Names of the blog's files as the FTP client sends them: the wire carries each character of the text as the
// Windows-1252 byte it stands for, so the bytes of a name reach the server unchanged.
QString wireName(const QByteArray& Name);
QByteArray nameBytes(const QString& WireName);

} // namespace blog
