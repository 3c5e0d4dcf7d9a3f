/*
 * Reparents a separate window into a panel by way of the link that the window owns. SetFormLink
 * checks the link, then LinkForm notes its window and EmbedForm places it. Both pointers turn null
 * by themselves when their object is deleted.
 */
#include "foundation/ui/EmbeddedPanelUnit.h"

#include <QVBoxLayout>

TFormLink::TFormLink(QWidget* Owner)
    : QObject(Owner)
{
}

QWidget* TFormLink::Form() const
{
    return qobject_cast<QWidget*>(parent());
}

TEmbeddedFormPanel::TEmbeddedFormPanel(QWidget* Parent)
    : QWidget(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void TEmbeddedFormPanel::SetFormLink(TFormLink* Value)
{
    if (Value == m_formLink)
        return;
    if (!Value) {
        UnlinkForm();
        update();
        return;
    }
    QWidget* form = Value->Form();
    if (!form || form == this || form->isAncestorOf(this))
        return;
    m_formLink = Value;
    LinkForm();
}

void TEmbeddedFormPanel::LinkForm()
{
    m_form = m_formLink->Form();
    EmbedForm();
}

// Only the references go: the window stays a visible child in the layout.
void TEmbeddedFormPanel::UnlinkForm()
{
    m_formLink = nullptr;
    m_form = nullptr;
}

void TEmbeddedFormPanel::EmbedForm()
{
    // A dialog can be a child and still be a top-level window, so both are tested. Reparenting
    // hides a widget, hence the show() below.
    if (m_form->parentWidget() != this || m_form->isWindow())
        m_form->setParent(this, Qt::Widget);
    if (layout()->indexOf(m_form) < 0)
        layout()->addWidget(m_form);
    m_form->show();
}
