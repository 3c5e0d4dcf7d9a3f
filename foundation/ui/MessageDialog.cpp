/*
 * Turns a message, a type and a set of buttons into a modal box and a modal result.
 * ShowMessageDialog passes the active window to ShowMessageDialogOn, which formats and wraps the
 * text, builds the dialog on the stack, centres it and runs execute. The constructor fills
 * m_buttons, the table that pairs each button with its result, and picks the default and escape
 * buttons from it. The escape result chosen there later decides whether Escape and closing the
 * window are let through.
 */
#include "foundation/ui/MessageDialog.h"

#include "foundation/FormPlacement.h"
#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "foundation/WrapText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace foundation {

namespace {

constexpr int wrapColumn = 65;

// The ampersand marks the Alt key. "&No" takes N, so "N&o to All" takes o and the two can stand
// side by side; translations face the same constraint.
QString buttonCaption(MsgDlgBtn button)
{
    switch (button) {
    case MsgDlgBtn::Yes:
        return _("&Yes");
    case MsgDlgBtn::No:
        return _("&No");
    case MsgDlgBtn::OK:
        return _("OK");
    case MsgDlgBtn::Cancel:
        return _("Cancel");
    case MsgDlgBtn::Abort:
        return _("&Abort");
    case MsgDlgBtn::Retry:
        return _("&Retry");
    case MsgDlgBtn::Ignore:
        return _("&Ignore");
    case MsgDlgBtn::All:
        return _("&All");
    case MsgDlgBtn::NoToAll:
        return _("N&o to All");
    case MsgDlgBtn::YesToAll:
        return _("Yes to &All");
    case MsgDlgBtn::Help:
        return _("&Help");
    }
    return QString();
}

// The role only places the button the way the desktop expects; the result comes from our own table.
QMessageBox::ButtonRole placementRole(MsgDlgBtn button)
{
    switch (button) {
    case MsgDlgBtn::Yes:
    case MsgDlgBtn::All:
    case MsgDlgBtn::YesToAll:
        return QMessageBox::YesRole;
    case MsgDlgBtn::No:
    case MsgDlgBtn::NoToAll:
        return QMessageBox::NoRole;
    case MsgDlgBtn::Cancel:
    case MsgDlgBtn::Abort:
        return QMessageBox::RejectRole;
    case MsgDlgBtn::OK:
    case MsgDlgBtn::Retry:
    case MsgDlgBtn::Ignore:
        return QMessageBox::AcceptRole;
    case MsgDlgBtn::Help:
        return QMessageBox::HelpRole;
    }
    return QMessageBox::AcceptRole;
}

QString dialogCaption(MsgDlgType dlgType)
{
    switch (dlgType) {
    case MsgDlgType::Warning:
        return _("Warning");
    case MsgDlgType::Error:
        return _("Error");
    case MsgDlgType::Information:
        return _("Information");
    case MsgDlgType::Confirmation:
        return _("Confirm");
    case MsgDlgType::Custom:
        // Custom has no title of its own and falls through to the program's display name.
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon dialogIcon(MsgDlgType dlgType)
{
    switch (dlgType) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString MessageDialogText(const QString& Msg, const QString& Arg1, const QString& Arg2)
{
    // Both arguments always: a text with two "%s" whose second argument happens to be empty must still show.
    QString text = Format(Msg, { Arg1, Arg2 });
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Leaves a bare line feed as the break, since that is the only one WrapText is told about; a
    // carriage return would otherwise stay at the end of the line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return WrapText(text, QStringLiteral("\n"), QStringLiteral(" -\t"), wrapColumn);
}

int ShowMessageDialogOn(QWidget* Parent, const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
    const QString& Arg1, const QString& Arg2)
{
    // The dialog gets no Qt parent; Parent serves only to place it.
    MessageDialog dialog(MessageDialogText(Msg, Arg1, Arg2), DlgType, Buttons);
    dialog.centreOn(Parent);
    return dialog.execute();
}

int ShowMessageDialog(
    const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons, const QString& Arg1, const QString& Arg2)
{
    return ShowMessageDialogOn(QApplication::activeWindow(), Msg, DlgType, Buttons, Arg1, Arg2);
}

MessageDialog::MessageDialog(const QString& text, MsgDlgType dlgType, MsgDlgButtons buttons)
{
    setWindowTitle(dialogCaption(dlgType));
    setIcon(dialogIcon(dlgType));
    // Messages carry file names and server texts, which must never be read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // Also keeps m_buttons from being empty, which the front() call below relies on.
    if (buttons == MsgDlgButtons())
        buttons = { MsgDlgBtn::OK };
    // Buttons are added in the order of the enumeration, whatever order the caller named them in.
    // The loop needs Yes to stay the first enumerator and Help the last, with no gaps between
    // them.
    for (int index = int(MsgDlgBtn::Yes); index <= int(MsgDlgBtn::Help); ++index) {
        const auto button = MsgDlgBtn(index);
        if (buttons.contains(button))
            m_buttons.emplace_back(addButton(buttonCaption(button), placementRole(button)), modalResultOf(button));
    }

    // With Yes, No and Cancel there is no OK, so Enter means Yes, and the loop further down makes
    // Escape mean Cancel. With Yes and No alone, Escape means No.
    QPushButton* defaultButton = buttonFor(mrOk);
    if (!defaultButton)
        defaultButton = buttonFor(mrYes);
    if (!defaultButton)
        defaultButton = m_buttons.front().first;
    setDefaultButton(defaultButton);

    // The first result that has a button wins. If none has, m_escapeResult stays mrNone, which
    // keyPressEvent and closeEvent read as "do not close".
    for (const int result : { mrCancel, mrNo, mrOk }) {
        if (QPushButton* escapeButton = buttonFor(result)) {
            setEscapeButton(escapeButton);
            m_escapeResult = result;
            break;
        }
    }
}

void MessageDialog::centreOn(QWidget* form)
{
    // Takes the top-level window, so a caller may pass any widget inside it.
    m_centreOn = form ? form->window() : nullptr;
}

QPushButton* MessageDialog::buttonFor(int modalResult) const
{
    for (const auto& [button, result] : m_buttons) {
        if (result == modalResult)
            return button;
    }
    return nullptr;
}

void MessageDialog::setModalResult(int modalResult)
{
    // Recorded before done() ends the modal loop, because execute looks at it first; no button
    // counts as clicked on this path.
    m_modalResult = modalResult;
    done(modalResult);
}

int MessageDialog::execute()
{
    // The return value of exec() is not used, because for buttons added with a role it does not
    // identify a modal result. The answer is looked up in order: a result given to setModalResult,
    // the clicked button's entry in m_buttons, then the escape result, and mrCancel as the last
    // resort.
    exec();
    if (m_modalResult != mrNone)
        return m_modalResult;
    for (const auto& [button, result] : m_buttons) {
        if (button == clickedButton())
            return result;
    }
    return m_escapeResult != mrNone ? m_escapeResult : int(mrCancel);
}

void MessageDialog::showEvent(QShowEvent* event)
{
    // The text comes wrapped at 65 columns; the box would wrap it again at a width of its own choosing.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(label->fontMetrics().size(0, text()).width());
    // The message box settles its size only here, and the position depends on it.
    QMessageBox::showEvent(event);
    // Frame geometry on both sides counts the window borders in. If the window has been destroyed
    // meanwhile, the QPointer is null and the dialog stays where it was put.
    if (m_centreOn)
        move(CentredOn(m_centreOn->frameGeometry(), frameGeometry().size()));
}

void MessageDialog::keyPressEvent(QKeyEvent* event)
{
    // Without a button for it Qt would pick one of its own choosing.
    if (m_escapeResult == mrNone && event->matches(QKeySequence::Cancel))
        return;
    QMessageBox::keyPressEvent(event);
}

void MessageDialog::closeEvent(QCloseEvent* event)
{
    // A dialog with only Retry and Ignore, for example, has no escape result, so the close request
    // is refused and the user has to press a button.
    if (m_escapeResult == mrNone) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

} // namespace foundation
