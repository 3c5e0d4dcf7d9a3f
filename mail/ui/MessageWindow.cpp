#include "mail/ui/MessageWindow.h"

namespace mail {

MessageWindow::MessageWindow(const QString& ClassName)
    : TLxMCForm(ClassName, foundation::FormBorder::Sizeable)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void MessageWindow::SetActiveControl(QWidget* Control)
{
    m_activeControl = Control;
    // A hidden window remembers it as its focus widget; a shown one moves the focus now.
    if (Control)
        Control->setFocus();
}

bool MessageWindow::CloseQuery()
{
    return !OnCloseQuery || OnCloseQuery();
}

void MessageWindow::closeEvent(QCloseEvent* event)
{
    TLxMCForm::closeEvent(event);
    if (event->isAccepted() && OnClose)
        OnClose();
}

void MessageWindow::showEvent(QShowEvent* event)
{
    TLxMCForm::showEvent(event);
    if (OnShow)
        OnShow();
    if (m_activeControl)
        m_activeControl->setFocus();
}

} // namespace mail
