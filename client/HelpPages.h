#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace platform::web {
class WebPane;
}

namespace client {

// The help panel's width, its top below the main window's top and its slide speed in pixels a second, from the
// user-interface data file. A missing value, one that is no integer, and a width or speed below 1 give the
// default, so the panel always has a width and a slide always ends.
struct HelpPanelValues
{
    int Width = 433;
    int Top = 80;
    int SlideSpeed = 500;

    bool operator==(const HelpPanelValues&) const = default;
};
HelpPanelValues ReadHelpPanelValues();

// What the help panel shows and which of its keys close it, apart from its window: the help pages go to the
// panel's web pane, with the configured language asked for; F1 and Ctrl+4 in the page call Toggle. The pane lives
// at least as long as this object. Main thread, inside the client's ProgramObjects.
class HelpPages : public QObject
{
public:
    HelpPages(platform::web::WebPane& Pane, std::function<void()> Toggle, QObject* Owner = nullptr);

    // The offline help while nobody is logged in or the login used the account's secondary password, the online
    // help otherwise; both with the "Accept-Language" header of the configured language.
    void NavigateHelp(bool LoggedIn, bool KompisLogin);
    // The logout page, when one is configured.
    void NavigateLogoutPage();

    // The help page last navigated to, with its macros expanded.
    const QString& Url() const { return FUrl; }

private:
    platform::web::WebPane& FPane;
    QString FUrl;
};

} // namespace client
