/*
 * Sorts the parts of a parsed message for reading and answers the questions that follow from
 * showing it. WalkParts fills a ReadParts; BodyForViewer picks the body from it, and RoutePicture
 * searches its ImageParts when the view asks for a picture. For saving, a listed name goes through
 * SafeAttachmentName, then UniqueSaveName, and the resulting path to WriteAttachment. The
 * functions keep no state between calls: results are returned by value, and the running values of
 * a walk are passed down by reference.
 */
#include "mail/ReadCore.h"

#include "foundation/Translate.h"
#include "platform/mime/MimeMessage.h"
#include "session/LxAppFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

using platform::mime::MimeMessage;
using platform::mime::MimePart;
using platform::mime::MimePrimary;

namespace mail {

namespace {

const QString crlf = QStringLiteral("\r\n");

// Appends Text to Collected after Separator, on a line of its own.
void appendAfter(QString& Collected, const QString& Separator, const QString& Text)
{
    // "abc" gets a line end first, giving "abc", the separator and Text on three lines; a text
    // already ending in a line feed gets no blank line.
    if (!Collected.isEmpty() && !Collected.endsWith(QLatin1Char('\n')))
        Collected += crlf;
    Collected += Separator + crlf + Text;
}

// Tries the file name, then the description, then a numbered name. "report" becomes "report.eml"
// while "report.EML" stays as it is. The counter rises only in the last case, so numbered names
// run 1, 2, 3 without gaps.
QString attachedMessageName(const MimePart& Part, int& AttachedMessageCount)
{
    const QString eml = QStringLiteral(".eml");
    const QString fileName = Part.fileName();
    if (!fileName.isEmpty())
        return fileName.endsWith(eml, Qt::CaseInsensitive) ? fileName : fileName + eml;
    const QString description = Part.description().trimmed();
    if (!description.isEmpty())
        return description + eml;
    return _("Message") + QString::number(++AttachedMessageCount) + eml;
}

// PlainTaken is separate from PlainText because an empty first plain part still counts as the
// body. HTML is tested by its text instead, so an empty first HTML part leaves no "<hr>" at the
// top.
void walkText(const MimePart& Part, ReadParts& Parts, bool& PlainTaken)
{
    const QString type = Part.mimeType();
    const QString fileName = Part.fileName();
    if (type == QLatin1String("text/html")) {
        if (Parts.HtmlText.isEmpty())
            Parts.HtmlText = Part.text();
        else
            appendAfter(Parts.HtmlText, QStringLiteral("<hr>"), Part.text());
        // A named HTML part is both shown in the body and listed, so it can be saved as well.
        if (!fileName.isEmpty())
            Parts.Attachments += ReadAttachment { Part, fileName };
        return;
    }
    const bool inlinePart = Part.disposition() == QLatin1String("inline");
    if (type == QLatin1String("text/plain")) {
        // A text file sent as an attachment is listed, never taken for the body: as the body of a mail that also
        // has HTML it would be neither shown nor listed.
        if (!fileName.isEmpty() && !inlinePart) {
            Parts.Attachments += ReadAttachment { Part, fileName };
        } else if (!PlainTaken) {
            // An inline part with a file name also lands here when it is the first plain one: it
            // becomes the body and is not listed.
            PlainTaken = true;
            Parts.PlainText = Part.text();
        } else if (inlinePart && fileName.isEmpty()) {
            appendAfter(Parts.PlainText, QString(67, QLatin1Char('=')), Part.text());
        } else if (inlinePart) {
            Parts.ImageParts += Part;
            Parts.Attachments += ReadAttachment { Part, fileName };
        }
        return;
    }
    // Other text types (a calendar invitation, a contact card, a table) are shown to nobody: listed when they are
    // a file.
    if (!fileName.isEmpty())
        Parts.Attachments += ReadAttachment { Part, fileName };
}

// Linux takes names of up to 255 bytes; the rest is room for the "(n)" of UniqueSaveName.
constexpr qsizetype maxNameBytes = 240;
// Counts the dot. A longer tail after the last dot is treated as part of the name and may be cut.
constexpr qsizetype maxExtensionBytes = 32;

// The longest start of Text whose UTF-8 form fits into MaxBytes, never splitting a character.
QString utf8Prefix(const QString& Text, qsizetype MaxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < Text.size()) {
        // A surrogate pair is two QChars but one character of four UTF-8 bytes, so it is measured
        // and skipped as a unit. With MaxBytes 4, "aéö" adds 1 and 2 bytes, then would reach 5, so
        // "aé" is returned.
        const bool pair = Text.at(end).isHighSurrogate() && end + 1 < Text.size() && Text.at(end + 1).isLowSurrogate();
        const char16_t code = Text.at(end).unicode();
        const qsizetype size = pair ? 4 : code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        if (bytes + size > MaxBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return Text.left(end);
}

bool isControl(QChar Char)
{
    // This category holds the ASCII and C1 controls. The direction characters belong to the format
    // category, which is why they need the ranges below.
    if (Char.category() == QChar::Other_Control)
        return true;
    // The direction overrides and isolates make "txt.exe" look like "exe.txt".
    const char16_t code = Char.unicode();
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Whether Address begins with Scheme followed by ":" (any case).
bool startsWithScheme(const QString& Address, QLatin1StringView Scheme)
{
    // The size test comes first because at() must not be called past the end: "cid" alone fails
    // here, and "cidx:1" fails at the colon.
    return Address.size() > Scheme.size() && Address.at(Scheme.size()) == QLatin1Char(':')
        && Address.startsWith(Scheme, Qt::CaseInsensitive);
}

QString upperSuffix(const QString& FileName)
{
    return QFileInfo(FileName).suffix().toUpper();
}

} // namespace

ReadParts WalkParts(const MimeMessage& Message)
{
    ReadParts parts;
    bool plainTaken = false;
    for (const MimePart& part : Message.parts()) {
        switch (part.primary()) {
        case MimePrimary::Multipart:
            break;
        case MimePrimary::Text:
            walkText(part, parts, plainTaken);
            break;
        case MimePrimary::Message:
            parts.Attachments += ReadAttachment { part, attachedMessageName(part, parts.AttachedMessageCount) };
            break;
        case MimePrimary::Binary:
            // A named part is listed and can also serve as a picture. One with only a content id
            // is kept for the body's "cid:" addresses without being listed, and one with neither
            // is dropped.
            if (!part.fileName().isEmpty()) {
                parts.ImageParts += part;
                parts.Attachments += ReadAttachment { part, part.fileName() };
            } else if (!part.contentId().isEmpty()) {
                parts.ImageParts += part;
            }
            break;
        }
    }
    return parts;
}

QString PlainTextAsHtml(const QString& PlainText)
{
    // The CR LF pair has to be the first alternative, or each such line end would split twice and
    // add a blank line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = PlainText.split(lineEnd);
    // A text ending in a line end has no line after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    // "a\r\n\r\nb\n" splits into "a", "", "b" and "", of which the last was dropped, so three
    // lines are written and the blank one survives as a lone "<br>".
    QString html;
    for (const QString& line : std::as_const(lines))
        html += line.toHtmlEscaped() + QStringLiteral("<br>\n");
    return html;
}

ViewerBody BodyForViewer(const ReadParts& Parts)
{
    if (!Parts.HtmlText.isEmpty())
        return { Parts.HtmlText, false };
    if (!Parts.PlainText.isEmpty())
        return { PlainTextAsHtml(Parts.PlainText), true };
    return {};
}

PictureRoute RoutePicture(const QString& Address, const QList<MimePart>& ImageParts, bool ShowImages)
{
    PictureRoute route;
    // An empty address would equal the empty file name of an unnamed part in the last loop, so it
    // is turned away first.
    if (Address.isEmpty())
        return route;
    if (startsWithScheme(Address, QLatin1StringView("cid"))) {
        const QString id = Address.mid(4);
        // Content-id addresses are URL-encoded ("cid:part1%40example"); senders also write them plain.
        const QString decoded = QUrl::fromPercentEncoding(id.toUtf8());
        for (const MimePart& part : ImageParts) {
            QString partId = part.contentId();
            partId.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            // Without this, a bare "cid:" would match a part that has no content id.
            if (partId.isEmpty())
                continue;
            if (partId.compare(id, Qt::CaseInsensitive) == 0 || partId.compare(decoded, Qt::CaseInsensitive) == 0) {
                route.kind = PictureRoute::Kind::Part;
                route.Bytes = part.bytes();
            }
        }
        // Returns even without a match, so a "cid:" address is not compared with file names.
        return route;
    }
    if (Address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || Address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // Only the decision is made here; fetching is left to the caller.
        route.kind = ShowImages ? PictureRoute::Kind::RemoteJob : PictureRoute::Kind::RemoteBlocked;
        return route;
    }
    for (const MimePart& part : ImageParts) {
        if (part.fileName().compare(Address, Qt::CaseInsensitive) == 0) {
            route.kind = PictureRoute::Kind::Part;
            route.Bytes = part.bytes();
        }
    }
    return route;
}

QString SafeAttachmentName(const QString& Name)
{
    // lastIndexOf gives -1 for an absent separator, so a plain name starts at 0. Both kinds count
    // on every platform: "C:\dir/a.txt" gives "a.txt".
    const qsizetype separator = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
    QString safe;
    for (const QChar c : Name.mid(separator + 1)) {
        if (!isControl(c))
            safe += c;
    }
    // Counted after the control characters are gone, since one in front of a dot would otherwise
    // hide it. ".." is emptied completely and becomes "attachment".
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    safe.remove(0, dots);
    if (safe.isEmpty())
        return QStringLiteral("attachment");
    if (safe.toUtf8().size() <= maxNameBytes)
        return safe;
    // A name too long to be written keeps its extension, so the file still opens in its program.
    const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? safe.mid(dot) : QString();
    if (extension.toUtf8().size() > maxExtensionBytes)
        extension.clear();
    // The extension's bytes are taken off the limit first: 300 "a" followed by ".pdf" keep 236
    // letters, and with the 4 bytes of ".pdf" make 240.
    return utf8Prefix(safe.left(safe.size() - extension.size()), maxNameBytes - extension.toUtf8().size()) + extension;
}

QString UniqueSaveName(const QString& Folder, const QString& FileName)
{
    const auto taken = [](const QString& Path) {
        // A dangling link counts: writing through it would put the file where the link points.
        const QFileInfo info(Path);
        return info.exists() || info.isSymLink();
    };
    const QString first = Folder + QLatin1Char('/') + FileName;
    if (!taken(first))
        return first;
    // Only the last dot counts, so "a.tar.gz" becomes "a.tar(1).gz". A dot at position 0 starts no
    // extension: ".profile" becomes ".profile(1)".
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    const QString name = dot > 0 ? FileName.left(dot) : FileName;
    const QString extension = dot > 0 ? FileName.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate
            = Folder + QLatin1Char('/') + name + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + extension;
        if (!taken(candidate))
            return candidate;
    }
}

QByteArray AttachmentBytes(const MimePart& Part)
{
    if (Part.primary() != MimePrimary::Message)
        return Part.bytes();
    // The sub-part is the attached message itself, so its lines make the ".eml" file without the
    // headers of the part around it.
    const QList<MimePart> subParts = Part.subParts();
    return subParts.size() == 1 ? subParts.first().lines() : Part.lines();
}

bool WriteAttachment(const MimePart& Part, const QString& FilePath, QString* Error)
{
    QSaveFile file(FilePath);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(AttachmentBytes(Part)) >= 0 && file.commit();
    if (!written && Error)
        *Error = file.errorString();
    return written;
}

QString NewAttachmentFolder(const QString& TempFolder)
{
    const QString base = TempFolder.isEmpty() ? DefaultTempFolder() : TempFolder;
    if (!QDir().mkpath(base))
        return QString();
    QTemporaryDir folder(base + QStringLiteral("/open-XXXXXX"));
    if (!folder.isValid())
        return QString();
    // The QTemporaryDir is local and would delete the folder on return; from here on the folder
    // stays until something else removes it.
    folder.setAutoRemove(false);
    return folder.path();
}

QString SaveAsFilter(const QString& FileName)
{
    const QString all = _("All files (*.*)");
    const QString extension = upperSuffix(FileName);
    if (extension.isEmpty())
        return all;
    // The two-argument arg fills both places in one pass, so a "%1" inside the extension is not
    // replaced in turn.
    return _("%1 files (*.%2)").arg(extension, extension) + QStringLiteral(";;") + all;
}

QString SaveAsDefaultSuffix(const QString& FileName)
{
    return upperSuffix(FileName);
}

LinkAction DecideLink(const QString& Address)
{
    LinkAction action;
    const QString address = Address.trimmed();
    if (startsWithScheme(address, QLatin1StringView("mailto"))) {
        // "mailto:a@b,%20c@d?subject=x" is cut at "?", decoded to "a@b, c@d", split and trimmed,
        // so To holds "a@b" and "c@d" on two lines. The cut precedes decoding, so an encoded "%3F"
        // stays part of a recipient.
        action.kind = LinkAction::Kind::Compose;
        // "mailto:a@b?subject=..." carries header fields after the address; they are no recipient.
        const QString recipients = address.mid(QLatin1StringView("mailto:").size()).section(QLatin1Char('?'), 0, 0);
        // The compose window takes one recipient a line; a mailto address separates them by commas.
        QStringList to;
        for (const QString& recipient : QUrl::fromPercentEncoding(recipients.toUtf8()).split(QLatin1Char(','))) {
            if (!recipient.trimmed().isEmpty())
                to << recipient.trimmed();
        }
        action.To = to.join(QLatin1Char('\n'));
        return action;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        action.kind = LinkAction::Kind::Browser;
        action.Url = url;
    }
    return action;
}

QString PrintHeaderHtml(const QString& From, const QString& Subject, const QString& Date)
{
    // Label and value are escaped but the tags around them are not, so header text such as "<b>"
    // prints literally and cannot change the layout.
    const auto line = [](const QString& Label, const QString& Value) {
        return QStringLiteral("<b>") + Label.toHtmlEscaped() + QStringLiteral("</b> ") + Value.toHtmlEscaped();
    };
    return QStringLiteral("<html><body><font size=\"1\">") + line(_("From:"), From) + QStringLiteral("<br>")
        + line(_("Subject:"), Subject) + QStringLiteral("<br>") + line(_("Date:"), Date)
        + QStringLiteral("</font></body></html>");
}

} // namespace mail
