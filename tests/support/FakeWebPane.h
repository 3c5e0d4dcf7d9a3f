#pragma once

#include "platform/web/WebPane.h"

#include <vector>

namespace testsupport {

// A web pane for tests of the logic that drives one: records what it is asked, loads nothing, and reports a
// finished load or a hooked key when the test says so. Main thread.
class FakeWebPane : public platform::web::WebPane
{
    Q_OBJECT

public:
    struct Navigation
    {
        QUrl url;
        RequestHeaders headers;

        bool operator==(const Navigation&) const = default;
    };

    using WebPane::WebPane;

    void navigate(const QUrl& url, const RequestHeaders& headers = {}) override;
    void setHookedKeys(const QList<QKeyCombination>& keys) override;
    void focusPage() override;

    const std::vector<Navigation>& navigations() const { return m_navigations; }
    // The address last navigated to; empty before the first navigation.
    QUrl lastUrl() const;
    const QList<QKeyCombination>& hookedKeys() const { return m_hookedKeys; }
    int focusCount() const { return m_focusCount; }

    // Ends the last load as the engine would.
    void finishLoad(bool ok) { emit loadFinished(ok); }
    // A key pressed in the page: reported when it is hooked, as the engine's pane does; true when it was.
    bool pressKey(QKeyCombination key);

private:
    std::vector<Navigation> m_navigations;
    QList<QKeyCombination> m_hookedKeys;
    int m_focusCount = 0;
};

} // namespace testsupport
