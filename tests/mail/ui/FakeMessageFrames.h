#pragma once

#include "mail/LxMessage.h"
#include "mail/ui/ReadFrame.h"
#include "mail/ui/WriteFrame.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace mailtest {

// Reading and compose frames that record what their window's opener asks of them, in order, into a shared log.
// The reading frame counts itself among the message's readers as the real one does.

class FakeReadFrame : public QFrame, public mail::ReadFrame
{
public:
    FakeReadFrame(QWidget* Window, QStringList& Log)
        : QFrame(Window)
        , m_log(Log)
    {
        m_view->setObjectName(QStringLiteral("HVRead"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_view);
        m_log << QStringLiteral("made");
    }
    ~FakeReadFrame() override
    {
        // Logged before the reader count drops. The message is written through a raw pointer here,
        // so it has to outlive a frame that has shown it.
        m_log << QStringLiteral("freed");
        // Null until ShowMessage runs, and then there is no reader to take back.
        if (m_message)
            m_message->SetReaderCount(m_message->ReaderCount() - 1);
    }

    QWidget* Widget() override { return this; }
    void SetMailClientUser(TLxMailClientUser* User) override
    {
        user = User;
        m_log << QStringLiteral("SetMailClientUser");
    }
    QWidget* HVRead() override { return m_view; }
    void OnParentClose() override { m_log << QStringLiteral("OnParentClose"); }
    void ShowMessage(TLxMessage* Message) override
    {
        // Records whether the top-level window was already on screen at this moment: shown=0 means
        // the message came before the window was shown.
        m_log << QStringLiteral("ShowMessage shown=%1").arg(window()->isVisible());
        Message->SetReaderCount(Message->ReaderCount() + 1);
        m_message = Message;
        m_view->setPlainText(Message->subject());
    }

    TLxMailClientUser* user = nullptr;

private:
    QStringList& m_log;
    QTextBrowser* m_view = new QTextBrowser(this);
    TLxMessage* m_message = nullptr;
};

class FakeWriteFrame : public QFrame, public mail::WriteFrame
{
public:
    // To and Cc: what the fields hold when the frame is made.
    FakeWriteFrame(QWidget* Window, QStringList& Log, const QString& To, const QString& Cc)
        : QFrame(Window)
        , m_log(Log)
    {
        auto* layout = new QVBoxLayout(this);
        // The editors already exist, since their member initializers run before this body. The
        // loop order stacks them To, Cc, body.
        for (QPlainTextEdit* field : { m_to, m_cc, m_body })
            layout->addWidget(field);
        m_to->setObjectName(QStringLiteral("MoTo"));
        m_cc->setObjectName(QStringLiteral("MoCC"));
        m_body->setObjectName(QStringLiteral("MoMessage"));
        m_to->setPlainText(To);
        m_cc->setPlainText(Cc);
        m_log << QStringLiteral("made");
    }
    ~FakeWriteFrame() override { m_log << QStringLiteral("freed"); }

    QWidget* Widget() override { return this; }
    void SetMailClientUser(TLxMailClientUser* User) override
    {
        user = User;
        m_log << QStringLiteral("SetMailClientUser");
    }
    QPlainTextEdit* MoTo() override { return m_to; }
    QPlainTextEdit* MoCC() override { return m_cc; }
    QWidget* MoMessage() override { return m_body; }
    bool OnParentCloseQueryEvent() override
    {
        m_log << QStringLiteral("OnParentCloseQueryEvent");
        return mayClose;
    }
    void OnParentClose() override { m_log << QStringLiteral("OnParentClose"); }
    void AcSetCoherentMarginExecute() override { m_log << QStringLiteral("AcSetCoherentMarginExecute"); }
    void LoadMessage(TLxMessage* Original, quint8 Mode) override
    {
        // Null when no override cursor is set, so it is tested before its shape is read. A load in
        // mode 2 under a wait cursor in a hidden window logs "LoadMessage 2 hourglass=1 shown=0".
        const QCursor* cursor = QGuiApplication::overrideCursor();
        m_log << QStringLiteral("LoadMessage %1 hourglass=%2 shown=%3")
                     .arg(Mode)
                     .arg(cursor && cursor->shape() == Qt::WaitCursor)
                     .arg(window()->isVisible());
        original = Original;
        m_body->setPlainText(QStringLiteral("Body of the message"));
    }

    TLxMailClientUser* user = nullptr;
    TLxMessage* original = nullptr;
    // Set to false to make the frame refuse the close query.
    bool mayClose = true;

private:
    QStringList& m_log;
    QPlainTextEdit* m_to = new QPlainTextEdit(this);
    QPlainTextEdit* m_cc = new QPlainTextEdit(this);
    QPlainTextEdit* m_body = new QPlainTextEdit(this);
};

} // namespace mailtest
