#pragma once

class QWidget;

namespace platform::web {

class WebPane;

// A pane and the widget that shows it; the pane lives as long as the widget.
struct MadePane
{
    WebPane* pane = nullptr;
    QWidget* widget = nullptr;
};

// Makes the web panes of the windows. Windows call makeWebPane (EngineWebPane.h), which makes engine panes while no
// factory is installed; tests of windows install one that makes panes without the engine, so that the engine starts
// only in the tests that need it. Main thread only.
class PaneFactory
{
public:
    virtual ~PaneFactory();

    // A new pane whose widget is a child of Parent.
    virtual MadePane makePane(QWidget* Parent) = 0;

    // The installed factory; null while none is.
    static PaneFactory* installed();
    // Installs a factory (not owned); null uninstalls it. Returns the one installed before.
    static PaneFactory* setInstance(PaneFactory* Factory);
};

} // namespace platform::web
