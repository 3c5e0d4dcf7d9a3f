#pragma once

#include "mail/LxOffsiteMailIdentity.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The server-side forwarding of the user's mail and the external mail accounts of the settings file. It owns its
// accounts. The forwarding settings survive every save; the accounts are dropped by the save that follows their load
// (the mail view clears the list first). Main thread.
class TLxOffsiteMailIdentityList
{
public:
    TLxOffsiteMailIdentityList() = default;
    TLxOffsiteMailIdentityList(const TLxOffsiteMailIdentityList&) = delete;
    TLxOffsiteMailIdentityList& operator=(const TLxOffsiteMailIdentityList&) = delete;

    bool ForwardInsteadOfFetch = false;
    // The address the mail goes to while ForwardInsteadOfFetch is set.
    QString ForwardTo;
    // Also keep each forwarded message in the service's mailbox.
    bool ForwardKeepCopy = false;

    int Count() const { return int(FItems.size()); }
    // Index from 0 to Count()-1.
    TLxOffsiteMailIdentity& Items(int Index) const { return *FItems.at(size_t(Index)); }
    void Add(std::unique_ptr<TLxOffsiteMailIdentity> Identity) { FItems.push_back(std::move(Identity)); }
    // Frees every account; the forwarding settings stay.
    void Clear() { FItems.clear(); }
    // Copies the forwarding settings and every account (as new objects).
    void Assign(const TLxOffsiteMailIdentityList& Source);
    int EnabledCount() const;
    // True when an account delivers into the folder with this display name.
    bool UsesFolder(const QString& DisplayName) const;

    // The rules of the server's mail filter: without forwarding the line
    //   require ["reject","fileinto"];
    // with forwarding the line redirect "<ForwardTo>"; and, when a copy is kept, the line keep;
    // ForwardTo goes in as a Sieve quoted string: "\" and the double quote get a "\" in front, so that no address
    // can end the string and add rules of its own.
    QStringList SieveScript() const;
    // Writes SieveScript to Path, replacing the file whole, every line ended by LF (else CR LF), in the encoding of
    // mail::settingsFileBytes. False, leaving Path as it was, when the file cannot be written or when ForwardTo holds
    // a character that a Sieve string cannot (NUL, CR, LF): a script with it would be refused or mean something else.
    bool WriteSieveScript(const QString& Path, bool LfLineEnds) const;

    // Section OFFSITE_IDS and the account sections OFFSITE_IDS0, OFFSITE_IDS1, ...: reading replaces the accounts.
    // A file may claim any Count; at most MaxAccounts are read, so that no file can fill the memory.
    void LoadFromIni(const platform::ini::IniFile& Ini);
    void SaveToIni(mail::MailConfigWriter& Ini) const;

    static constexpr int MaxAccounts = 1000;

private:
    std::vector<std::unique_ptr<TLxOffsiteMailIdentity>> FItems;
};
