/*
 * Turns the help panel's configured numbers into checked values and sends its web pane to the
 * address that fits the login state. The help address is kept for later reading, while the logout
 * address goes to the pane without replacing it.
 */
#include "client/HelpPages.h"

#include "client/GuiValues.h"
#include "foundation/LxConfig.h"
#include "platform/web/WebPane.h"

#include <limits>

namespace client {

namespace {

// A text that is no integer fails toInt, and one below Minimum fails the comparison: a width of
// "0" with Minimum 1 gives 433, while a top of "-20" passes because its minimum is the smallest
// int.
int guiValue(const char* Name, int Default, int Minimum)
{
    bool ok = false;
    const int value = GetGuiValue(QLatin1String(Name)).trimmed().toInt(&ok);
    return ok && value >= Minimum ? value : Default;
}

} // namespace

HelpPanelValues ReadHelpPanelValues()
{
    const HelpPanelValues defaults;
    return { guiValue("controlpanel.width", defaults.Width, 1),
        guiValue("controlpanel.top", defaults.Top, std::numeric_limits<int>::min()),
        guiValue("controlpanel.slidespeed", defaults.SlideSpeed, 1) };
}

HelpPages::HelpPages(platform::web::WebPane& Pane, std::function<void()> Toggle, QObject* Owner)
    : QObject(Owner)
    , FPane(Pane)
{
    Pane.setHookedKeys({ QKeyCombination(Qt::Key_F1), QKeyCombination(Qt::ControlModifier, Qt::Key_4) });
    connect(&Pane, &platform::web::WebPane::keyHooked, this, [Toggle = std::move(Toggle)] { Toggle(); });
}

void HelpPages::NavigateHelp(bool LoggedIn, bool KompisLogin)
{
    const TLxConfig& config = ClientConfig();
    FUrl = ExpandUrlMacros(!LoggedIn || KompisLogin ? config.UrlHelpOffline : config.UrlHelpOnline);
    FPane.navigate(QUrl(FUrl), { { QByteArrayLiteral("Accept-Language"), config.Language.toUtf8() } });
}

void HelpPages::NavigateLogoutPage()
{
    const QString url = ExpandUrlMacros(ClientConfig().UrlHelpLogout);
    if (!url.isEmpty())
        FPane.navigate(QUrl(url));
}

} // namespace client
