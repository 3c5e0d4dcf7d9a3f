#pragma once

#include "platform/mime/MimePart.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace platform::mime {
class MimeMessage;
}

// What the reading window decides without a window: which parts of a message make its body, its pictures and its
// attachments; what the HTML view is given; where a picture address is answered from; which names attachments are
// written under; what a clicked link does. Main thread (parts belong to the thread of their message); the file
// functions work on any thread.
namespace mail {

// One entry of the attachment list: the part and the name it is listed under.
struct ReadAttachment
{
    platform::mime::MimePart Part;
    // The caption: the part's file name, or for an attached message the name made for it (always ending in
    // ".eml"). Not yet safe as a file name: SafeAttachmentName makes it one.
    QString FileName;
};

// A message's parts, sorted for reading.
struct ReadParts
{
    // The HTML parts' decoded texts, joined by "<hr>" and CR LF.
    QString HtmlText;
    // The first plain part's text, followed by each later inline plain part without a file name after a line of
    // 67 "=" and CR LF. Later plain parts that are neither inline nor named are dropped.
    QString PlainText;
    // The parts that a picture address may name: binary parts with a file name or a content id, and inline plain
    // parts with a file name.
    QList<platform::mime::MimePart> ImageParts;
    // In the order of the message: HTML parts with a file name, plain parts with a file name that are inline and
    // not the first plain part, or not inline (a text file is never taken for the body), other text parts with a
    // file name, attached messages, and binary parts with a file name.
    QList<ReadAttachment> Attachments;
    // Attached messages named "Message" n ".eml" so far.
    int AttachedMessageCount = 0;
};

// Walks every part of the message (an attached message is one part: its own parts are not walked).
ReadParts WalkParts(const platform::mime::MimeMessage& Message);

// What the HTML view is given for the body.
struct ViewerBody
{
    // Empty when the message has neither HTML nor plain text.
    QString Html;
    // The body came from the plain text (the window then says "Loading message").
    bool FromPlainText = false;
};

// The HTML text when there is one, else the plain text: each line HTML-escaped (so "<" in a text mail shows as
// written), blank lines kept, each followed by "<br>".
ViewerBody BodyForViewer(const ReadParts& Parts);
QString PlainTextAsHtml(const QString& PlainText);

// Where the view's request for a picture is answered from.
struct PictureRoute
{
    enum class Kind {
        // Nothing provides it: the picture stays empty.
        Nothing,
        // From a part of the message: Bytes holds its decoded data.
        Part,
        // A remote picture while remote pictures are blocked: the window shows its notice; the picture stays
        // empty.
        RemoteBlocked,
        // A remote picture to fetch ("http://" or "https://"), once the user allowed remote pictures.
        RemoteJob,
    };
    Kind kind = Kind::Nothing;
    QByteArray Bytes;
};

// "cid:" (any case) names a part of ImageParts by its content id (case ignored; the last match counts); "http://"
// and "https://" (any case) are remote; any other address names a part by its file name (case ignored; the last
// match counts), so "file:", "ftp:" and local paths never load anything.
PictureRoute RoutePicture(const QString& Address, const QList<platform::mime::MimePart>& ImageParts, bool ShowImages);

// A name from a message made safe to write into a folder: its last path segment only, "/", "\" and control
// characters removed, leading dots removed; "attachment" when nothing is left; a name longer than 240 bytes
// (UTF-8) shortened before its extension.
QString SafeAttachmentName(const QString& Name);

// Folder + "/" + FileName when no such file exists; else the first free one of Name "(1)", "(2)"... before the
// extension (what follows the last dot). FileName should be safe (SafeAttachmentName).
QString UniqueSaveName(const QString& Folder, const QString& FileName);

// What an attachment is written as: an attached message as its lines (the lines of its only sub-part when it has
// exactly one), any other part as its decoded data.
QByteArray AttachmentBytes(const platform::mime::MimePart& Part);

// Writes the attachment to FilePath atomically; false, with the reason in Error, when it could not be written
// whole (nothing is then left behind).
bool WriteAttachment(const platform::mime::MimePart& Part, const QString& FilePath, QString* Error = nullptr);

// A new private sub-folder (mode 0700) of TempFolder, or of the client's temporary folder when TempFolder is
// empty, for one opened attachment: a file opened before is never overwritten. Empty when it could not be made.
QString NewAttachmentFolder(const QString& TempFolder);

// The Save As chooser's filter for a file name: "<EXT> files (*.<EXT>);;All files (*.*)" with the extension in
// upper case, or only "All files (*.*)" for a name without extension; and its default suffix (the extension in
// upper case, no dot).
QString SaveAsFilter(const QString& FileName);
QString SaveAsDefaultSuffix(const QString& FileName);

// What a click on a link in the body does.
struct LinkAction
{
    enum class Kind {
        // "mailto:" (any case): a new compose window whose To is To (one recipient a line).
        Compose,
        // "http:" or "https:": Url opens in the desktop's browser.
        Browser,
        // Anything else (file, smb, desktop files, other programs' schemes): not opened; the status shows the
        // address.
        StatusOnly,
    };
    Kind kind = Kind::StatusOnly;
    QString To;
    QUrl Url;
};

LinkAction DecideLink(const QString& Address);

// The block printed at the top of page 1: "From:", "Subject:" and "Date:" (translated, bold) with their values,
// HTML-escaped so that an address in angle brackets is printed as written.
QString PrintHeaderHtml(const QString& From, const QString& Subject, const QString& Date);

} // namespace mail
