#pragma once

// Private to platform/mime: the GMime side of the message and part classes. GLib's headers come before Qt's: they
// use "signals" as a plain name, which Qt defines as a keyword.
#include <gmime/gmime.h>

#include "platform/mime/MimePart.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace platform::mime {

// Initialises GMime the first time any thread asks; later calls return at once. GMime stays initialised for the life
// of the process: its tables are shared by every message.
void ensureGMime();

// Holds one reference of a GObject and gives it back when it goes.
template <typename T> class GObjectRef
{
public:
    GObjectRef() = default;
    // Takes over a reference the caller owns (what GMime's *_new functions return).
    explicit GObjectRef(T* owned)
        : m_object(owned)
    {
    }
    // Adds a reference of its own to an object that someone else owns (what GMime's getters return).
    static GObjectRef share(T* borrowed)
    {
        if (borrowed)
            g_object_ref(borrowed);
        return GObjectRef(borrowed);
    }
    GObjectRef(const GObjectRef& other)
        : m_object(other.m_object)
    {
        if (m_object)
            g_object_ref(m_object);
    }
    GObjectRef(GObjectRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GObjectRef& operator=(GObjectRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectRef()
    {
        if (m_object)
            g_object_unref(m_object);
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// The object behind a part: a MIME part of a message, or the message inside a message/rfc822 part.
struct MimePart::Private
{
    GObjectRef<GMimeObject> object;
};

// Makes the handles of parts; the one place that reaches into MimePart.
struct PartFactory
{
    static MimePart wrap(GMimeObject* object);
};

// The object as it goes on the wire: headers and body, every line ending in CR LF.
QByteArray wireBytes(GMimeObject* object);

// Reads a message, or nothing with the reason in error; what the parser skipped or could only read in part goes to
// problems (for a header alone, only what concerns the header).
enum class ParseScope { WholeMessage, HeaderOnly };
GObjectRef<GMimeMessage> parseMessage(const QByteArray& bytes, ParseScope scope, QString* error, QStringList* problems);

// A text from GMime (UTF-8, possibly null).
inline QString fromGMime(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace platform::mime
