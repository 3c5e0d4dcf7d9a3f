#pragma once

#include "mail/ComposeFields.h"
#include "mail/ui/WriteFrame.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QKeyEvent;
class QIcon;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class TLxLabel;
class TLxMailClientUser;
class TLxMessage;
class TLxSkinStatusbar;
class TLxSkinToolbar;

namespace foundation {
class ActionList;
}
namespace mail {
class ComposeRun;
enum class ComposeStep;
} // namespace mail

// The mail editor: fills a compose window and writes a new message, a reply, a reply to all, a forward or a stored
// draft. The address book is offered as a side list of recipients; attachments come from a file chooser or from
// files dropped on the window. The work on the servers is the mail::ComposeRun's; the frame shows its state and
// outcomes. Its widgets, keys and drops are built and handled in LxMCWriteFields.cpp, its sending in
// LxMCWriteSend.cpp.
//
// Main thread only.
class TLxFrameWrite : public QWidget, public mail::WriteFrame
{
    Q_OBJECT

public:
    explicit TLxFrameWrite(QWidget* Parent = nullptr);
    ~TLxFrameWrite() override;

    // Makes the compose windows of the message openers with this frame.
    static void Register();

    QWidget* Widget() override { return this; }
    // Not owned; it must outlive the frame. Fills the senders and shows the contact list when the user keeps it
    // shown, without changing that setting.
    void SetMailClientUser(TLxMailClientUser* User) override;
    QPlainTextEdit* MoTo() override { return FMoTo; }
    QPlainTextEdit* MoCC() override { return FMoCC; }
    QWidget* MoMessage() override;
    bool OnParentCloseQueryEvent() override;
    void OnParentClose() override;
    void AcSetCoherentMarginExecute() override;
    void LoadMessage(TLxMessage* Original, quint8 Mode) override;
    // Fills the fields from the original (already fetched whole) as the mode asks: its text, the reply or forward
    // fields and quote block, and for a forward its attached messages and named binary parts.
    void ShowOriginal();
    // Esc or the window closing while the original downloads: ends the download, logs the session in again and
    // selects the folder it had; the window stays without the original's content.
    void AbortDownload();
    // Builds Outgoing and Recipients from the fields and the attachments, for sending or as a draft; a failure is
    // shown as an error and leaves both as they were.
    bool PrepareMessage(TLxMessage& Outgoing, QString& Recipients);

    // Refills the contact list with the contacts whose address holds Filter (all when it is empty).
    void PopulateContacts(const QString& Filter);
    // Adds the files as attachments, skipping what is not a file.
    void AddAttachmentFiles(const QStringList& Files);
    void ShowStatus(const QString& Text);
    QString StatusText() const;
    // Whether To and Cc hold one good address per line; the bad memo's text turns red and the status line asks for
    // Enter after each address. Passes while the original downloads.
    bool CheckRecipients();

    // Sends the message once its checks pass, stores the sent copy in "INBOX.Sent", removes the draft it was
    // written from, and closes the window; every failure is told and keeps the window. Blocks with events running:
    // meanwhile Send is disabled and the window cannot close.
    void AcSendExecute();
    // A subject, at least one recipient, one good address per line; a failure is told and its field focused.
    bool CheckMessage();
    // The sender has a full name: an external identity is chosen, or the user's own has one or gives one now.
    bool EnsureFullName();

    // The compose mode (TLxComposeMode) the window was loaded with.
    quint8 Mode() const;
    // What the run holds (see mail::ComposeRun): the original is downloading, the message is being sent or went
    // out, the original's bytes received so far, the original itself.
    bool Downloading() const;
    bool Sending() const;
    bool Sent() const;
    qint64 BytesReceived() const;
    TLxMessage* Original() const;

    bool Modified = false;
    bool ToValid = true;
    bool CcValid = true;
    // The attachments, in the order of the list: local files and parts of the original.
    QList<mail::ComposeAttachment> Attachments;
    // The thread the message belongs to (a reply's, or an edited draft's own), as mail::ComposeFields has it.
    QString InReplyTo;
    QString References;
    TLxMailClientUser* MailClientUser = nullptr;

    QAction* AcAttach = nullptr;
    QAction* AcAttachRemove = nullptr;
    QAction* AcAttachSelectAll = nullptr;
    QAction* AcContactsToggle = nullptr;
    QAction* AcContactsAddTo = nullptr;
    QAction* AcContactsAddCC = nullptr;
    QAction* AcContactsAddToFound = nullptr;
    QAction* AcMemoSelectAll = nullptr;
    QAction* AcSend = nullptr;
    QAction* AcClose = nullptr;

    TLxLabel* lblTopStatus = nullptr;
    TLxSkinToolbar* TB = nullptr;
    QWidget* PnlContacts = nullptr;
    QListWidget* LBContacts = nullptr;
    QLineEdit* EdContactSearch = nullptr;
    QComboBox* CbFrom = nullptr;
    QWidget* PnlTo = nullptr;
    QWidget* PnlCC = nullptr;
    QLineEdit* EdSubject = nullptr;
    QWidget* PnlAttach = nullptr;
    QListWidget* LvAttach = nullptr;
    QPlainTextEdit* FMoMessage = nullptr;
    QLabel* StatusTextLabel = nullptr;
    QProgressBar* Gauge = nullptr;
    // Fetches the original, sends, stores the copy and the draft.
    std::unique_ptr<mail::ComposeRun> Run;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateComponents();
    void FillFromList();
    void AddAttachment(const mail::ComposeAttachment& Attachment, const QIcon& Icon);
    void AddContacts(QPlainTextEdit* Memo, bool OnlySelected);
    void ALUpdate();
    // Shows a send's step: the connection being made, or Done bytes of Total sent or stored.
    void ShowSendProgress(mail::ComposeStep Step, qint64 Done, qint64 Total);
    // The message went out, but not to these recipients.
    void TellRejected(const QStringList& Rejected);
    void FitRecipientMemo(QPlainTextEdit* Memo);
    void AcAttachExecute();
    void AcAttachRemoveExecute();
    void AcContactsToggleExecute();
    bool FieldKeyPress(QWidget* Field, const QKeyEvent& Key);
    bool FieldDropEvent(QObject* Target, QDropEvent& Event);
    void OriginalDownloaded(bool Fetched, const QString& Result);
    void OnReceive(qint64 Received, qint64 Size);
    bool SaveDraft();

    foundation::ActionList* ActionList = nullptr;
    QSplitter* Splitter1 = nullptr;
    QPlainTextEdit* FMoTo = nullptr;
    QPlainTextEdit* FMoCC = nullptr;
    TLxSkinStatusbar* StatusBar = nullptr;
    // The recipient memo that a contact dropped on each of these widgets goes into.
    QHash<QObject*, QPlainTextEdit*> ContactDropTargets;
    // Fields that take dropped files as attachments instead of as text.
    QList<QObject*> FileDropTargets;
};
