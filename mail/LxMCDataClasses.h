#pragma once

#include <QString>

// The mail client's small routines for addresses, message texts and folder names. Safe from any thread.

// Both sides reduced to their address in angle brackets when they have a "<" (the last one: a quoted name may hold
// another), then compared without regard to case.
bool SameMailAddress(const QString& A, const QString& B);
// Empty for a text without "@"; the text between the last "<" and the next ">" when there is one; else the text
// itself.
QString ExtractMailAddress(const QString& Text);
// The text of an HTML fragment: every tag dropped ("<" through the next ">", or to the end when none follows; a
// stray ">" too), then the named entities decoded, so that an escaped "&lt;" survives as "<".
QString HtmlToPlainText(const QString& Html);

// The characters that a folder's name must not hold, as the folder-name error messages list them.
extern const QString ForbiddenFolderChars;
// The name holds one of ForbiddenFolderChars; with AllowDot a full stop does not count.
bool HasForbiddenFolderChars(const QString& Name, bool AllowDot);

// "INBOX" and its three folders that every account has: "INBOX.Sent", "INBOX.Drafts", "INBOX.Trash".
extern const QString imapDrafts;
extern const QString imapSent;
extern const QString imapTrash;
bool IsSystemFolder(const QString& ImapName);
bool IsTrashFolder(const QString& ImapName);

// A folder's name as the user sees it (the translated "Inbox" and system folders, the rest decoded from IMAP's
// modified UTF-7) and as the server knows it ("INBOX." and the encoded name). Each gives back unchanged what the
// other made; a server name that is not valid modified UTF-7 is shown as it came.
QString DisplayToImapName(const QString& DisplayName);
QString ImapToDisplayName(const QString& ImapName);
