#pragma once

#include "platform/web/WebPane.h"

#include <QPointer>

#include <optional>

namespace platform::web {

// A stand-in for a pane that is made later, so that a window can start without the web engine and its logic can
// navigate at once: until a pane is attached it keeps the last navigation, the hooked keys and a focus request,
// and hands them to the pane when it comes; from then on it passes every call through and relays the pane's
// signals. The attached pane is not owned. Main thread only.
class DeferredWebPane final : public WebPane
{
    Q_OBJECT

public:
    using WebPane::WebPane;

    // Attaches Pane, once; a later call is ignored.
    void attach(WebPane* Pane);
    bool attached() const { return !m_pane.isNull(); }

    void navigate(const QUrl& url, const RequestHeaders& headers = {}) override;
    void setHookedKeys(const QList<QKeyCombination>& keys) override;
    void focusPage() override;

private:
    QPointer<WebPane> m_pane;
    bool m_wasAttached = false;
    std::optional<std::pair<QUrl, RequestHeaders>> m_navigation;
    std::optional<QList<QKeyCombination>> m_hookedKeys;
    bool m_focus = false;
};

} // namespace platform::web
