#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class TEmbeddedFormPanel;
class TFormLink;

namespace foundation {
class ActionList;
}

// A full-size view of the main window (welcome page, search, blog, mail): a window designed on its own, embedded
// as a hidden child of the view panel, which owns it. Shown and hidden by the view manager; while hidden, its
// action list is suspended. Main thread only.
class TLxView : public QWidget
{
    Q_OBJECT

public:
    // CreateView: the view is made as the panel's child, linked into it and left hidden.
    explicit TLxView(TEmbeddedFormPanel* Panel);

    TFormLink* FormLink() const { return m_formLink; }
    TEmbeddedFormPanel* ViewPanel() const { return m_panel; }

    // Focused when the view is shown; may be null.
    QPointer<QWidget> DefaultFocusControl;
    // The view's actions; may be null.
    QPointer<foundation::ActionList> ActionList;

    bool ActionListSuspended() const;
    void SetActionListSuspended(bool Value);

    // A panel that several views show in turn, and the widget of this view that holds it while this view is
    // shown (it is added to Target's layout when Target has one).
    void SetToolbar(QWidget* SharedPanel, QWidget* Target);

    // The view and its panel visible, the panel in front; focus to DefaultFocusControl when it can take it
    // (otherwise the switch completes without it); actions resumed and updated; the shared panel moved here.
    void ShowView();
    // Panel and view hidden, actions suspended.
    void HideView();

private:
    TEmbeddedFormPanel* m_panel;
    TFormLink* m_formLink;
    QPointer<QWidget> m_sharedPanel;
    QPointer<QWidget> m_sharedTarget;
};

// The views of the main window, shown one at a time. Owns nothing. Main thread only.
class TLxViewManager
{
public:
    void Add(TLxView* View) { m_views.append(View); }
    int Count() const { return int(m_views.size()); }
    TLxView* GetView(int Index) const { return m_views.at(Index); }
    TLxView* CurrentView() const { return m_current; }

    // Every listed view but View (all of them for null) is hidden, in list order; then View, when given, is
    // shown. Hiding always comes first, so two views are never visible at once. View becomes the current one
    // even when it is not listed.
    void SetActiveView(TLxView* View);

private:
    QList<QPointer<TLxView>> m_views;
    QPointer<TLxView> m_current;
};
