#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace session {
class Session;
}

// The two mail commands of the file list: a link to files of the account mailed by the raw "MAILALINK", and the
// login information of a shared folder mailed by "SITE MARKETING". The user's message goes first as a hidden file
// into the home folder, where the service's mail script picks it up. Main thread.
namespace client {

// The hidden files that carry the message of each mail.
QString MailMessageFileName();
QString SharingInfoMessageFileName();

// The "MAILALINK" command line for the file Path; none when a value holds "\&" or "\=", the separators of the
// line, so that it would name something else.
std::optional<QString> MailALinkLine(const QString& Script, const QString& User, const QString& Path,
    const QString& Recipients, const QString& Language);
// The arguments of "SITE MARKETING" for the shared folder Path shown as DisplayName; none when a value holds "\&"
// or "\=".
std::optional<QString> MarketingArguments(
    const QString& Recipients, const QString& Path, const QString& DisplayName, const QString& Language);
// The comma-separated recipients one per line, as the result boxes list them.
QString RecipientLines(const QString& Recipients);
// The web name of an entry that has a web link: the last segment of its web address.
QString WebLinkName(const QString& Address);

// Writes Text as UTF-8, every line ended by CR LF, into a new temporary sub-folder and stores it as FileName in
// the home folder (UploadQuiet); the local copy goes again. True only when the server took the whole file.
bool UploadTextFile(session::Session& Core, const QString& Text, const QString& FileName);

// Mails a link to each of FileNames (of the folder on show, in this order; "..", "." and names that cannot be a
// server entry skipped) to Recipients with Message, and tells the outcome per file. When the message cannot be
// stored no command is sent (the service would mail an earlier message) and each file's failure is told.
void MailFileLinks(
    session::Session& Core, const QStringList& FileNames, const QString& Recipients, const QString& Message);
// Mails the login information of the shared folder Folder (of the folder on show) to Recipients with Message and
// tells the outcome; a stored message is the condition for sending, as above.
void MailSharingInfo(session::Session& Core, const QString& Folder, const QString& Recipients, const QString& Message);

} // namespace client
