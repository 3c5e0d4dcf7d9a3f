/*
 * Builds the skinned player window and links it to the controller that does the playing. Input
 * comes in as skin mouse presses, keys or tray menu choices; presses and keys are turned into
 * action names, and the named action calls the controller or the window. The controller answers
 * with DisplayChanged, on which showDisplay copies its whole display state into the widgets, so
 * the window decides no play state itself. The controller reads tracks through PlaylistAccess,
 * which switches between the playlist window and a list of its own. The docked playlist window
 * follows the player when it is shown, moved, minimized or closed.
 */
#include "player/ui/PlayerForm.h"

#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/SkinFrame.h"
#include "foundation/ui/SkinObjects.h"
#include "player/LxPlaylist.h"
#include "player/PlayerController.h"
#include "player/PlaylistOrder.h"
#include "player/ui/PlaylistForm.h"
#include "session/Session.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 409;
constexpr int kClientHeight = 222;
// Time between two checks for a lost style sheet, in milliseconds.
constexpr int kSkinCheckMs = 2000;
// Skin object names of the transport buttons: buildLayout creates the buttons in this order, and
// showDisplay enables or disables them together. The names must match the keys in
// DSFMouseDownEvent, or a press finds no action.
const char* const kTransportButtons[] = { "prevbutton", "playbutton", "pausebutton", "stopbutton", "nextbutton" };

} // namespace

// The player's view of the playlist: the playlist window's, or, while there is none, a list of the player's own.
class TfrmPlayer::PlaylistAccess : public player::PlayerPlaylist
{
public:
    explicit PlaylistAccess(session::Session& Core)
        : FOwn(Core)
    {
    }

    int Count() const override { return Window ? Window->Count() : FOwn.Count(); }
    int CurrentTrackIndex() const override { return Window ? Window->CurrentTrackIndex() : FOwn.CurrentTrackIndex(); }
    QString FileNameOf(int Index) const override { return Window ? Window->FileNameOf(Index) : FOwn.FileNameOf(Index); }
    QString CurrentTrackText() const override { return Window ? Window->CurrentTrackText() : FOwn.CurrentTrackText(); }
    int CurrentDuration() const override { return Window ? Window->CurrentDuration() : FOwn.CurrentDuration(); }
    void SelectTrack(int Index) override
    {
        if (Window)
            Window->SelectTrack(Index);
        else
            FOwn.SelectTrack(Index);
    }
    int NextTrackIndex(int RepeatMode, bool Shuffle) override
    {
        return Window ? Window->NextTrackIndex(RepeatMode, Shuffle) : FOwn.NextTrackIndex(RepeatMode, Shuffle);
    }
    int PrevTrackIndex(int RepeatMode, bool Shuffle) override
    {
        return Window ? Window->PrevTrackIndex(RepeatMode, Shuffle) : FOwn.PrevTrackIndex(RepeatMode, Shuffle);
    }

    // Hands out the list itself, not a copy, so changes made through the pointer reach the
    // player's own list when there is no window.
    std::shared_ptr<TLxPlaylist> Get() const { return Window ? Window->GetPlaylist() : FOwn.List; }
    // A null playlist becomes an empty one in the own list, because OwnPlaylist::List must never
    // be null. With a window the pointer is passed on as it is.
    void Set(std::shared_ptr<TLxPlaylist> Playlist)
    {
        if (Window)
            Window->SetPlaylist(std::move(Playlist));
        else
            FOwn.List = Playlist ? std::move(Playlist) : std::make_shared<TLxPlaylist>();
    }

    // Turns null by itself when the playlist window is destroyed, and since each call tests it
    // anew, the next one falls back to FOwn. The two lists are not synchronized: what was set
    // while a window existed is not in FOwn.
    QPointer<TfrmPlaylist> Window;

private:
    player::OwnPlaylist FOwn;
};

TfrmPlayer::TfrmPlayer(
    session::Session& Core, const TSkinModule& Skins, std::unique_ptr<player::AudioOutput> Audio, QWidget* Owner)
    : TLxFormOf(QStringLiteral("TfrmPlayer"), foundation::FormBorder::None, Owner, Qt::WindowStaysOnTopHint)
    , FSkins(Skins)
    , FAudio(Audio ? std::move(Audio) : player::MakeAudioOutput(player::AudioDevice::Desktop))
    , FPlaylist(std::make_unique<PlaylistAccess>(Core))
{
    setObjectName(QStringLiteral("frmPlayer"));
    Title = Format(_("%s Player"), { VendorInfo().AppName });
    setWindowTitle(Title);

    alPlayer = new foundation::ActionList(this);
    alPlayer->setObjectName(QStringLiteral("alPlayer"));
    buildLayout();
    setStyleSheet(Skins.sdPlayer.StyleSheet);
    setFixedSize(kClientWidth, kClientHeight);

    // Created after the audio layer and the playlist access, which it takes by reference, and
    // after buildLayout, because showDisplay writes to the widgets made there.
    FController = std::make_unique<player::PlayerController>(
        Core, *FAudio, *FPlaylist, player::PlayerController::NetBufferOf(ClientConfig().PlayerBuffer));
    connect(FController.get(), &player::PlayerController::DisplayChanged, this, [this] { showDisplay(); });

    // Makes an action that runs a controller method. The controller is looked up when the action
    // fires, not when it is made. The name becomes the object name by which runAction finds the
    // action.
    auto controllerAction = [this](const char* Name, const QString& Text, void (player::PlayerController::*Handler)()) {
        auto* action = new QAction(Text, this);
        action->setObjectName(QString::fromLatin1(Name));
        QWidget::addAction(action);
        alPlayer->OnExecute(action, [this, Handler] { (FController.get()->*Handler)(); });
        return action;
    };
    acPrev = controllerAction("acPrev", _("Previous"), &player::PlayerController::acPrev);
    acPlay = controllerAction("acPlay", _("Play"), &player::PlayerController::acPlay);
    acPause = controllerAction("acPause", _("Pause"), &player::PlayerController::acPause);
    acStop = controllerAction("acStop", _("Stop"), &player::PlayerController::acStop);
    acNext = controllerAction("acNext", _("Next"), &player::PlayerController::acNext);
    acToggleMute = controllerAction("acToggleMute", _("Toggle Mute"), &player::PlayerController::acToggleMute);
    acVolumeInc = controllerAction("acVolumeInc", _("Volume up"), &player::PlayerController::acVolumeInc);
    acVolumeDec = controllerAction("acVolumeDec", _("Volume down"), &player::PlayerController::acVolumeDec);
    acToggleShuffle = controllerAction(
        "acToggleShuffle", _("Toggle Playlist Shuffling"), &player::PlayerController::acToggleShuffle);
    acToggleRepeat = controllerAction("acToggleRepeat", _("Toggle Repeat"), &player::PlayerController::acToggleRepeat);
    // Gets no handler here because an action carries no value: the lambda below reads the bar's
    // current value when the action runs, which lets a single press on the bar set the volume.
    acChangeVolume = addAction("acChangeVolume", _("Volume"), nullptr);
    alPlayer->OnExecute(
        acChangeVolume, [this] { FController->acChangeVolume(DSF->TrackBarValue(QStringLiteral("volumetrackbar"))); });
    acTogglePlaylist = addAction("acTogglePlaylist", _("Show/Hide Playlist"), &TfrmPlayer::acTogglePlaylistExecute);
    acMinimize = addAction("acMinimize", _("Minimize"), &TfrmPlayer::acMinimizeExecute);
    // Runs the skin check by hand with Ctrl+T, without waiting for the timer.
    AcTest = addAction("AcTest", QStringLiteral("Test"), &TfrmPlayer::CheckSkin);
    AcTest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    miShow = pmTray->addAction(Format(_("Restore %s"), { Title }));
    miShow->setObjectName(QStringLiteral("miShow"));
    connect(miShow, &QAction::triggered, this, &TfrmPlayer::restoreFromTray);
    miClose = pmTray->addAction(Format(_("Close %s"), { Title }));
    miClose->setObjectName(QStringLiteral("miClose"));
    // The icon goes first, so IsInTray already returns false while closeEvent runs.
    connect(miClose, &QAction::triggered, this, [this] {
        TrayIcon->hide();
        close();
    });
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setIcon(QIcon(FSkins.SkinPath(QStringLiteral("player/play.png"))));
    TrayIcon->setToolTip(Title);
    TrayIcon->setContextMenu(pmTray);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });

    tmGraphicsBugFix = new QTimer(this);
    tmGraphicsBugFix->setObjectName(QStringLiteral("tmGraphicsBugFix"));
    tmGraphicsBugFix->setInterval(kSkinCheckMs);
    // The timer runs for the window's whole life, but a tick does nothing while the window is
    // hidden, for example in the tray.
    connect(tmGraphicsBugFix, &QTimer::timeout, this, [this] {
        if (isVisible())
            CheckSkin();
    });
    tmGraphicsBugFix->start();

    // The skin buttons act through this event, on the press, and have no clicked connections of
    // their own.
    connect(DSF, &foundation::SkinObjects::MouseDownEvent, this,
        [this](const QString& IDName, const QRect&) { DSFMouseDownEvent(IDName); });
    DSF->SetHint(QStringLiteral("prevbutton"), _("Previous"));
    DSF->SetHint(QStringLiteral("playbutton"), _("Play"));
    DSF->SetHint(QStringLiteral("pausebutton"), _("Pause"));
    DSF->SetHint(QStringLiteral("stopbutton"), _("Stop"));
    DSF->SetHint(QStringLiteral("nextbutton"), _("Next"));
    DSF->SetHint(QStringLiteral("playlistbutton"), _("Show/Hide Playlist"));
    DSF->SetHint(QStringLiteral("shuffleswitch"), _("Toggle Playlist Shuffling"));
    DSF->SetHint(QStringLiteral("muteswitch"), _("Toggle Mute"));
    DSF->SetHint(QStringLiteral("volumetrackbar"), _("Volume"));
    DSF->SetHint(QStringLiteral("minbutton"), _("Minimize"));

    // Where no position was stored yet: the top of the work area, centred.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The horizontal place is a whole-number division: a work area 1920 wide starting at 0
        // gives (1920 - 409) / 2 = 755.
        move(area.left() + (area.width() - kClientWidth) / 2, area.top());
    }
    // The first fill is done by hand, since DisplayChanged was connected only after the controller
    // had been constructed.
    showDisplay();
}

// The order matters: the controller stops its streams and joins its stream threads while the audio
// layer still works, and only then is the audio layer shut down.
TfrmPlayer::~TfrmPlayer()
{
    FController->Shutdown();
    FAudio->Shutdown();
    SavePlacement();
}

// Name must be spelled exactly as in the table of DSFMouseDownEvent or as KeyAction returns it,
// since runAction searches by it. A null Handler leaves the action without an effect until the
// caller connects one.
QAction* TfrmPlayer::addAction(const char* Name, const QString& Text, void (TfrmPlayer::*Handler)())
{
    auto* action = new QAction(Text, this);
    action->setObjectName(QString::fromLatin1(Name));
    QWidget::addAction(action);
    if (Handler)
        alPlayer->OnExecute(action, [this, Handler] { (this->*Handler)(); });
    return action;
}

// Without a focus policy of its own the button never takes the keyboard focus on a click, so key
// presses keep going to the form. The object name selects its skin rules and identifies its
// presses.
QPushButton* TfrmPlayer::addSkinButton(const QString& Name)
{
    auto* button = new QPushButton(this);
    button->setObjectName(Name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TfrmPlayer::buildLayout()
{
    FFrame = new foundation::SkinFrame(this, foundation::SkinFrame::Close);
    FFrame->AddButton(QStringLiteral("playlistbutton"), _("Show/Hide Playlist"));
    FFrame->AddButton(QStringLiteral("minbutton"), _("Minimize"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(FFrame->TitleStrip());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(8);
    layout->addLayout(body, 1);

    auto* trackArea = new QWidget(this);
    trackArea->setObjectName(QStringLiteral("trackinfoarea"));
    trackArea->setFixedHeight(34);
    body->addWidget(trackArea);

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(10);
    auto* timeArea = new QWidget(this);
    timeArea->setObjectName(QStringLiteral("timearea"));
    timeArea->setFixedSize(92, 34);
    timeRow->addWidget(timeArea);
    FPositionBar = new QSlider(Qt::Horizontal, this);
    FPositionBar->setObjectName(QStringLiteral("positiontrackbar"));
    // The same scale as PlayerDisplay::Position, so the value goes in without conversion.
    FPositionBar->setRange(0, 100);
    FPositionBar->setFocusPolicy(Qt::NoFocus);
    // It shows the position; the streams cannot seek.
    FPositionBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    timeRow->addWidget(FPositionBar, 1);
    body->addLayout(timeRow);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(6);
    for (const char* name : kTransportButtons)
        transport->addWidget(addSkinButton(QString::fromLatin1(name)));
    transport->addStretch(1);
    body->addLayout(transport);

    auto* settings = new QHBoxLayout;
    settings->setSpacing(4);
    settings->addWidget(addSkinButton(QStringLiteral("muteswitch")));
    FVolumeBar = new QSlider(Qt::Horizontal, this);
    FVolumeBar->setObjectName(QStringLiteral("volumetrackbar"));
    FVolumeBar->setRange(0, 100);
    FVolumeBar->setFocusPolicy(Qt::NoFocus);
    FVolumeBar->setFixedWidth(110);
    // Qt emits sliderMoved only while the user drags, so values written by showDisplay do not come
    // back as volume changes. FVolumeDragging is set by the mouse press in DSFMouseDownEvent,
    // before the first move is handled.
    connect(FVolumeBar, &QSlider::sliderMoved, this, [this](int Value) {
        if (FVolumeDragging)
            FController->acChangeVolume(Value);
    });
    // Ends the drag; from the next display change on, showDisplay writes the controller's volume
    // to the bar again.
    connect(FVolumeBar, &QSlider::sliderReleased, this, [this] { FVolumeDragging = false; });
    settings->addWidget(FVolumeBar);
    settings->addStretch(1);
    settings->addWidget(addSkinButton(QStringLiteral("shuffleswitch")));
    auto* repeatArea = new QWidget(this);
    repeatArea->setObjectName(QStringLiteral("repeatarea"));
    repeatArea->setFixedSize(28, 28);
    settings->addWidget(repeatArea);
    body->addLayout(settings);

    lblTrackInfo = new TLxLabel(this);
    lblTrackInfo->setObjectName(QStringLiteral("lblTrackInfo"));
    lblTrackInfo->SetShortenCaption(true);
    // Track texts come from outside the program, and plain text keeps markup characters in them
    // from being drawn as rich text.
    lblTrackInfo->setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the text's width, so a long track text is cut to the area
    // instead of asking for more room.
    lblTrackInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblTime = new TLxLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setTextFormat(Qt::PlainText);
    // Starts under the name PlayerDisplay::RepeatButton has by default. showDisplay renames it
    // later, so find this button through the member and not by a fixed name.
    btnRepeat = addSkinButton(QStringLiteral("repeatoffbutton"));
    btnRepeat->setToolTip(_("Toggle Repeat"));

    // The two labels and the repeat button were put into no layout above. HostInArea ties each to
    // its placeholder widget by object name, so these strings must equal the names given to the
    // areas.
    DSF = new foundation::SkinObjects(this);
    DSF->HostInArea(QStringLiteral("trackinfoarea"), lblTrackInfo);
    DSF->HostInArea(QStringLiteral("timearea"), lblTime);
    DSF->HostInArea(QStringLiteral("repeatarea"), btnRepeat);
}

// Writes the complete state each time instead of only what changed, so it can be called at any
// moment after buildLayout, as the constructor and CheckSkin do.
void TfrmPlayer::showDisplay()
{
    const player::PlayerDisplay& display = FController->Display();
    lblTrackInfo->setText(display.LabelText);
    lblTrackInfo->setToolTip(display.TrackHint);
    // With no track text the tooltip falls back to the window title, so the tray icon can still be
    // recognized.
    if (TrayIcon)
        TrayIcon->setToolTip(display.TrackHint.isEmpty() ? Title : display.TrackHint);
    lblTime->setText(display.TimeText);
    lblTime->setVisible(display.TimeVisible);
    DSF->SetTrackBarValue(QStringLiteral("positiontrackbar"), display.Position);
    for (const char* name : kTransportButtons)
        DSF->SetEnabled(QString::fromLatin1(name), display.TransportEnabled);
    setButtonDown(QStringLiteral("playbutton"), display.PlayDown);
    setButtonDown(QStringLiteral("pausebutton"), display.PauseDown);
    setButtonDown(QStringLiteral("stopbutton"), display.StopDown);
    // Previous and next have no lasting state, so whatever a press left behind is released here.
    setButtonDown(QStringLiteral("prevbutton"), false);
    setButtonDown(QStringLiteral("nextbutton"), false);
    DSF->SetSwitchOn(QStringLiteral("muteswitch"), display.MuteOn);
    // While the user drags, the bar belongs to the mouse. acChangeVolume may lead back here
    // through DisplayChanged, and writing the value then would interfere with the drag.
    if (!FVolumeDragging)
        DSF->SetTrackBarValue(QStringLiteral("volumetrackbar"), display.VolumeBar);
    DSF->SetSwitchOn(QStringLiteral("shuffleswitch"), display.ShuffleOn);
    // The repeat mode is shown by renaming the button, as the skin has one rule per name. Qt does
    // not re-evaluate style rules when an object name changes, so the button must be unpolished
    // and polished again. The comparison avoids this work on the other display changes, such as a
    // new time.
    if (btnRepeat->objectName() != display.RepeatButton) {
        btnRepeat->setObjectName(display.RepeatButton);
        btnRepeat->style()->unpolish(btnRepeat);
        btnRepeat->style()->polish(btnRepeat);
        btnRepeat->update();
    }
}

// Leaves early when the state already fits, so the repeated calls from showDisplay do not fill the
// trace.
void TfrmPlayer::setButtonDown(const QString& Name, bool Down)
{
    if (DSF->IsButtonDown(Name) == Down)
        return;
    DebugTrace(QStringLiteral("SetButtonDown ") + Name + QLatin1Char(' ')
        + (Down ? QStringLiteral("True") : QStringLiteral("False")));
    DSF->SetButtonDown(Name, Down);
}

void TfrmPlayer::DSFMouseDownEvent(const QString& IDName)
{
    DebugTrace(IDName + QStringLiteral(" clicked"));
    // Built once, on the first press. The repeat button appears under its three names, since
    // showDisplay renames it. A name missing from the table yields an empty string, which
    // runAction ignores.
    static const QHash<QString, QString> actions {
        { QStringLiteral("prevbutton"), QStringLiteral("acPrev") },
        { QStringLiteral("playbutton"), QStringLiteral("acPlay") },
        { QStringLiteral("pausebutton"), QStringLiteral("acPause") },
        { QStringLiteral("stopbutton"), QStringLiteral("acStop") },
        { QStringLiteral("nextbutton"), QStringLiteral("acNext") },
        { QStringLiteral("muteswitch"), QStringLiteral("acToggleMute") },
        { QStringLiteral("repeatoffbutton"), QStringLiteral("acToggleRepeat") },
        { QStringLiteral("repeatallbutton"), QStringLiteral("acToggleRepeat") },
        { QStringLiteral("repeattrackbutton"), QStringLiteral("acToggleRepeat") },
        { QStringLiteral("playlistbutton"), QStringLiteral("acTogglePlaylist") },
        { QStringLiteral("shuffleswitch"), QStringLiteral("acToggleShuffle") },
        { QStringLiteral("minbutton"), QStringLiteral("acMinimize") },
        { QStringLiteral("volumetrackbar"), QStringLiteral("acChangeVolume") },
    };
    // Must be set before the action runs: acChangeVolume can trigger showDisplay, which would
    // otherwise already write to the bar being dragged.
    if (IDName == QLatin1String("volumetrackbar"))
        FVolumeDragging = true;
    runAction(actions.value(IDName));
}

void TfrmPlayer::runAction(const QString& Name)
{
    if (Name.isEmpty())
        return;
    // Only direct children are searched, which the actions made by addAction and controllerAction
    // are; the tray menu's entries belong to pmTray and are not found.
    if (auto* action = findChild<QAction*>(Name, Qt::FindDirectChildrenOnly))
        action->trigger();
}

// Returns true when the key stands for an action, so the caller knows whether to pass the key on.
bool TfrmPlayer::HandleKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    const QString action = player::PlayerController::KeyAction(Key, Modifiers);
    runAction(action);
    return !action.isEmpty();
}

void TfrmPlayer::keyPressEvent(QKeyEvent* event)
{
    // Plain Up and Down change the volume in this handler alone and do not go through HandleKey,
    // so a window that forwards its keys to HandleKey does not get this branch. Other keys the
    // player does not know go to the base class.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Up)
        acVolumeInc->trigger();
    else if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Down)
        acVolumeDec->trigger();
    else if (!HandleKey(event->key(), event->modifiers()))
        TLxFormOf::keyPressEvent(event);
}

std::shared_ptr<TLxPlaylist> TfrmPlayer::GetPlaylist()
{
    return FPlaylist->Get();
}

void TfrmPlayer::SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist, bool PlayNow)
{
    // The list has to be in place before playing starts, because the controller fetches the
    // current track through FPlaylist.
    FPlaylist->Set(std::move(Playlist));
    if (PlayNow)
        PlayCurrentTrack();
}

void TfrmPlayer::PlayCurrentTrack()
{
    FController->PlayCurrentTrack();
}

void TfrmPlayer::PlayTrack(int Index)
{
    FController->PlayTrack(Index);
}

// Does nothing while there is no playlist window, even though the player then has a list of its
// own.
void TfrmPlayer::LoadFromServer()
{
    if (TfrmPlaylist* playlist = PlaylistWindow())
        playlist->LoadFromServer();
}

void TfrmPlayer::Show()
{
    show();
    raise();
}

// The icon's visibility is the only record of this state: minimizing shows the icon and restoring
// hides it. On a system without a tray the answer stays false after minimizing.
bool TfrmPlayer::IsInTray() const
{
    return TrayIcon->isVisible();
}

// Only redirects later playlist calls and copies no tracks. Passing null returns the player to its
// own list.
void TfrmPlayer::SetPlaylistWindow(TfrmPlaylist* Window)
{
    FPlaylist->Window = Window;
}

TfrmPlaylist* TfrmPlayer::PlaylistWindow() const
{
    return FPlaylist->Window;
}

void TfrmPlayer::SetPlaylistVisible(bool Value)
{
    // Remembered even without a playlist window, so that showEvent can apply it once there is one.
    FPlaylistVisible = Value;
    setButtonDown(QStringLiteral("playlistbutton"), Value);
    TfrmPlaylist* playlist = PlaylistWindow();
    if (!playlist)
        return;
    if (!Value) {
        playlist->hide();
        return;
    }
    // Docked before it is shown, so that it does not first appear in another place.
    dockPlaylist();
    playlist->show();
}

// Places the playlist directly below the player: at y = 100 and a height of 222 it goes to y =
// 322.
void TfrmPlayer::dockPlaylist()
{
    // Where the platform does not let windows place themselves (Wayland), the move is ignored.
    if (TfrmPlaylist* playlist = PlaylistWindow())
        playlist->move(x(), y() + height());
}

void TfrmPlayer::SetPlayState(quint8 State)
{
    FController->SetPlayState(State);
}

void TfrmPlayer::Play(const QString& Path)
{
    FController->Play(Path);
}

void TfrmPlayer::StopStream()
{
    FController->StopStream();
}

void TfrmPlayer::acTogglePlaylistExecute()
{
    SetPlaylistVisible(!FPlaylistVisible);
    // Showing the playlist window can take the activation, so the player takes it back and keeps
    // receiving the keys.
    activateWindow();
}

void TfrmPlayer::acMinimizeExecute()
{
    // Without a tray a hidden window could not be brought back, so both windows are minimized in
    // the ordinary way.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        if (TfrmPlaylist* playlist = PlaylistWindow(); playlist && FPlaylistVisible)
            playlist->showMinimized();
        return;
    }
    TrayIcon->show();
    hide();
    // Hidden directly and not through SetPlaylistVisible, so FPlaylistVisible stays true and
    // showEvent brings the playlist back on restoring.
    if (TfrmPlaylist* playlist = PlaylistWindow(); playlist && FPlaylistVisible)
        playlist->hide();
}

void TfrmPlayer::restoreFromTray()
{
    TrayIcon->hide();
    // Leads to showEvent, which also shows the playlist again if it was visible before.
    showNormal();
    raise();
    activateWindow();
}

void TfrmPlayer::CheckSkin()
{
    // Only an empty style sheet counts as broken; one with any text is left alone, whatever it
    // contains.
    const qsizetype size = styleSheet().size();
    if (size > 0) {
        DebugTrace(Format(QStringLiteral("Skin was not broken...(%d)"), { size }));
        return;
    }
    DebugTrace(QStringLiteral("Broken skin about to be reloaded"));
    QFile file(FSkins.SkinFile(FSkins.sdPlayer.Name));
    // If the file cannot be opened, the sheet stays empty and the next timer tick tries again.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString sheet = QString::fromUtf8(file.readAll());
    // A malformed sheet is not applied, so the check also repeats for it. Qt resolves relative
    // addresses in a style sheet against the working directory, so they are first rewritten to
    // start from the skin file's folder.
    if (foundation::isWellFormedStyleSheet(sheet))
        setStyleSheet(
            foundation::resolveStyleSheetUrls(sheet, QFileInfo(file.fileName()).absolutePath() + QLatin1Char('/')));
    showDisplay();
}

void TfrmPlayer::showEvent(QShowEvent* event)
{
    TLxFormOf::showEvent(event);
    // Applies the remembered wish, both at the first showing and on return from the tray.
    SetPlaylistVisible(FPlaylistVisible);
    FController->WindowShown();
}

// Hiding does not ask for the stream to stop, so minimizing to the tray differs from closing,
// where closeEvent calls Close.
void TfrmPlayer::hideEvent(QHideEvent* event)
{
    TLxFormOf::hideEvent(event);
    FController->WindowHidden();
}

void TfrmPlayer::closeEvent(QCloseEvent* event)
{
    // The stream and its token end first; then the playlist is saved while its window is still
    // open, and only after that is the window closed.
    FController->Close();
    if (TfrmPlaylist* playlist = PlaylistWindow()) {
        playlist->SaveToServer();
        playlist->close();
    }
    TLxFormOf::closeEvent(event);
}

void TfrmPlayer::moveEvent(QMoveEvent* event)
{
    TLxFormOf::moveEvent(event);
    // Runs for each move, so the playlist window stays attached while the player is dragged.
    if (FPlaylistVisible)
        dockPlaylist();
}
