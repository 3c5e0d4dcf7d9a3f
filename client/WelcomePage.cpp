/*
 * Chooses what the welcome pane shows by probing first the server and then the configured welcome
 * page, falling back to local pages. The pane goes to a local empty page before the probes block,
 * and a flag keeps a second load from starting while they pump events.
 */
#include "client/WelcomePage.h"

#include "client/GuiValues.h"
#include "client/MainRoutines.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSessionInfo.h"
#include "foundation/LxSharedUtils.h"
#include "platform/netstate/Probes.h"
#include "platform/web/WebPane.h"

#include <QFileInfo>

namespace client {

QUrl WelcomePageUrl(const QString& Name, bool WithLanguage)
{
    // "empty" without language gives the welcome folder plus "empty.html"; with language ".%LANG"
    // stands before ".html" until the macros are expanded.
    const QString relative = ExpandUrlMacros(ClientConfig().WelcomeFolder + Name
        + (WithLanguage ? QStringLiteral(".%LANG") : QString()) + QStringLiteral(".html"));
    const QString path = ExeFolder() + relative;
    if (!QFileInfo(path).isFile())
        ReportMissingDataFile(path, false, true);
    return LocalFileUrl(relative);
}

WelcomePage::WelcomePage(
    platform::web::WebPane& Pane, platform::netstate::Probes& Probes, const TLxSessionInfo& Session, QObject* Parent)
    : QObject(Parent)
    , FPane(Pane)
    , FProbes(Probes)
    , FSession(Session)
{
    // Keys have to be hooked in the pane before keyHooked can report them here.
    FPane.setHookedKeys({ QKeyCombination(Qt::Key_F1) });
    connect(&FPane, &platform::web::WebPane::keyHooked, this, [this](QKeyCombination Key) {
        if (Key == QKeyCombination(Qt::Key_F1))
            emit HelpRequested();
    });
}

void WelcomePage::LoadWelcomePage()
{
    if (FLoading)
        return;
    FLoading = true;
    // All three addresses are built before probing, since building one is what reports its missing
    // file.
    const QUrl empty = WelcomePageUrl(QStringLiteral("empty"), false);
    const QUrl serverUnreachable = WelcomePageUrl(QStringLiteral("server_unreachable"), true);
    const QUrl welcomeUnreachable = WelcomePageUrl(QStringLiteral("welcome_unreachable"), true);
    FPane.navigate(empty);

    // The page is probed only once the server has answered. With no welcome address configured,
    // the empty page simply stays.
    if (!FProbes.serverAnswers(FSession.ServerAddress, PingTimeout)) {
        FPane.navigate(serverUnreachable);
    } else if (const QString url = ExpandUrlMacros(ClientConfig().UrlWelcome); !url.isEmpty()) {
        if (FProbes.pageAnswers(QUrl(url), ConnectTimeout, ReadTimeout)) {
            FPane.navigate(QUrl(url));
            FWelcomePageLoaded = true;
        } else {
            DebugTrace(QStringLiteral("Welcome page not reachable."));
            FPane.navigate(welcomeUnreachable);
        }
    }
    FLoading = false;
}

} // namespace client
