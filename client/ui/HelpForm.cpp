/*
 * Shows the help pages in a panel that a slider moves in and out beside the main window. The
 * constructor sizes the panel and navigates at once, while the web engine's pane is attached only
 * when the panel is first shown behind the main window. Toggle and HidePanel just start the
 * slider, which works through the overridden window methods. Closing by the user is passed to the
 * main window instead of hiding the panel here.
 */
#include "client/ui/HelpForm.h"

#include "client/HelpPages.h"
#include "client/LxUserData.h"
#include "client/ui/LxMain.h"
#include "foundation/Translate.h"
#include "platform/web/DeferredWebPane.h"
#include "platform/web/ui/EngineWebPane.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Enabled, visible, on top and active.
void bringToFront(QWidget& Window)
{
    // A hidden window cannot be activated, so showing comes before raising and activating.
    if (!Window.isEnabled())
        Window.setEnabled(true);
    if (!Window.isVisible())
        Window.show();
    Window.raise();
    Window.activateWindow();
}

} // namespace

// FPages is built on *FPane, so FPane must stay declared before it. The callback refers to Main,
// which as parent outlives the panel.
TfrmHelp::TfrmHelp(TfrmMain& Main, std::shared_ptr<platform::Clock> Clock)
    : QWidget(&Main, Qt::Tool | Qt::FramelessWindowHint)
    , slider(new TLxFormSlider(*this, std::move(Clock), this))
    , FMain(Main)
    , FPane(new platform::web::DeferredWebPane(this))
    , FPages(new client::HelpPages(
          *FPane, [&Main] { Main.acHelpExecute(); }, this))
{
    setObjectName(QStringLiteral("frmHelp"));
    // Frameless, the panel's edge comes from the skin's help set, drawn around the page.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Main.SkinModule.sdHelp.StyleSheet);
    auto* layout = new QVBoxLayout(this);
    // One pixel on each side stays free of child widgets, so the styled edge is not covered.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // The panel has no frame of its own: its close picture sits above the page.
    imgHelpClose = new QPushButton(this);
    imgHelpClose->setObjectName(QStringLiteral("imgHelpClose"));
    imgHelpClose->setFlat(true);
    imgHelpClose->setCursor(Qt::PointingHandCursor);
    imgHelpClose->setFocusPolicy(Qt::NoFocus);
    imgHelpClose->setToolTip(_("Close"));
    imgHelpClose->setAccessibleName(_("Close"));
    connect(imgHelpClose, &QPushButton::clicked, this, [this] { FMain.imgHelpCloseClick(); });
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(imgHelpClose);
    layout->addLayout(closeRow);
    resize(433, 413);
    InitPanel();
}

void TfrmHelp::InitPanel()
{
    const client::HelpPanelValues values = client::ReadHelpPanelValues();
    // A main window with a minimum height of 500 gives a panel 500 high; with 0 the panel keeps
    // its present height, 413 on the call from the constructor.
    const int height = FMain.minimumHeight();
    resize(values.Width, height > 0 ? height : this->height());
    slider->TopAlign = values.Top;
    slider->SetSlideSpeed(values.SlideSpeed);
    slider->XOffset = 0;
    NavigateHelp();
}

void TfrmHelp::NavigateHelp()
{
    // The login state is read at each call, so a login or logout changes the page only when this
    // runs again.
    FPages->NavigateHelp(FMain.IsLoggedIn(), UserData().IsKompisLogin);
}

void TfrmHelp::NavigateLogoutPage()
{
    FPages->NavigateLogoutPage();
}

void TfrmHelp::Toggle()
{
    // The main window must be on top before the panel slides in, or the panel would pass in front
    // of it.
    if (slider->State() == TLxFormSlider::Shown)
        bringToFront(FMain);
    slider->Toggle();
}

void TfrmHelp::HidePanel()
{
    bringToFront(FMain);
    slider->SlideIn();
}

QString TfrmHelp::Url() const
{
    return FPages->Url();
}

platform::web::WebPane& TfrmHelp::Pane() const
{
    return *FPane;
}

QRect TfrmHelp::MainGeometry() const
{
    return FMain.frameGeometry();
}

QSize TfrmHelp::PanelSize() const
{
    return frameGeometry().size();
}

void TfrmHelp::MovePanel(QPoint TopLeft)
{
    move(TopLeft);
    update();
}

void TfrmHelp::ShowPanel()
{
    if (isVisible())
        return;
    // The main window keeps the keyboard while the panel appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
}

void TfrmHelp::ShowPanelBehindMain()
{
    // The pane goes into the layout before the window shows; later calls find it attached and make
    // no second one.
    MakePane();
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    // Below every window: the main window then covers the panel until it comes out beside it.
    lower();
}

void TfrmHelp::HidePanelWindow()
{
    hide();
}

void TfrmHelp::BringPanelToFront()
{
    bringToFront(*this);
}

void TfrmHelp::closeEvent(QCloseEvent* event)
{
    // Only the slider hides the panel, so the main window's HelpShown stays true to what shows.
    event->ignore();
    FMain.imgHelpCloseClick();
}

void TfrmHelp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // This event also comes when the panel loses activation, hence the second test. Focus goes to
    // the page so that it receives the keys.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FPane->focusPage();
}

void TfrmHelp::MakePane()
{
    if (FPane->attached())
        return;
    const platform::web::MadePane made = platform::web::makeWebPane(this);
    layout()->addWidget(made.widget);
    FPane->attach(made.pane);
}
