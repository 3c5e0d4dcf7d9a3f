/*
 * Ties actions to their handlers and holds one update routine, all of which stay silent while
 * m_suspended is set.
 */
#include "foundation/ActionList.h"

#include <QAction>

namespace foundation {

ActionList::ActionList(QObject* parent)
    : QObject(parent)
{
}

void ActionList::OnExecute(QAction* Action, std::function<void()> Handler)
{
    if (!m_actions.contains(Action))
        m_actions.append(Action);
    // The flag is read at each trigger, not on connecting, so it also silences handlers connected
    // earlier.
    connect(Action, &QAction::triggered, this, [this, handler = std::move(Handler)] {
        if (!m_suspended && handler)
            handler();
    });
}

QList<QAction*> ActionList::actions() const
{
    QList<QAction*> result;
    // An action deleted elsewhere leaves a null QPointer behind, which is skipped.
    for (const QPointer<QAction>& action : m_actions) {
        if (action)
            result.append(action);
    }
    return result;
}

void ActionList::SetOnUpdate(std::function<void()> Handler)
{
    m_onUpdate = std::move(Handler);
}

void ActionList::UpdateActions()
{
    if (!m_suspended && m_onUpdate)
        m_onUpdate();
}

} // namespace foundation
