#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The marker a window owns (as its QObject child) to be embeddable: handing the link to a panel names that
// window.
class TFormLink : public QObject
{
    Q_OBJECT

public:
    explicit TFormLink(QWidget* Owner);

    QWidget* Form() const;
};

// A panel that holds windows designed on their own (the embedded views) as borderless children filling it.
// Several windows may be embedded in turn; each stays a child of the panel, and the one shown fills it. The panel
// owns the windows embedded in it (their Qt parent). Main thread only.
class TEmbeddedFormPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TEmbeddedFormPanel(QWidget* Parent = nullptr);

    TFormLink* FormLink() const { return m_formLink; }
    // Nothing when Value is the current link. Null unlinks. A link owned by a window that holds this panel is
    // refused silently (a window cannot be embedded in itself).
    void SetFormLink(TFormLink* Value);

    QWidget* LinkedForm() const { return m_form; }

protected:
    virtual void LinkForm();
    virtual void UnlinkForm();

private:
    void EmbedForm();

    QPointer<TFormLink> m_formLink;
    QPointer<QWidget> m_form;
};
