#pragma once

#include "foundation/DialogService.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace testsupport {

// A DialogService for tests: records every dialog that the code under test asks for and answers each
// from a script, in order. It installs itself as the service for its lifetime and puts the previous one
// back afterwards. A dialog without a scripted answer, an answer of the wrong kind, and answers left
// unused when it goes fail the test. Main thread.
class ScriptedDialogService : public foundation::DialogService
{
public:
    enum class Kind { Message, Input, Auto, Folder, Files, SaveFile, Choice };

    // Every member has an initializer, so that a call built with designated initializers may leave any out.
    struct Call
    {
        Kind kind = Kind::Message;
        QObject* parent = nullptr;
        QString text {}; // the message (unformatted), the input's or the list chooser's prompt or the save chooser's
                         // default suffix
        QString caption {}; // input and the choosers only
        QString arg1 {};
        QString arg2 {};
        foundation::MsgDlgType dlgType = foundation::MsgDlgType::Custom;
        foundation::MsgDlgButtons buttons {};
        int defaultButton = -1; // self-answering only
        int seconds = 0; // self-answering only
        QString value {}; // the input's preset; the folder chooser's start folder; the file choosers' filter
        QString fileName {}; // the save chooser's starting name
        QChar passwordChar {};
        QList<foundation::ChoiceItem> items {}; // the list chooser's entries
        int index = -1; // the list chooser's entry selected at the start
    };

    ScriptedDialogService();
    ~ScriptedDialogService() override;

    // The next message or self-answering dialog returns this modal result.
    void answer(int modalResult);
    // The next input dialog is confirmed with this text.
    void answerInput(const QString& value);
    // The next input dialog is cancelled.
    void cancelInput();
    // The next folder chooser is confirmed with this folder, as typed or picked.
    void answerFolder(const QString& folder);
    // The next folder chooser is cancelled.
    void cancelFolder();
    // The next files chooser is confirmed with these files.
    void answerFiles(const QStringList& files);
    // The next files chooser is cancelled.
    void cancelFiles();
    // The next save chooser is confirmed with this file.
    void answerSaveFile(const QString& file);
    // The next save chooser is cancelled.
    void cancelSaveFile();
    // The next list chooser is confirmed with its entry Index.
    void answerChoice(int index);
    // The next list chooser is cancelled.
    void cancelChoice();
    // The next self-answering dialog runs out its countdown and returns its default button's result.
    void answerByTimeout();

    const std::vector<Call>& calls() const { return m_calls; }

    int messageDialog(QObject* Parent, const QString& Msg, foundation::MsgDlgType DlgType,
        foundation::MsgDlgButtons Buttons, const QString& Arg1, const QString& Arg2) override;
    bool inputQuery(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar) override;
    int autoDialog(QObject* Form, const QString& Text, foundation::MsgDlgType DlgType,
        foundation::MsgDlgButtons Buttons, int DefaultButton, int Seconds) override;
    bool chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder) override;
    bool chooseFiles(QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files) override;
    bool chooseSaveFile(QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix,
        QString& FileName) override;
    bool chooseItem(QObject* Parent, const QString& Caption, const QString& Prompt,
        const QList<foundation::ChoiceItem>& Items, int& Index) override;

private:
    enum class AnswerKind {
        Result,
        Input,
        Cancel,
        Timeout,
        Folder,
        CancelFolder,
        Files,
        CancelFiles,
        SaveFile,
        CancelSaveFile,
        Choice,
        CancelChoice
    };

    struct Answer
    {
        AnswerKind kind = AnswerKind::Result;
        int result = foundation::mrNone;
        QString value;
        QStringList files {};
    };

    // Records the call and takes the next answer, when there is one that fits it; fails the test otherwise.
    std::optional<Answer> takeAnswer(const Call& call);

    foundation::DialogService* m_previous;
    std::deque<Answer> m_answers;
    std::vector<Call> m_calls;
};

} // namespace testsupport
