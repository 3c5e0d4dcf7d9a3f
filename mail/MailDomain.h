#pragma once

#include <QLatin1String>

namespace mail {

// The part after "@" of every user's own address on the service: the FTP user name + "@" + MailDomain.
inline constexpr QLatin1String MailDomain("orvan.example");

// The host name of the service's mail server, which also delivers the users' mail: an address "user@<this>"
// reaches the same mailbox as "user@<MailDomain>".
inline constexpr QLatin1String MailHostName("mail.orvan.example");

// The X-Mailer header of every message the mail client sends: its name and the maker's web address.
inline constexpr QLatin1String MailerName("Orvan Mail (https://orvan.example)");

} // namespace mail
