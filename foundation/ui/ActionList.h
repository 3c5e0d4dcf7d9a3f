#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QWidget;

namespace foundation {

// The action list of a window or view: its actions, the handler each runs, and one update handler that sets
// their enabled and checked states. A suspended list neither executes nor updates: a trigger of one of its
// actions (button, menu or code) runs nothing, and UpdateActions does nothing. Its actions also give up their
// keys while it is suspended, and get them back when it resumes: views of one window bind the same keys, and Qt
// fires neither of two enabled actions that share a key in one window, so only the shown view's key may be
// bound. Hidden views keep their lists suspended.
//
// Handlers are connected through the list (OnExecute), never to QAction::triggered directly, so that the
// suspension reaches them. The list does not own its actions; they belong to their QObject parent (usually the
// window). Main thread only.
class ActionList : public QObject
{
    Q_OBJECT

public:
    explicit ActionList(QObject* parent = nullptr);

    // Adds Action to the list and runs Handler whenever it is triggered while the list is not suspended.
    void OnExecute(QAction* Action, std::function<void()> Handler);
    QList<QAction*> actions() const;
    // A new action of Owner, which owns it and binds its key while it or a child has the focus: named Name, Hint
    // as its tool tip (the caption when Hint is empty), Handler run through the list, the states updated after
    // each run.
    QAction* AddAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint,
        const QKeySequence& Shortcut, std::function<void()> Handler);

    void SetOnUpdate(std::function<void()> Handler);
    // Runs the update handler unless the list is suspended; views call it when they are shown, windows whenever
    // the states the actions depend on have changed.
    void UpdateActions();

    bool Suspended() const { return m_suspended; }
    void SetSuspended(bool Value);

private:
    void releaseKeys(QAction* Action);

    QList<QPointer<QAction>> m_actions;
    // The keys of the actions while the list is suspended, by action.
    QHash<QAction*, QList<QKeySequence>> m_keys;
    std::function<void()> m_onUpdate;
    bool m_suspended = false;
};

} // namespace foundation
