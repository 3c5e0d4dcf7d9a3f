#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>

class TLxSessionInfo;

namespace platform::netstate {
class Probes;
}

namespace platform::web {
class WebPane;
}

namespace client {

// What the welcome view's browser shows: the service's welcome page when the server and the page answer, else a
// local page of the program's own in the configured language. It also turns F1 pressed in the page into a request
// for the help. The view owns it and hands it the pane and the probes (neither owned). Main thread only; the probes
// block it, pumping events, for at most their time-outs.
class WelcomePage : public QObject
{
    Q_OBJECT

public:
    WelcomePage(platform::web::WebPane& Pane, platform::netstate::Probes& Probes, const TLxSessionInfo& Session,
        QObject* Parent = nullptr);

    // The empty page at once, then the page that fits what answers. Every local page file that is missing is
    // reported on each run, needed or not. A call while one runs (the probes pump events) is ignored.
    void LoadWelcomePage();
    // The service's page was reached and shown; stays set once it was.
    bool WelcomePageLoaded() const { return FWelcomePageLoaded; }

    // The probes' time-outs.
    std::chrono::milliseconds PingTimeout { 5000 };
    std::chrono::milliseconds ConnectTimeout { 5000 };
    std::chrono::milliseconds ReadTimeout { 5000 };

signals:
    // F1 was pressed in the page.
    void HelpRequested();

private:
    platform::web::WebPane& FPane;
    platform::netstate::Probes& FProbes;
    const TLxSessionInfo& FSession;
    bool FWelcomePageLoaded = false;
    bool FLoading = false;
};

// The URL of a local welcome page below the configured welcome folder (ClientConfig().WelcomeFolder): the name,
// ".%LANG" when WithLanguage, ".html", through ExpandUrlMacros; a missing file is reported (ReportMissingDataFile
// with its full path), and the URL returned all the same.
QUrl WelcomePageUrl(const QString& Name, bool WithLanguage);

} // namespace client
