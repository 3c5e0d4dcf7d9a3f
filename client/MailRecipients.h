#pragma once

#include <QString>

// What the mail dialogs make of their input before they hand it to the server's mail commands.
namespace client {

// The recipients as typed: every ";" turned into "," and every blank removed.
QString mailRecipients(const QString& Typed);
// Every address of the comma-separated list (mailRecipients' form) is an e-mail address (IsEmailAddress); an
// empty list or an empty entry is not.
bool validMailRecipients(const QString& Recipients);
// The message with every line break (CR LF, LF or CR) turned into "<br>".
QString mailMessageHtml(const QString& Text);

} // namespace client
