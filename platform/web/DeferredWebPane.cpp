/*
 * Records calls made before a pane is attached, replays them in attach(), and forwards later ones
 * directly.
 */
#include "platform/web/DeferredWebPane.h"

namespace platform::web {

// The signals are connected and the keys set before the navigation, so that the load already runs
// with both in place.
void DeferredWebPane::attach(WebPane* Pane)
{
    if (m_wasAttached || !Pane)
        return;
    m_wasAttached = true;
    m_pane = Pane;
    connect(Pane, &WebPane::loadFinished, this, &WebPane::loadFinished);
    connect(Pane, &WebPane::keyHooked, this, &WebPane::keyHooked);
    if (m_hookedKeys)
        Pane->setHookedKeys(*m_hookedKeys);
    if (m_navigation)
        Pane->navigate(m_navigation->first, m_navigation->second);
    if (m_focus)
        Pane->focusPage();
    m_hookedKeys.reset();
    m_navigation.reset();
    m_focus = false;
}

// A newer address replaces the waiting one. Once an attached pane is destroyed, m_pane is null and
// calls are dropped.
void DeferredWebPane::navigate(const QUrl& url, const RequestHeaders& headers)
{
    if (m_pane)
        m_pane->navigate(url, headers);
    else if (!m_wasAttached)
        m_navigation = std::make_pair(url, headers);
}

void DeferredWebPane::setHookedKeys(const QList<QKeyCombination>& keys)
{
    if (m_pane)
        m_pane->setHookedKeys(keys);
    else if (!m_wasAttached)
        m_hookedKeys = keys;
}

void DeferredWebPane::focusPage()
{
    if (m_pane)
        m_pane->focusPage();
    else if (!m_wasAttached)
        m_focus = true;
}

} // namespace platform::web
