#pragma once

#include <QString>

class TLxContacts;

namespace session {
class Session;
}

namespace client {

// The address book's traffic with the server, on the session's main connection: the load ("GETCONTACTS", the
// contacts file it names downloaded quietly into the temporary folder, deleted on the server, read and deleted
// locally) and the store (one SITE
// command per contact that is new, changed or deleted). The main window puts the two into the book's events. Main
// thread; the store lets events run between contacts, while the book refuses to sort.
class ContactsExchange
{
public:
    ContactsExchange(session::Session& Core, TLxContacts& Contacts);

    // Replaces the book with the server's: 200 loads the named contacts file, 201 and 202 empty the book, and any
    // other reply, a file name that is not a plain name, or a failed download leave the book as it was.
    void LoadContacts();
    // Sends what each contact's state asks for and marks every contact synced; the contacts that could not be
    // stored are named in one error message afterwards (the reload that follows shows the server's state).
    void SaveContacts();

private:
    int Site(const QString& Name, const QString& Args, QString& Reply);

    session::Session& FCore;
    TLxContacts& FContacts;
};

} // namespace client
