#include "mail/ui/ReadAttachments.h"

#include "mail/LxMailClientUser.h"
#include "mail/ReadCore.h"
#include "mail/ReadRun.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "platform/shell/Launcher.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace mail {

namespace {

void traceWriteError(const QString& Path, const QString& Error)
{
    DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + Path + QStringLiteral(": ") + Error);
}

} // namespace

ReadAttachments::ReadAttachments(QListWidget* List, const ReadRun& Run, QWidget* Owner)
    : m_list(List)
    , m_run(Run)
    , m_owner(Owner)
{
    m_list->viewport()->installEventFilter(this);
}

ReadAttachments::~ReadAttachments() = default;

void ReadAttachments::errorBox()
{
    if (DialogService* dialogs = DialogService::instance())
        dialogs->messageDialog(
            m_owner, _("Could not save the attachment!"), MsgDlgType::Error, { MsgDlgBtn::OK }, {}, {});
}

void ReadAttachments::Fill()
{
    const QList<ReadAttachment>& attachments = m_run.Parts().Attachments;
    m_list->clear();
    const QMimeDatabase types;
    const QIcon fallback = m_list->style()->standardIcon(QStyle::SP_FileIcon);
    for (int i = 0; i < attachments.size(); ++i) {
        const QString& name = attachments.at(i).FileName;
        const QIcon icon = QIcon::fromTheme(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName());
        auto* item = new QListWidgetItem(icon.isNull() ? fallback : icon, name, m_list);
        item->setData(Qt::UserRole, i);
        item->setToolTip(name);
    }
}

QList<const ReadAttachment*> ReadAttachments::selected() const
{
    const QList<ReadAttachment>& attachments = m_run.Parts().Attachments;
    QList<const ReadAttachment*> selected;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        if (item->isSelected() && index >= 0 && index < attachments.size())
            selected.append(&attachments.at(index));
    }
    return selected;
}

void ReadAttachments::Open()
{
    const QList<const ReadAttachment*> chosen = selected();
    if (m_run.Busy() || chosen.size() != 1)
        return;
    // Each opening gets a folder of its own: a file of the same name opened before (and maybe still open in its
    // program) is never overwritten.
    const QString folder = NewAttachmentFolder(m_user ? m_user->TempFolder : QString());
    const QString path = folder + QLatin1Char('/') + SafeAttachmentName(chosen.first()->FileName);
    QString error;
    if (folder.isEmpty() || !WriteAttachment(chosen.first()->Part, path, &error)) {
        traceWriteError(path, error);
        errorBox();
        return;
    }
    using platform::shell::Launch;
    platform::shell::Launcher& launcher = platform::shell::Launcher::instance();
    const Launch launch = launcher.openWithDefaultProgram(path);
    if (launch.outcome == Launch::Outcome::NoDefaultProgram && launcher.openUrl(QUrl::fromLocalFile(path)))
        return;
    if (!launch.started())
        emit Status(Format(_("Could not open \"%s\""), { path }));
}

void ReadAttachments::SaveAs()
{
    const QList<const ReadAttachment*> chosen = selected();
    if (m_run.Busy() || chosen.size() != 1)
        return;
    QString fileName = SafeAttachmentName(chosen.first()->FileName);
    const QString filter = SaveAsFilter(fileName);
    const QString suffix = SaveAsDefaultSuffix(fileName);
    for (;;) {
        if (!DialogService::instance()->chooseSaveFile(m_owner, _("Save As"), filter, suffix, fileName))
            return;
        if (!QFileInfo::exists(fileName)
            || DialogService::instance()->messageDialog(m_owner, _("Overwrite existing file?"),
                   MsgDlgType::Confirmation, { MsgDlgBtn::Yes, MsgDlgBtn::No }, {}, {})
                == foundation::mrYes)
            break;
    }
    QString error;
    if (!WriteAttachment(chosen.first()->Part, fileName, &error)) {
        traceWriteError(fileName, error);
        errorBox();
    }
}

void ReadAttachments::SaveAll()
{
    const QList<ReadAttachment>& attachments = m_run.Parts().Attachments;
    if (m_run.Busy() || attachments.isEmpty())
        return;
    QString folder;
    if (!DialogService::instance()->chooseFolder(m_owner, QString(), folder))
        return;
    bool failed = false;
    for (const ReadAttachment& attachment : attachments) {
        const QString target = UniqueSaveName(folder, SafeAttachmentName(attachment.FileName));
        QString error;
        if (!WriteAttachment(attachment.Part, target, &error)) {
            traceWriteError(target, error);
            failed = true;
        }
    }
    if (failed)
        errorBox();
}

QMimeData* ReadAttachments::DragData()
{
    const QList<const ReadAttachment*> chosen = selected();
    if (m_run.Busy() || chosen.isEmpty())
        return nullptr;
    const QString base = m_user && !m_user->TempFolder.isEmpty() ? m_user->TempFolder : QDir::tempPath();
    QDir().mkpath(base);
    m_dragFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/drag-XXXXXX"));
    if (!m_dragFolder->isValid()) {
        errorBox();
        return nullptr;
    }
    QList<QUrl> files;
    for (const ReadAttachment* attachment : chosen) {
        const QString path = UniqueSaveName(m_dragFolder->path(), SafeAttachmentName(attachment->FileName));
        QString error;
        if (!WriteAttachment(attachment->Part, path, &error)) {
            traceWriteError(path, error);
            errorBox();
            return nullptr;
        }
        files.append(QUrl::fromLocalFile(path));
    }
    auto* offered = new QMimeData;
    offered->setUrls(files);
    return offered;
}

void ReadAttachments::StartDrag()
{
    QMimeData* offered = DragData();
    if (!offered)
        return;
    auto* drag = new QDrag(m_owner);
    drag->setMimeData(offered);
    if (const QListWidgetItem* item = m_list->currentItem())
        drag->setPixmap(item->icon().pixmap(m_list->iconSize()));
    // The user's events may reach the main window: the window must still be there for the second one.
    const QPointer<QWidget> owner(m_owner);
    TLxMailClientUser* user = m_user;
    if (user && user->OnBeforeDropFromMail)
        user->OnBeforeDropFromMail(m_owner);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (owner && user && user->OnAfterDropFromMail)
        user->OnAfterDropFromMail(m_owner);
}

bool ReadAttachments::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != m_list->viewport())
        return false;
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint at = mouse->position().toPoint();
        m_dragStart.reset();
        if (mouse->button() == Qt::LeftButton && m_list->itemAt(at))
            m_dragStart = at;
    } else if (Event->type() == QEvent::MouseButtonRelease) {
        m_dragStart.reset();
    } else if (Event->type() == QEvent::MouseMove && m_dragStart) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if ((mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - *m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragStart.reset();
            StartDrag();
            return true;
        }
    }
    return false;
}

} // namespace mail
