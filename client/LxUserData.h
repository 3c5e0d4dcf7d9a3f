#pragma once

#include "mail/MailUserData.h"

#include <QString>

// The signed-in user of this client process: who the current or last login was. The program makes the one
// instance in main() (after the process-wide objects) and it lives until the program ends; a logout keeps the
// values and the next login overwrites them. Its mail part (the secondary-password flag, the address book and the
// mail client user) is mail::MailUserData's. Main thread only.
class TLxUserData : public mail::MailUserData
{
public:
    // Becomes the process's instance (UserData()); the one before it comes back when this one goes.
    TLxUserData();
    ~TLxUserData() override;

    TLxUserData(const TLxUserData&) = delete;
    TLxUserData& operator=(const TLxUserData&) = delete;

    // Lower case.
    QString UserName;
    // As typed; never traced.
    QString Password;

private:
    TLxUserData* FPrevious;
};

// The process's instance, the last one made; asking for it while there is none ends the program with a message.
TLxUserData& UserData();
