/*
 * Answers each read by fetching the current payload through the virtual mimeData() and passing it
 * to a ClipboardData function, or gives an empty result when the clipboard holds nothing. Writing
 * builds a complete new payload and hands its ownership to setMimeData().
 */
#include "platform/clipboard/Clipboard.h"

#include "platform/clipboard/ClipboardData.h"

#include <QMimeData>

namespace platform::clipboard {

Clipboard::~Clipboard() = default;

QStringList Clipboard::formats() const
{
    const QMimeData* data = mimeData();
    return data ? offeredFormats(*data) : QStringList();
}

std::optional<QString> Clipboard::formatText(const QString& name) const
{
    const QMimeData* data = mimeData();
    // The namespace qualifier is needed: inside the class, the member formatText hides the free
    // function.
    return data ? clipboard::formatText(*data, name) : std::nullopt;
}

QStringList Clipboard::droppedFiles() const
{
    const QMimeData* data = mimeData();
    return data ? clipboard::droppedFiles(*data) : QStringList();
}

QString Clipboard::ownerId() const
{
    const QMimeData* data = mimeData();
    return data ? clipboard::ownerId(*data) : QString();
}

void Clipboard::setFormatText(const QString& name, const QString& text, const QString& owner)
{
    setMimeData(makeFormatData(name, text, owner));
}

} // namespace platform::clipboard
