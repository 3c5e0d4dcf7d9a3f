#pragma once

#include "mail/LxContacts.h"

#include <QString>

// The signed-in user of this client process: who the current or last login was. The program makes the one
// instance in main() (after the process-wide objects) and it lives until the program ends; a logout keeps the
// values and the next login overwrites them. Main thread only.
class TLxUserData
{
public:
    // Becomes the process's instance (UserData()); the one before it comes back when this one goes.
    TLxUserData();
    ~TLxUserData();

    TLxUserData(const TLxUserData&) = delete;
    TLxUserData& operator=(const TLxUserData&) = delete;

    // Lower case.
    QString UserName;
    // As typed; never traced.
    QString Password;
    // The login used the account's secondary password: no address book, mail, web files, blog or mobile view, and
    // no web upload folder.
    bool IsKompisLogin = false;
    // The user's address book for the session: loaded after each login, kept until the program ends.
    TLxContacts Contacts;

private:
    TLxUserData* FPrevious;
};

// The process's instance: the program's, or one of its own for code that runs without the program.
TLxUserData& UserData();
