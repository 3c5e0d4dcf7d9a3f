/*
 * Stands in for the network state and the main window in client tests. FakeMainWindow writes the
 * calls it receives into the event list it shares with its base class, answers queries from plain
 * fields a test sets, and passes state changes and refreshes on to a real login or listing when
 * one is attached. A test then checks the sequence with inOrder.
 */
#pragma once

#include "client/FileListing.h"
#include "client/LoginFlow.h"
#include "platform/netstate/NetState.h"
#include "tests/support/FakeSessionWindow.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace testsupport {

// The system's network as a test wants it.
class FakeNetState : public platform::netstate::NetState
{
public:
    // Puts itself in as the current instance for its lifetime and hands back the one before it on
    // destruction. Nested fakes therefore have to end in reverse order of creation.
    FakeNetState() { m_previous = setInstance(this); }
    ~FakeNetState() override { setInstance(m_previous); }

    bool internetAvailable() override { return online; }
    QString ftpProxy() override { return proxy; }

    bool online = true;
    QString proxy;

private:
    NetState* m_previous = nullptr;
};

// The session's window and the views, logging every call into the one list of events.
class FakeMainWindow : public FakeSessionWindow, public client::SessionViews
{
public:
    // The base class handles the state first, then the attached login, so events the login causes
    // come after the base's own handling.
    void SessionStateChanged(quint8 State) override
    {
        FakeSessionWindow::SessionStateChanged(State);
        if (login)
            login->SessionStateChanged(State);
    }

    bool InOpenMode() const override { return openMode; }
    void CloseMainWindow() override { log("CloseMainWindow"); }
    // Only a change of title is logged. Setting "A" twice gives one "Title A" event, and an empty
    // title at the start gives none.
    void SetApplicationTitle(const QString& Title) override
    {
        if (title != Title)
            events.append(QStringLiteral("Title ") + Title);
        title = Title;
    }
    void SetActiveView(quint8 View) override { events.append(QStringLiteral("View ") + QString::number(View)); }
    void EnableThumbnails() override { log("EnableThumbnails"); }
    void RefreshList() override
    {
        FakeSessionWindow::RefreshList();
        if (listing)
            listing->RefreshList();
    }
    void AttachTransferWindow(TLxTransfer&) override { log("AttachTransferWindow"); }
    void ClearFileList() override { log("ClearFileList"); }
    void SetWelcomeStatusText(const QString& Text) override { events.append(QStringLiteral("Welcome ") + Text); }
    void ClearWelcomePassword() override { log("ClearWelcomePassword"); }
    void ClearLoginFields() override { log("ClearLoginFields"); }
    bool WelcomePageLoaded() const override { return welcomeLoaded; }
    void LoadWelcomePage() override { log("LoadWelcomePage"); }
    void NavigateHelp() override { log("NavigateHelp"); }
    void NavigateLogoutPage() override { log("NavigateLogoutPage"); }
    bool MailLoggedIn() const override { return mailLoggedIn; }
    void LoadContacts() override { log("LoadContacts"); }
    void LoadMailSettings() override { log("LoadMailSettings"); }
    void SetMailDropHooks() override { log("SetMailDropHooks"); }
    void MailLogin() override { log("MailLogin"); }
    void MailLogout() override { log("MailLogout"); }
    void SaveMailSettings() override { log("SaveMailSettings"); }
    void InitBlog() override { log("InitBlog"); }
    void ClearSearch() override { log("ClearSearch"); }
    void ClosePlayer() override { log("ClosePlayer"); }

    // Neither pointer is owned. Both may stay null, but an object set here has to outlive the
    // calls made to this window.
    client::SessionLogin* login = nullptr;
    // The real listing behind RefreshList, when set.
    client::FileListing* listing = nullptr;
    bool openMode = false;
    bool welcomeLoaded = false;
    bool mailLoggedIn = false;
    QString title;

private:
    void log(const char* Event) { events.append(QLatin1String(Event)); }
};

// Whether Expected occur in Events in this order (others may come between them).
inline bool inOrder(const QStringList& Events, std::initializer_list<const char*> Expected)
{
    qsizetype at = 0;
    for (const char* event : Expected) {
        at = Events.indexOf(QLatin1String(event), at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace testsupport
