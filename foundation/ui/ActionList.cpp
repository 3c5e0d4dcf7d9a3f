/*
 * Gates the handlers and key bindings of a group of actions behind one suspended flag. OnExecute
 * wraps each handler in a check of that flag, made when the action is triggered, and AddAction
 * builds on it. SetSuspended moves the keys out of the actions into m_keys and back again.
 */
#include "foundation/ui/ActionList.h"

#include <QAction>
#include <QWidget>

namespace foundation {

ActionList::ActionList(QObject* parent)
    : QObject(parent)
{
}

void ActionList::OnExecute(QAction* Action, std::function<void()> Handler)
{
    // A second handler for the same action adds a connection, not a second entry. An action that
    // joins a suspended list gives up its keys at once.
    if (!m_actions.contains(Action)) {
        m_actions.append(Action);
        if (m_suspended)
            releaseKeys(Action);
    }
    connect(Action, &QAction::triggered, this, [this, handler = std::move(Handler)] {
        if (!m_suspended && handler)
            handler();
    });
}

QAction* ActionList::AddAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint,
    const QKeySequence& Shortcut, std::function<void()> Handler)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QLatin1String(Name));
    action->setToolTip(Hint.isEmpty() ? Caption : Hint);
    action->setShortcut(Shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Owner->addAction(action);
    OnExecute(action, [this, Handler = std::move(Handler)] {
        Handler();
        UpdateActions();
    });
    return action;
}

QList<QAction*> ActionList::actions() const
{
    QList<QAction*> result;
    for (const QPointer<QAction>& action : m_actions) {
        // The pointer turns null when the action's owner deletes it, so deleted actions drop out
        // here.
        if (action)
            result.append(action);
    }
    return result;
}

void ActionList::SetSuspended(bool Value)
{
    if (Value == m_suspended)
        return;
    m_suspended = Value;
    if (m_suspended) {
        for (QAction* action : actions())
            releaseKeys(action);
        return;
    }
    // Resuming restores keys only; the update handler does not run until UpdateActions is called.
    for (QAction* action : actions()) {
        const auto keys = m_keys.constFind(action);
        // Keys given to the action meanwhile are its keys now.
        if (keys != m_keys.cend() && action->shortcuts().isEmpty())
            action->setShortcuts(*keys);
    }
    m_keys.clear();
}

void ActionList::releaseKeys(QAction* Action)
{
    // An action without keys gets no entry in m_keys, so resuming leaves it alone.
    if (Action->shortcuts().isEmpty())
        return;
    m_keys.insert(Action, Action->shortcuts());
    Action->setShortcuts(QList<QKeySequence>());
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
