#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The error classes that the routines of the foundation raise. Every error carries a text for the trace or
// for the user; `what()` gives the same text as UTF-8 for code that only knows std::exception.
class Exception : public std::exception
{
public:
    explicit Exception(const QString& message);

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not convert to the value asked for (numbers, dates).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An operating-system call failed on data that should have been there.
class EOSError : public Exception
{
public:
    using Exception::Exception;
};
