/*
 * Plays the user's part in the dialogs of the code under test. The test first queues answers; each
 * dialog then packs its arguments into a Call and passes it to takeAnswer, which logs it and pops
 * the front answer, and the dialog turns that answer into its return value and output argument.
 * One queue serves every kind of dialog, so answers must be queued in the order in which the
 * dialogs will appear. A script that does not match is reported as a non-fatal test failure, and
 * the dialog then returns mrNone or false, so the code under test carries on.
 */
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Serves only the failure texts. The switch has no default, so a compiler that warns about
// unhandled enumerators points out a new Kind without a name.
const char* kindName(ScriptedDialogService::Kind kind)
{
    switch (kind) {
    case ScriptedDialogService::Kind::Message:
        return "message dialog";
    case ScriptedDialogService::Kind::Input:
        return "input dialog";
    case ScriptedDialogService::Kind::Auto:
        return "self-answering dialog";
    case ScriptedDialogService::Kind::Folder:
        return "folder chooser";
    case ScriptedDialogService::Kind::Files:
        return "files chooser";
    case ScriptedDialogService::Kind::SaveFile:
        return "save chooser";
    case ScriptedDialogService::Kind::Choice:
        return "list chooser";
    }
    return "dialog";
}

} // namespace

ScriptedDialogService::ScriptedDialogService()
    : m_previous(foundation::DialogService::instance())
{
    // The initialiser has read the previous service before this line replaces it; the other way
    // round, the destructor would reinstall the object being destroyed. Nested instances must
    // therefore go in reverse order of creation.
    foundation::DialogService::setInstance(this);
}

ScriptedDialogService::~ScriptedDialogService()
{
    foundation::DialogService::setInstance(m_previous);
    // Leftovers mean that fewer dialogs appeared than the script planned. An answer of the wrong
    // kind does not count here, because takeAnswer has already removed it.
    if (!m_answers.empty())
        ADD_FAILURE() << m_answers.size() << " scripted dialog answer(s) were never used";
}

void ScriptedDialogService::answer(int modalResult)
{
    // The value comes back unchanged from messageDialog or autoDialog; it is not compared with the
    // buttons that the dialog offers.
    m_answers.push_back({ AnswerKind::Result, modalResult, {} });
}

void ScriptedDialogService::answerInput(const QString& value)
{
    // The mrOk is only a filler: inputQuery decides by the answer's kind and reads nothing but the
    // value. The folder, files and save answers work the same way.
    m_answers.push_back({ AnswerKind::Input, foundation::mrOk, value });
}

void ScriptedDialogService::cancelInput()
{
    m_answers.push_back({ AnswerKind::Cancel, foundation::mrCancel, {} });
}

void ScriptedDialogService::answerFolder(const QString& folder)
{
    m_answers.push_back({ AnswerKind::Folder, foundation::mrOk, folder });
}

void ScriptedDialogService::cancelFolder()
{
    m_answers.push_back({ AnswerKind::CancelFolder, foundation::mrCancel, {} });
}

void ScriptedDialogService::answerFiles(const QStringList& files)
{
    m_answers.push_back({ AnswerKind::Files, foundation::mrOk, {}, files });
}

void ScriptedDialogService::answerSaveFile(const QString& file)
{
    m_answers.push_back({ AnswerKind::SaveFile, foundation::mrOk, file });
}

void ScriptedDialogService::cancelSaveFile()
{
    m_answers.push_back({ AnswerKind::CancelSaveFile, foundation::mrCancel, {} });
}

void ScriptedDialogService::cancelFiles()
{
    m_answers.push_back({ AnswerKind::CancelFiles, foundation::mrCancel, {}, {} });
}

void ScriptedDialogService::answerChoice(int index)
{
    // Here the result field carries an entry index, not a modal result. Its range can only be
    // checked in chooseItem, once the entries are known.
    m_answers.push_back({ AnswerKind::Choice, index, {} });
}

void ScriptedDialogService::cancelChoice()
{
    m_answers.push_back({ AnswerKind::CancelChoice, foundation::mrCancel, {} });
}

void ScriptedDialogService::answerByTimeout()
{
    // The mrNone is not what the dialog returns; autoDialog works out the result from the default
    // button it is given.
    m_answers.push_back({ AnswerKind::Timeout, foundation::mrNone, {} });
}

std::optional<ScriptedDialogService::Answer> ScriptedDialogService::takeAnswer(const Call& call)
{
    // Logged before any check, so calls() also lists dialogs that found no answer or an unfitting
    // one.
    m_calls.push_back(call);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(call.kind) << ": " << call.text.toStdString();
        return std::nullopt;
    }
    // A copy, not a reference, since pop_front destroys the element.
    const Answer answer = m_answers.front();
    // The answer is used up even when it does not fit. With an input answer and then mrOk queued,
    // two message dialogs in a row give one failure, and the second still gets its mrOk.
    m_answers.pop_front();
    bool fits = false;
    switch (call.kind) {
    case Kind::Input:
        fits = answer.kind == AnswerKind::Input || answer.kind == AnswerKind::Cancel;
        break;
    case Kind::Folder:
        fits = answer.kind == AnswerKind::Folder || answer.kind == AnswerKind::CancelFolder;
        break;
    case Kind::Files:
        fits = answer.kind == AnswerKind::Files || answer.kind == AnswerKind::CancelFiles;
        break;
    case Kind::SaveFile:
        fits = answer.kind == AnswerKind::SaveFile || answer.kind == AnswerKind::CancelSaveFile;
        break;
    case Kind::Choice:
        fits = answer.kind == AnswerKind::Choice || answer.kind == AnswerKind::CancelChoice;
        break;
    case Kind::Message:
    case Kind::Auto:
        // A time-out fits only the self-answering dialog, as a message dialog has no countdown.
        fits = answer.kind == AnswerKind::Result || (answer.kind == AnswerKind::Timeout && call.kind == Kind::Auto);
        break;
    }
    if (!fits) {
        ADD_FAILURE() << "the scripted answer does not fit the " << kindName(call.kind) << ": "
                      << call.text.toStdString();
        return std::nullopt;
    }
    return answer;
}

int ScriptedDialogService::messageDialog(QObject* Parent, const QString& Msg, foundation::MsgDlgType DlgType,
    foundation::MsgDlgButtons Buttons, const QString& Arg1, const QString& Arg2)
{
    const std::optional<Answer> answer = takeAnswer({ .kind = Kind::Message,
        .parent = Parent,
        .text = Msg,
        .arg1 = Arg1,
        .arg2 = Arg2,
        .dlgType = DlgType,
        .buttons = Buttons });
    return answer ? answer->result : int(foundation::mrNone);
}

bool ScriptedDialogService::inputQuery(
    const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar)
{
    const std::optional<Answer> answer = takeAnswer(
        { .kind = Kind::Input, .text = Prompt, .caption = Caption, .value = Value, .passwordChar = PasswordChar });
    // A scripted cancel and a script failure look alike to the caller: false, with Value left as
    // it was.
    if (!answer || answer->kind != AnswerKind::Input)
        return false;
    Value = answer->value;
    return true;
}

int ScriptedDialogService::autoDialog(QObject* Form, const QString& Text, foundation::MsgDlgType DlgType,
    foundation::MsgDlgButtons Buttons, int DefaultButton, int Seconds)
{
    const std::optional<Answer> answer = takeAnswer({ .kind = Kind::Auto,
        .parent = Form,
        .text = Text,
        .dlgType = DlgType,
        .buttons = Buttons,
        .defaultButton = DefaultButton,
        .seconds = Seconds });
    if (!answer)
        return foundation::mrNone;
    if (answer->kind != AnswerKind::Timeout)
        return answer->result;
    if (Seconds <= 0) {
        ADD_FAILURE() << "the self-answering dialog has no countdown to run out: " << Text.toStdString();
        return foundation::mrNone;
    }
    // DefaultButton is the ordinal of a MsgDlgBtn, so it is checked against the range 0 to Help
    // before the cast. A value of -1, for instance, gives mrNone.
    return DefaultButton >= 0 && DefaultButton <= int(foundation::MsgDlgBtn::Help)
        ? foundation::modalResultOf(foundation::MsgDlgBtn(DefaultButton))
        : int(foundation::mrNone);
}

bool ScriptedDialogService::chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder)
{
    const std::optional<Answer> answer = takeAnswer({ .kind = Kind::Folder, .parent = Parent, .value = StartFolder });
    if (!answer || answer->kind != AnswerKind::Folder)
        return false;
    Folder = answer->value;
    return true;
}

bool ScriptedDialogService::chooseFiles(
    QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files)
{
    const std::optional<Answer> answer
        = takeAnswer({ .kind = Kind::Files, .parent = Parent, .caption = Caption, .value = Filter });
    if (!answer || answer->kind != AnswerKind::Files)
        return false;
    Files = answer->files;
    return true;
}

bool ScriptedDialogService::chooseSaveFile(
    QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix, QString& FileName)
{
    // FileName is both input and output: the starting name is copied into the call here, before a
    // confirmed answer overwrites it below.
    const std::optional<Answer> answer = takeAnswer({ .kind = Kind::SaveFile,
        .parent = Parent,
        .text = DefaultSuffix,
        .caption = Caption,
        .value = Filter,
        .fileName = FileName });
    if (!answer || answer->kind != AnswerKind::SaveFile)
        return false;
    FileName = answer->value;
    return true;
}

bool ScriptedDialogService::chooseItem(QObject* Parent, const QString& Caption, const QString& Prompt,
    const QList<foundation::ChoiceItem>& Items, int& Index)
{
    const std::optional<Answer> answer = takeAnswer(
        { .kind = Kind::Choice, .parent = Parent, .text = Prompt, .caption = Caption, .items = Items, .index = Index });
    if (!answer || answer->kind != AnswerKind::Choice)
        return false;
    // With three entries, 0 to 2 pass, while -1 or 3 fails the test and leaves Index unchanged. An
    // empty list accepts no index at all.
    if (answer->result < 0 || answer->result >= Items.size()) {
        ADD_FAILURE() << "the scripted choice " << answer->result << " is not among the " << Items.size()
                      << " entries: " << Prompt.toStdString();
        return false;
    }
    Index = answer->result;
    return true;
}

} // namespace testsupport
