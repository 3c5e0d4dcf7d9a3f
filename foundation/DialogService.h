#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QObject;

namespace foundation {

// The kind of a message dialog; it gives the dialog its caption and icon.
enum class MsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// The buttons of a message dialog. The numbers are also the index of a self-answering dialog's default
// button.
enum class MsgDlgBtn { Yes = 0, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };

// The result of a modal dialog: the button pressed.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

class MsgDlgButtons
{
public:
    constexpr MsgDlgButtons() = default;
    constexpr MsgDlgButtons(std::initializer_list<MsgDlgBtn> buttons)
    {
        for (const MsgDlgBtn button : buttons)
            m_bits |= bit(button);
    }

    constexpr bool contains(MsgDlgBtn button) const { return (m_bits & bit(button)) != 0; }
    constexpr bool operator==(const MsgDlgButtons&) const = default;

private:
    static constexpr unsigned bit(MsgDlgBtn button) { return 1u << unsigned(button); }

    unsigned m_bits = 0;
};

// The modal result that a button gives.
int modalResultOf(MsgDlgBtn button);

// One entry of a list chooser.
struct ChoiceItem
{
    QString Text;
    // A name of the icon theme or an image file's path; empty for none.
    QString Icon;

    bool operator==(const ChoiceItem&) const = default;
};

// The user-facing seam: every message box, question, input box and self-answering dialog of the programs
// goes through the one installed service, so that logic runs and is tested without windows. The
// programs install the service that shows Qt dialogs; tests install a scripted one. Main thread only;
// each call is modal and returns once the user (or the script) has answered.
class DialogService
{
public:
    virtual ~DialogService();

    // A message dialog. Msg is a translated format text filled with Arg1 and Arg2 ("%s"); "\n" (the two
    // characters) breaks a line. Parent is the window to centre on, or null for the active window.
    // Returns the modal result of the button pressed.
    virtual int messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
        const QString& Arg1, const QString& Arg2)
        = 0;

    // An input dialog for one line of text, shown hidden behind PasswordChar unless that is null. OK:
    // Value becomes the text and the result is true. Cancel: Value is unchanged and the result false.
    virtual bool inputQuery(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar) = 0;

    // A message dialog that presses its default button (an index of MsgDlgBtn) by itself once Seconds
    // have passed, counting down on the button; no countdown for Seconds of 0 or less. Text is shown as
    // it is. Returns the modal result.
    virtual int autoDialog(
        QObject* Form, const QString& Text, MsgDlgType DlgType, MsgDlgButtons Buttons, int DefaultButton, int Seconds)
        = 0;

    // A chooser of one existing local folder, starting at StartFolder (none: the chooser's own start). The
    // user may also type a path; a typed path that names no folder is answered with "\"%s\" not found!" and
    // the chooser stays open. Confirmed: Folder becomes the chosen folder (absolute, without a trailing "/") and
    // the result is true. Cancelled: Folder is unchanged and the result false.
    virtual bool chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder) = 0;

    // A chooser of one or more existing local files. Filter holds the offered filters, separated by ";;", each
    // a text followed by its patterns in parentheses, separated by blanks ("All (*.png *.jpg)"); the patterns
    // match without regard to letter case. Confirmed: Files becomes the chosen files (absolute paths, in the
    // chooser's order) and the result is true. Cancelled: Files is unchanged and the result false.
    virtual bool chooseFiles(QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files) = 0;

    // A chooser of one local file to save into, starting with FileName (a bare name or a path). Filter as for
    // chooseFiles; DefaultSuffix (no dot) is added to a typed name without one. It does not ask about an existing
    // file: the caller does. Confirmed: FileName becomes the absolute path and the result is true. Cancelled:
    // FileName is unchanged and the result false.
    virtual bool chooseSaveFile(
        QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix, QString& FileName)
        = 0;

    // A chooser of one of Items, under Caption with Prompt (shown as it is) above the list; the entry Index is
    // selected at the start, and a double-click confirms an entry. Confirmed: Index becomes the chosen entry's and
    // the result is true. Cancelled: Index is unchanged and the result false.
    virtual bool chooseItem(
        QObject* Parent, const QString& Caption, const QString& Prompt, const QList<ChoiceItem>& Items, int& Index)
        = 0;

    // The installed service; null until a program or test installs one. Not owned.
    static DialogService* instance();
    static void setInstance(DialogService* service);
};

// An error message with an OK button through the installed service; only traced while none is installed (a
// program starting without windows).
void showErrorMessage(const QString& Text);

} // namespace foundation
