#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QByteArray;
class QMimeData;

// What the clipboard carries between the windows of the client, and the readers of it. The readers work on any
// QMimeData, so that a payload dropped on a window reads the same as the clipboard does. Everything they read is
// outside input: another program may offer any bytes under any of these types.
namespace platform::clipboard {

// The formats that carry server entries to be copied or moved.
QString copyFormat();
QString cutFormat();

// The MIME type of a format registered by name: "application/x-" + Name.
QString formatMimeType(const QString& name);
// The type under which every registered format's writer names its window.
QString ownerMimeType();

// The data of a registered format: the text in UTF-8 and one zero byte.
QByteArray encodeFormatText(const QString& text);

// The types Data offers, in the order offered, without the selection's own targets ("TARGETS", "MULTIPLE",
// "TIMESTAMP" and other names that are no MIME type) and without repeats.
QStringList offeredFormats(const QMimeData& data);

// The text of a registered format: the bytes up to the first zero byte, read as UTF-8. Nothing when Data does not
// offer the format or its bytes are no UTF-8.
std::optional<QString> formatText(const QMimeData& data, const QString& name);

// The files of a file drop, as absolute local paths in the order given: the local "file:" URLs of "text/uri-list";
// when that gives none, those of "x-special/gnome-copied-files" (whose first line says "copy" or "cut"). URLs of
// other schemes, of other hosts, and lines that are no URL are left out.
QStringList droppedFiles(const QMimeData& data);
// Whether the MIME type MimeType is one of the file-drop types droppedFiles reads.
bool isDropFormat(const QString& mimeType);

// The id of the window that wrote Data; empty when Data names none or names it in any other form than an owner id.
QString ownerId(const QMimeData& data);

// Whether Id has the form of an owner id: 16 lower-case hexadecimal characters.
bool isOwnerId(const QString& id);
// A new random owner id.
QString newOwnerId();

// Data holding Text under the registered format Name, and Owner (when it is an owner id) under the owner type.
std::unique_ptr<QMimeData> makeFormatData(const QString& name, const QString& text, const QString& owner);

} // namespace platform::clipboard
