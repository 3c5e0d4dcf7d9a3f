#pragma once

#include "mail/ContactFile.h"

namespace mail {

// The rows of a CSV contact list as Thunderbird, Outlook, Outlook.com, Google Contacts and Yahoo export them: a header
// row whose column names (English, any letter case) say which columns hold the names, e-mail addresses, telephone
// numbers and company; fields separated by commas, semicolons or tabs (whichever the header uses most), quoted with
// double quotes as RFC 4180 has it, with line breaks inside quotes. The text is UTF-8 after a UTF-8 byte-order mark,
// UTF-16 after a UTF-16 one, else UTF-8 when valid and Windows-1252 when not. Rows with nothing of a contact are
// skipped; a header without any name or address column, and a quote left open at the end, are problems.
ContactFileContents readContactsCsv(const QByteArray& Bytes);

} // namespace mail
