#pragma once

#include "foundation/FormPlacement.h"

#include <QCloseEvent>
#include <QDialog>
#include <QString>

#include <type_traits>

class QWidget;

namespace foundation {

// What every window of the programs shares, kept apart from the window class so that dialogs, main windows and
// plain windows get it alike (TLxFormOf below holds one). The window remembers its placement per window class
// under "Software\Orvan\<ClassName>" of the user's registry hive (only for the border kinds the user can size,
// and the frameless ones): restored once before the window is first shown, stored whenever a close is
// accepted. Positions are applied where the windowing system lets a program place its windows (X11 and the
// offscreen platform, not Wayland); size and state everywhere.
//
// A window builds its texts through _() when it is made, so it is translated on creation without help from
// here; walking the widgets afterwards would also translate the data a window already shows.
//
// Main thread only. The window owns its behaviour object and outlives it.
class FormBehaviour
{
public:
    // ClassName is the stable name of the window class ("TfrmMain", "TfrmTransfer", ...), which names its
    // placement record.
    FormBehaviour(QWidget& Window, const QString& ClassName, FormBorder Border);

    QString ClassName() const { return m_className; }
    FormBorder Border() const { return m_border; }

    // False keeps the placement from being stored when the window closes.
    bool StorePlacement = true;
    // True gives a window with an owner a taskbar entry of its own: the owner still frees it, but the window is
    // not made transient for it (a window the desktop groups under its owner's entry and keeps above it).
    bool OwnTaskbarEntry = false;

    // Bounds (when the stored top-left corner lies on the desktop) and state from the record.
    void RestorePlacement();
    // Like RestorePlacement, but only the position and the state: the window keeps its size.
    void RestorePosition();
    // The normal (restored) rectangle and the state into the record; a failed write is traced, never reported.
    void SavePlacement();

    // Before the window is shown: the first time restores the placement of the border kinds that keep one; every
    // time ties every shortcut of the window to it being the active window, and unties a window with its own
    // taskbar entry from its owner.
    void beforeShow();
    // After the window's own close query accepted a close.
    void closeAccepted();

    // (X, Y) lies on the virtual desktop, edges inclusive.
    static bool IsOnDesktop(int X, int Y);
    // Centres the window on Other (both frames, halves rounded toward zero).
    void CenterOnForm(const QWidget& Other);
    // Gives Control the focus unless it has it; a hidden or disabled control simply does not take it.
    static void SafeSetFocus(QWidget* Control);

private:
    void applyState(std::optional<FormWindowState> state);
    void restore(bool withSize);

    QWidget& m_window;
    QString m_className;
    FormBorder m_border;
    PlacementStore m_store;
    bool m_shown = false;
};

// The base of the programs' windows (TLxForm): TBase is QDialog, QMainWindow or QWidget. A window's own close
// query is CloseQuery; a refused close stores nothing. Shortcuts of a window work only while it is the active
// window: every action and shortcut it holds has a window context, never an application-wide one.
template <class TBase> class TLxFormOf : public TBase
{
public:
    TLxFormOf(const QString& ClassName, FormBorder Border, QWidget* Owner = nullptr,
        Qt::WindowFlags Flags = Qt::WindowFlags())
        : TBase(Owner, asWindow(Flags))
        , m_form(*this, ClassName, Border)
    {
    }

    QString FormClassName() const { return m_form.ClassName(); }
    bool StorePlacement() const { return m_form.StorePlacement; }
    void SetStorePlacement(bool Value) { m_form.StorePlacement = Value; }
    void SetOwnTaskbarEntry(bool Value) { m_form.OwnTaskbarEntry = Value; }

    void RestorePlacement() { m_form.RestorePlacement(); }
    void RestorePosition() { m_form.RestorePosition(); }
    void SavePlacement() { m_form.SavePlacement(); }
    void CenterOnForm(const QWidget& Other) { m_form.CenterOnForm(Other); }
    static bool IsOnDesktop(int X, int Y) { return FormBehaviour::IsOnDesktop(X, Y); }
    static void SafeSetFocus(QWidget* Control) { FormBehaviour::SafeSetFocus(Control); }

    void setVisible(bool visible) override
    {
        if (visible)
            m_form.beforeShow();
        TBase::setVisible(visible);
    }

protected:
    // The window's own close query: false refuses the close.
    virtual bool CloseQuery() { return true; }

    void closeEvent(QCloseEvent* event) override
    {
        if (!CloseQuery()) {
            event->ignore();
            return;
        }
        m_form.closeAccepted();
        TBase::closeEvent(event);
    }

    FormBehaviour& behaviour() { return m_form; }

private:
    // A form is a window of its own even with an owner; QDialog makes itself one.
    static Qt::WindowFlags asWindow(Qt::WindowFlags flags)
    {
        if constexpr (!std::is_base_of_v<QDialog, TBase>) {
            if (!(flags & Qt::WindowType_Mask))
                flags |= Qt::Window;
        }
        return flags;
    }

    FormBehaviour m_form;
};

} // namespace foundation

// The dialogs. Accepting or rejecting a dialog closes it as a close of its window does: the close query runs
// first and may keep the dialog open.
class TLxForm : public foundation::TLxFormOf<QDialog>
{
public:
    using TLxFormOf::TLxFormOf;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
