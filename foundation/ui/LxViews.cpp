/*
 * Switches between views that each live in a panel and may borrow one shared panel. SetActiveView
 * hides the other listed views, then ShowView reveals the chosen one, moves the focus, resumes its
 * actions and pulls the shared panel over. The action list and the shared panel are held by
 * QPointer and tested before use, so a view works without them or after their destruction.
 */
#include "foundation/ui/LxViews.h"

#include "foundation/ui/ActionList.h"
#include "foundation/ui/EmbeddedPanelUnit.h"
#include "foundation/ui/LxForm.h"

#include <QLayout>

TLxView::TLxView(TEmbeddedFormPanel* Panel)
    : QWidget(Panel)
    , m_panel(Panel)
    , m_formLink(new TFormLink(this))
{
    m_formLink->setObjectName(QStringLiteral("FormLink"));
    Panel->SetFormLink(m_formLink);
    setVisible(false);
}

bool TLxView::ActionListSuspended() const
{
    return ActionList && ActionList->Suspended();
}

void TLxView::SetActionListSuspended(bool Value)
{
    if (ActionList)
        ActionList->SetSuspended(Value);
}

void TLxView::SetToolbar(QWidget* SharedPanel, QWidget* Target)
{
    m_sharedPanel = SharedPanel;
    m_sharedTarget = Target;
}

void TLxView::ShowView()
{
    setVisible(true);
    m_panel->setVisible(true);
    m_panel->raise();
    foundation::FormBehaviour::SafeSetFocus(DefaultFocusControl);
    SetActionListSuspended(false);
    if (ActionList)
        ActionList->UpdateActions();
    // Showing a view that already holds the panel leaves it where it is, without adding it to the
    // layout again.
    if (m_sharedPanel && m_sharedTarget && m_sharedPanel->parentWidget() != m_sharedTarget) {
        // A new parent hides a widget; the shared panel keeps the visibility its window gave it.
        const bool shown = !m_sharedPanel->isHidden();
        m_sharedPanel->setParent(m_sharedTarget);
        if (QLayout* layout = m_sharedTarget->layout())
            layout->addWidget(m_sharedPanel);
        m_sharedPanel->setVisible(shown);
    }
}

void TLxView::HideView()
{
    m_panel->setVisible(false);
    setVisible(false);
    SetActionListSuspended(true);
}

void TLxViewManager::SetActiveView(TLxView* View)
{
    m_current = View;
    for (const QPointer<TLxView>& view : m_views) {
        // A listed view destroyed since Add leaves a null entry, which is passed over.
        if (view && view != View)
            view->HideView();
    }
    if (View)
        View->ShowView();
}
