#pragma once

#include <QString>

namespace platform::imap {

// IMAP's modified UTF-7 for mailbox names: printable ASCII stands for itself, "&" is written "&-", every other
// run of UTF-16 code units is base64 (with "," for "/", no padding) between "&" and "-".
namespace ImapUtf7 {

// Never fails: any QString has a form on the wire, and decode() gives it back exactly.
QString encode(const QString& name);

// A name as the server sent it. A part that is not valid modified UTF-7 (a bad or unterminated "&" run, a
// character outside printable ASCII) is kept as it stands and *ok set to false, so no name is lost.
QString decode(const QString& wire, bool* ok = nullptr);

} // namespace ImapUtf7

} // namespace platform::imap
