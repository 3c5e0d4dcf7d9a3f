/*
 * Builds the progress window and keeps it in step with one transfer engine, which it is linked to
 * but does not delete. While the window is shown, a timer takes a snapshot from the engine every
 * second, and ShowDisplay spreads the resulting texts over labels, bar and skip button. Control
 * runs the other way through the actions: button presses and Esc trigger them, and their handlers
 * tell the engine to cancel or skip. Each side is told of the other, so the link is changed
 * through SetTransfer and cut by the destructor.
 */
#include "session/ui/TransferDlg.h"

#include "foundation/LxSkinsGlobal.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/SkinFrame.h"
#include "foundation/ui/SkinObjects.h"
#include "session/LxTransfer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 381;

} // namespace

TfrmTransfer::TfrmTransfer(const TSkinData& Skin, QWidget* Owner)
    : TLxFormOf(QStringLiteral("TfrmTransfer"), foundation::FormBorder::None, Owner, Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTransfer"));
    // A long transfer is followed from the taskbar, and its minimised window comes back from there.
    SetOwnTaskbarEntry(true);
    FFrame = new foundation::SkinFrame(this, foundation::SkinFrame::Minimize);

    acCancel = new QAction(_("Cancel"), this);
    acCancel->setObjectName(QStringLiteral("acCancel"));
    acSkipFile = new QAction(_("Skip file"), this);
    acSkipFile->setObjectName(QStringLiteral("acSkipFile"));
    acQueue = new QAction(_("Queue"), this);
    acQueue->setObjectName(QStringLiteral("acQueue"));
    acQueue->setShortcut(QKeySequence(Qt::Key_Q));
    addActions({ acCancel, acSkipFile, acQueue });
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    ActionList->OnExecute(acCancel, [this] { acCancelExecute(); });
    ActionList->OnExecute(acSkipFile, [this] { acSkipFileExecute(); });
    ActionList->OnExecute(acQueue, [] {});
    ActionList->SetOnUpdate([this] { acQueue->setEnabled(false); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(FFrame->TitleStrip());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 12);
    body->setSpacing(6);
    layout->addLayout(body, 1);
    body->addWidget(addLabel(QStringLiteral("fromlabel")));
    body->addWidget(addLabel(QStringLiteral("tolabel")));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("gauge"));
    progressBar->setRange(0, 1000);
    progressBar->setTextVisible(true);
    // Empty until the first progress text, as QProgressBar would otherwise show a percentage of
    // its own.
    progressBar->setFormat(QString());
    body->addWidget(progressBar);
    body->addWidget(addLabel(QStringLiteral("elapsedlabel")));
    body->addWidget(addLabel(QStringLiteral("speedlabel")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSkipFile = new QPushButton(acSkipFile->text(), this);
    btnSkipFile->setObjectName(QStringLiteral("skipfilebutton"));
    buttons->addWidget(btnSkipFile);
    btnCancel = new QPushButton(acCancel->text(), this);
    btnCancel->setObjectName(QStringLiteral("cancelbutton"));
    buttons->addWidget(btnCancel);
    body->addLayout(buttons);

    tmUpdate = new QTimer(this);
    tmUpdate->setObjectName(QStringLiteral("tmUpdate"));
    connect(tmUpdate, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateDisplay();
    });

    // The style sheet comes first because its fonts and margins count in the size hint that fixes
    // the height. activate() then lays out the children at once instead of when the window is
    // shown.
    setStyleSheet(Skin.StyleSheet);
    setFixedWidth(kClientWidth);
    setFixedHeight(sizeHint().height());
    layout->activate();

    DSF = new foundation::SkinObjects(this);
    connect(DSF, &foundation::SkinObjects::MouseDownEvent, this,
        [this](const QString& IDName, const QRect&) { DSFMouseDownEvent(IDName); });
    ActionList->UpdateActions();

    // A starting place only: a modal show with a parent centres the window later.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().topLeft());
}

// Unlinks the window so that the engine does not call one that is gone. The engine must still
// exist here, or FTransfer be null.
TfrmTransfer::~TfrmTransfer()
{
    if (FTransfer)
        FTransfer->SetTransferWindow(nullptr);
}

QLabel* TfrmTransfer::addLabel(const QString& Name)
{
    auto* label = new QLabel(this);
    label->setObjectName(Name);
    // The label takes the window's width; its text is shortened to it, never the other way round.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Keeps a path that looks like markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The old engine is unlinked before the new one learns of the window; a null Transfer only
// unlinks.
void TfrmTransfer::SetTransfer(TLxTransfer* Transfer)
{
    if (FTransfer)
        FTransfer->SetTransferWindow(nullptr);
    FTransfer = Transfer;
    if (FTransfer)
        FTransfer->SetTransferWindow(this);
}

void TfrmTransfer::UpdateDisplay()
{
    if (FTransfer)
        ShowDisplay(session::transferDisplay(FTransfer->Snapshot()));
}

void TfrmTransfer::ShowDisplay(const session::TransferDisplay& Display)
{
    if (Display.SetCaption)
        setWindowTitle(Display.Caption);
    progressBar->setValue(Display.Gauge);
    SetSkinLabel(QStringLiteral("fromlabel"), Display.From);
    SetSkinLabel(QStringLiteral("tolabel"), Display.To);
    // Disabling the action matters as well as hiding the button: a disabled action ignores
    // trigger(), whichever way it is reached.
    acSkipFile->setEnabled(Display.SkipVisible);
    btnSkipFile->setVisible(Display.SkipVisible);
    SetProgressText(Display.ProgressText);
    SetSkinLabel(QStringLiteral("elapsedlabel"), Display.Elapsed);
    SetSkinLabel(QStringLiteral("speedlabel"), Display.Speed);
}

void TfrmTransfer::SetSkinLabel(const QString& Name, const QString& Text)
{
    DSF->SetSkinLabel(Name, Text);
}

void TfrmTransfer::SetProgressText(const QString& Text)
{
    progressBar->setFormat(Text);
}

void TfrmTransfer::ShowTransferWindow(bool Modal)
{
    // Modality can change only while the window is hidden.
    if (isVisible() && (windowModality() == Qt::ApplicationModal) != Modal)
        hide();
    setWindowModality(Modal ? Qt::ApplicationModal : Qt::NonModal);
    // The parent may be a widget inside a window, so its top-level window is the one to centre on.
    if (Modal && parentWidget())
        CenterOnForm(*parentWidget()->window());
    show();
    raise();
}

void TfrmTransfer::CloseTransferWindow()
{
    close();
}

QObject* TfrmTransfer::DialogOwner()
{
    return isVisible() ? this : nullptr;
}

void TfrmTransfer::showEvent(QShowEvent* event)
{
    TLxFormOf::showEvent(event);
    tmUpdate->start(1000);
    // Clears what the last transfer left. With an engine linked, UpdateDisplay then replaces all
    // these texts at once, without waiting for the first tick; without one they stay.
    SetSkinLabel(QStringLiteral("fromlabel"), QString());
    SetSkinLabel(QStringLiteral("tolabel"), QString());
    SetProgressText(QString());
    SetSkinLabel(QStringLiteral("elapsedlabel"), _("Time elapsed:"));
    SetSkinLabel(QStringLiteral("speedlabel"), _("Average speed:"));
    UpdateDisplay();
}

void TfrmTransfer::hideEvent(QHideEvent* event)
{
    tmUpdate->stop();
    TLxFormOf::hideEvent(event);
}

void TfrmTransfer::closeEvent(QCloseEvent* event)
{
    TLxFormOf::closeEvent(event);
    // The base class decides first, so a refused close cancels nothing. CloseTransferWindow also
    // comes through here, and cancels nothing only if the engine has already stopped transferring.
    if (event->isAccepted() && FTransfer && FTransfer->IsTransferring())
        FTransfer->CancelAll();
}

void TfrmTransfer::keyPressEvent(QKeyEvent* event)
{
    // Esc presses Cancel, as on the Cancel button of a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        acCancel->trigger();
        return;
    }
    TLxFormOf::keyPressEvent(event);
}

void TfrmTransfer::acCancelExecute()
{
    // This caption lasts until an update brings one of its own.
    setWindowTitle(_("Cancelling..."));
    if (FTransfer)
        FTransfer->CancelAll();
}

void TfrmTransfer::acSkipFileExecute()
{
    if (FTransfer)
        FTransfer->SkipFile();
}

void TfrmTransfer::DSFMouseDownEvent(const QString& IDName)
{
    // The names are the object names given to the buttons in the constructor; renaming one there
    // without this leaves its button dead.
    if (IDName == u"cancelbutton")
        acCancel->trigger();
    else if (IDName == u"skipfilebutton")
        acSkipFile->trigger();
}
