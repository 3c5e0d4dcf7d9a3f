#include "mail/FetchResponse.h"

namespace mail {

namespace {

// A reader over the answer's bytes; every step either consumes what it reads or reports false.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }
    char peek() const { return atEnd() ? '\0' : m_bytes.at(m_at); }
    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }
    bool takeWord(const char* word)
    {
        const QByteArray expected(word);
        if (m_bytes.mid(m_at, expected.size()).compare(expected, Qt::CaseInsensitive) != 0)
            return false;
        m_at += expected.size();
        return true;
    }
    // Digits, at least one.
    QByteArray number()
    {
        const qsizetype start = m_at;
        while (!atEnd() && peek() >= '0' && peek() <= '9')
            ++m_at;
        return m_bytes.mid(start, m_at - start);
    }
    // An atom-like run: up to a blank, a bracket, a line end or a quote. Brackets of a section name ("BODY[HEADER
    // (X)]") belong to it.
    QByteArray atom()
    {
        const qsizetype start = m_at;
        int section = 0;
        while (!atEnd()) {
            const char c = peek();
            if (c == '[')
                ++section;
            else if (c == ']' && section > 0)
                --section;
            else if (section == 0
                && (c == ' ' || c == '(' || c == ')' || c == '\r' || c == '\n' || c == '"' || c == '{'))
                break;
            ++m_at;
        }
        return m_bytes.mid(start, m_at - start);
    }
    // "text" with backslash escapes.
    bool quoted(QByteArray* value)
    {
        if (!take('"'))
            return false;
        QByteArray text;
        while (!atEnd()) {
            char c = m_bytes.at(m_at++);
            if (c == '"') {
                *value = text;
                return true;
            }
            if (c == '\\' && !atEnd())
                c = m_bytes.at(m_at++);
            if (c == '\r' || c == '\n')
                return false;
            text += c;
        }
        return false;
    }
    // {n} CR LF and n bytes.
    bool literal(QByteArray* value)
    {
        if (!take('{'))
            return false;
        const QByteArray digits = number();
        take('+');
        bool ok = false;
        const qint64 length = digits.toLongLong(&ok);
        if (!ok || !take('}') || !take('\r') || !take('\n') || length > m_bytes.size() - m_at)
            return false;
        *value = m_bytes.mid(m_at, length);
        m_at += length;
        return true;
    }
    // Any value: NIL, a number or atom, a string, a literal, or a list of values.
    bool skipValue(int depth = 0)
    {
        QByteArray ignored;
        if (peek() == '"')
            return quoted(&ignored);
        if (peek() == '{')
            return literal(&ignored);
        if (peek() == '(') {
            if (depth > 64)
                return false;
            ++m_at;
            while (!take(')')) {
                if (atEnd() || !skipValue(depth + 1))
                    return false;
                take(' ');
            }
            return true;
        }
        return !atom().isEmpty();
    }
    // The rest of a response line, a literal that ends it included. A literal cut short ends the answer.
    void skipLine()
    {
        while (!atEnd()) {
            if (peek() == '{') {
                const qsizetype start = m_at;
                QByteArray ignored;
                if (literal(&ignored))
                    continue;
                m_at = start;
            }
            if (m_bytes.at(m_at++) == '\n')
                return;
        }
    }
    void skipBlanks()
    {
        while (take(' ')) { }
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

// The flag list's inside, "(" and ")" taken.
bool flagList(Reader& in, QByteArray* flags)
{
    if (!in.take('('))
        return false;
    QByteArray text;
    while (!in.take(')')) {
        in.skipBlanks();
        if (in.peek() == ')')
            continue;
        const QByteArray flag = in.atom();
        if (flag.isEmpty())
            return false;
        if (!text.isEmpty())
            text += ' ';
        text += flag;
    }
    *flags = text;
    return true;
}

FetchResponse::Item number(Reader& in)
{
    FetchResponse::Item item { true, false, in.number() };
    bool ok = false;
    item.value.toUInt(&ok);
    // A number runs to the next blank or bracket; anything glued to it spoils it.
    const char next = in.peek();
    item.valid = ok && (next == ' ' || next == ')');
    if (!item.valid)
        in.atom();
    return item;
}

// One FETCH answer's "(" items ")" into message; false when its form is broken.
bool fetchItems(Reader& in, FetchResponse::Message& message)
{
    if (!in.take('('))
        return false;
    for (;;) {
        in.skipBlanks();
        if (in.take(')'))
            return true;
        const QByteArray name = in.atom().toUpper();
        if (name.isEmpty())
            return false;
        in.skipBlanks();
        if (name == "FLAGS") {
            message.flags.present = true;
            message.flags.valid = flagList(in, &message.flags.value);
            if (!message.flags.valid && !in.skipValue())
                return false;
        } else if (name == "UID") {
            message.uid = number(in);
        } else if (name == "RFC822.SIZE") {
            message.size = number(in);
        } else if (name == "RFC822.HEADER") {
            FetchResponse::Item& header = message.header;
            header = { true, true, {} };
            if (in.peek() == '{')
                header.valid = in.literal(&header.value);
            else if (in.peek() == '"')
                header.valid = in.quoted(&header.value);
            else
                header.valid = in.atom().toUpper() == "NIL";
            if (!header.valid)
                return false;
        } else if (!in.skipValue()) {
            return false;
        }
    }
}

} // namespace

FetchResponse::FetchResponse(const QByteArray& answer)
{
    Reader in(answer);
    while (!in.atEnd()) {
        if (!in.takeWord("* ")) {
            // The tagged line, or a continuation the client never asked for.
            in.skipLine();
            continue;
        }
        const QByteArray digits = in.number();
        bool ok = false;
        const quint32 sequence = digits.toUInt(&ok);
        if (ok && in.takeWord(" FETCH ")) {
            Message& message = m_messages[sequence];
            if (!fetchItems(in, message)) {
                m_broken = true;
                return;
            }
            in.skipBlanks();
            in.take('\r');
            if (!in.take('\n') && !in.atEnd()) {
                m_broken = true;
                return;
            }
        } else {
            in.skipLine();
        }
    }
}

const FetchResponse::Message* FetchResponse::message(quint32 sequence) const
{
    const auto found = m_messages.constFind(sequence);
    return found == m_messages.cend() ? nullptr : &found.value();
}

} // namespace mail
