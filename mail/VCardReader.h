#pragma once

#include "mail/ContactFile.h"

namespace mail {

// The cards of a vCard file, versions 2.1, 3.0 and 4.0 as mail programs, phones and web mail write them: several
// cards per file, folded lines, quoted-printable values (with their soft line breaks), CHARSET parameters, escapes,
// group prefixes and nested cards (ignored). A card gives its name (N, else FN as the first name), the first
// company of ORG, its e-mail addresses with the preferred one first, and the telephone numbers marked as cell,
// work and home (others fill a free slot). Text without a CHARSET is UTF-8 when valid, else Windows-1252. A card
// that is not ended is left out and named among the problems, as is every line that is no property.
ContactFileContents readVCards(const QByteArray& Bytes);

} // namespace mail
