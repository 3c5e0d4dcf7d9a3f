#pragma once

#include <QObject>
#include <QPoint>

#include <memory>
#include <optional>

class QListWidget;
class QMimeData;
class QTemporaryDir;
class TLxMailClientUser;

namespace mail {

class ReadRun;
struct ReadAttachment;

// The attachment list of a reading window: the attachments of the message its run shows, listed by name with the
// desktop's icon for their type, opened through the desktop, saved, and dragged out as files. Nothing is done while
// the run is busy. Questions and errors go through the DialogService, with the owner as their parent.
//
// Main thread. The owner (the reading frame) owns this object, the list widget and the run; this object goes first.
class ReadAttachments : public QObject
{
    Q_OBJECT

public:
    // Watches the list's viewport for the start of a drag.
    ReadAttachments(QListWidget* List, const ReadRun& Run, QWidget* Owner);
    ~ReadAttachments() override;

    // For the temp folder and the drop events; may be null.
    void SetUser(TLxMailClientUser* User) { m_user = User; }

    // Lists the run's attachments anew.
    void Fill();
    // The selected one into a new folder of its own under the user's temp folder, then handed to the desktop.
    void Open();
    void SaveAs();
    void SaveAll();
    // The selected attachments written into a new private folder, offered as their files; null without a selection
    // or when they could not be written.
    QMimeData* DragData();
    // Drags the selected attachments out as files (copy only), the user's drop events raised around the drag.
    void StartDrag();

signals:
    // A line for the window's status bar.
    void Status(const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QList<const ReadAttachment*> selected() const;
    void errorBox();

    QListWidget* const m_list;
    const ReadRun& m_run;
    QWidget* const m_owner;
    TLxMailClientUser* m_user = nullptr;
    // Where the mouse went down on an attachment; empty when not on one.
    std::optional<QPoint> m_dragStart;
    // The files of the last drag out; they stay until the next drag or the end, as a drop target may read them
    // after the drag has returned.
    std::unique_ptr<QTemporaryDir> m_dragFolder;
};

} // namespace mail
