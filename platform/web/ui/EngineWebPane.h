#pragma once

#include "platform/web/PaneFactory.h"
#include "platform/web/WebPane.h"

class QWebEngineView;
class QWidget;

namespace platform::web {

// The web pane on Qt WebEngine. Its widget goes into the caller's window; the pane lives as long as that widget
// (it is the widget's child). The page gets no context menu; a page's request for a new window opens the address
// it asked for in the desktop's browser (platform/shell) and never opens a window of ours.
//
// The engine starts with the first pane: create panes only where a page is shown, after the window is up. As root
// the engine's sandbox cannot start, so the first pane then runs the engine without it and without the GPU.
class EngineWebPane final : public WebPane
{
    Q_OBJECT

public:
    explicit EngineWebPane(QWidget* parent);
    ~EngineWebPane() override;

    QWidget* widget() const;

    void navigate(const QUrl& url, const RequestHeaders& headers = {}) override;
    void setHookedKeys(const QList<QKeyCombination>& keys) override;
    void focusPage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWebEngineView* m_view;
    QList<QKeyCombination> m_hookedKeys;
};

// A pane from the installed factory, or an engine pane while none is installed.
MadePane makeWebPane(QWidget* Parent);

// Adds "--no-sandbox --disable-gpu" to QTWEBENGINE_CHROMIUM_FLAGS when the process runs as root, and leaves the
// variable alone otherwise; adds nothing that is there already. Must run before the engine starts; every
// EngineWebPane calls it.
void prepareEngineEnvironment();

} // namespace platform::web
