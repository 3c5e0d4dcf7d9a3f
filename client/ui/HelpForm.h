#pragma once

#include "client/LxFormSlider.h"

#include <QWidget>

class QPushButton;
class TfrmMain;

namespace client {
class HelpPages;
}

namespace platform::web {
class DeferredWebPane;
class WebPane;
} // namespace platform::web

// The help panel: a frameless tool window with the help pages, which slides out from behind the main window's
// right edge and back (its slider) and stays on that edge while it is out. The main window opens and closes it
// (TfrmMain::acHelpExecute, imgHelpCloseClick) and realigns it when it moves or changes size; F1 and Ctrl+4 in the
// page, and a close of the panel, go to the main window too, so its HelpShown always tells whether the panel is
// out. The main window owns the panel (its parent). The web pane is made when the panel first shows, since the web
// engine is slow to start; the pages asked for before wait for it. Main thread only.
class TfrmHelp : public QWidget, public client::SlidWindows
{
public:
    // The slide runs on Clock's monotonic time; the program hands its own in.
    explicit TfrmHelp(TfrmMain& Main, std::shared_ptr<platform::Clock> Clock = platform::Clock::system());

    TLxFormSlider* slider;
    // The close picture at the panel's top right: slides the panel in (TfrmMain::imgHelpCloseClick).
    QPushButton* imgHelpClose = nullptr;

    // Size, place and speed from the user-interface data file, and the help page of the session.
    void InitPanel();
    // The help page of the session: online for a logged-in user, offline otherwise.
    void NavigateHelp();
    void NavigateLogoutPage();
    // In when out (the main window brought to the front first), out when in; nothing during a slide.
    void Toggle();
    // Brings the main window to the front and slides the panel in.
    void HidePanel();

    // The help page last navigated to.
    QString Url() const;
    // The panel's pane; the pane of the web engine comes into it when the panel first shows.
    platform::web::WebPane& Pane() const;

    // --- the windows the slider moves
    QRect MainGeometry() const override;
    QSize PanelSize() const override;
    void MovePanel(QPoint TopLeft) override;
    void ShowPanel() override;
    void ShowPanelBehindMain() override;
    void HidePanelWindow() override;
    void BringPanelToFront() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void MakePane();

    TfrmMain& FMain;
    platform::web::DeferredWebPane* FPane;
    client::HelpPages* FPages;
};
