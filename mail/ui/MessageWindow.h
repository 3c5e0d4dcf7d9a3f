#pragma once

#include "foundation/ui/LxMCForms.h"

#include <QPointer>

#include <functional>

namespace mail {

// A top-level window that one mail frame fills: a message being read or written. Its opener binds the window's
// events to the frame. The window frees itself (and with it the frame) once a close has been accepted.
// Main thread only.
class MessageWindow : public TLxMCForm
{
public:
    explicit MessageWindow(const QString& ClassName);

    // Asked before the window closes: false keeps it open.
    std::function<bool()> OnCloseQuery;
    // The close was accepted; the window is freed afterwards.
    std::function<void()> OnClose;
    // Each time the window is shown.
    std::function<void()> OnShow;

    // The control that has the focus when the window shows.
    void SetActiveControl(QWidget* Control);
    QWidget* ActiveControl() const { return m_activeControl; }

protected:
    bool CloseQuery() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_activeControl;
};

} // namespace mail
