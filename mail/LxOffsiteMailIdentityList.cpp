/*
 * Holds the forwarding settings and the external accounts, and moves them between memory, the
 * settings file and the server's mail filter. LoadFromIni fills the object and SaveToIni writes
 * the same keys back, each account handling its own section. SieveScript builds its lines from the
 * three forwarding fields alone, so the accounts have no effect on it. WriteSieveScript checks the
 * address, joins those lines and replaces the target file in one step.
 */
#include "mail/LxOffsiteMailIdentityList.h"

#include "foundation/LxDebugUtils.h"
#include "mail/LxMCDataClasses.h"
#include "mail/MailConfigValues.h"
#include "mail/MailConfigWriter.h"

#include <QSaveFile>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("OFFSITE_IDS");

QString sieveString(QString Text)
{
    // The backslashes go first: in the other order the backslash put before a quote would itself
    // be doubled. a"b becomes a\"b; reversed, it would become a\\"b, where the quote ends the
    // string.
    Text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + Text + u'"';
}

} // namespace

void TLxOffsiteMailIdentityList::Assign(const TLxOffsiteMailIdentityList& Source)
{
    // Clear below would free the very accounts that are about to be copied.
    if (&Source == this)
        return;
    ForwardInsteadOfFetch = Source.ForwardInsteadOfFetch;
    ForwardTo = Source.ForwardTo;
    ForwardKeepCopy = Source.ForwardKeepCopy;
    Clear();
    for (const auto& identity : Source.FItems)
        Add(std::make_unique<TLxOffsiteMailIdentity>(*identity));
}

int TLxOffsiteMailIdentityList::EnabledCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& identity) { return identity->Enabled; }));
}

bool TLxOffsiteMailIdentityList::UsesFolder(const QString& DisplayName) const
{
    // Both sides are compared as IMAP names, because an account for the inbox may have an empty
    // LocalFolder while its IMAP name is INBOX. Disabled accounts count too.
    const QString imapName = DisplayToImapName(DisplayName);
    return std::any_of(
        FItems.begin(), FItems.end(), [&](const auto& identity) { return identity->FolderImapName() == imapName; });
}

QStringList TLxOffsiteMailIdentityList::SieveScript() const
{
    if (!ForwardInsteadOfFetch)
        return { QStringLiteral("require [\"reject\",\"fileinto\"];") };
    // No require line is needed here, since redirect and keep belong to the base Sieve language. A
    // redirect cancels the implicit keep, so a copy stays in the mailbox only through the explicit
    // one below.
    QStringList lines { QStringLiteral("redirect ") + sieveString(ForwardTo) + u';' };
    if (ForwardKeepCopy)
        lines.append(QStringLiteral("keep;"));
    return lines;
}

bool TLxOffsiteMailIdentityList::WriteSieveScript(const QString& Path, bool LfLineEnds) const
{
    // sieveString escapes the backslash and the quote but lets these characters through, so they
    // are caught here, before the file is opened. Without forwarding the address is not part of
    // the script and is not checked.
    if (ForwardInsteadOfFetch && std::any_of(ForwardTo.begin(), ForwardTo.end(), [](QChar c) {
            return c == u'\0' || c == u'\r' || c == u'\n';
        })) {
        DebugTrace(QStringLiteral("WriteSieveScript: the forward address holds a line break or NUL, not written"));
        return false;
    }
    const QString lineEnd = LfLineEnds ? QStringLiteral("\n") : QStringLiteral("\r\n");
    QString text;
    for (const QString& line : SieveScript())
        text += line + lineEnd;
    const QByteArray bytes = mail::settingsFileBytes(text);
    QSaveFile file(Path);
    // The order matters: commit, which puts the new file in place, is reached only after a
    // complete write. On an earlier failure QSaveFile drops its temporary file and the old one
    // stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        DebugTrace(QStringLiteral("WriteSieveScript: ") + file.errorString());
        return false;
    }
    return true;
}

void TLxOffsiteMailIdentityList::LoadFromIni(const platform::ini::IniFile& Ini)
{
    // Add appends, so without this a second load would put the accounts in twice.
    Clear();
    ForwardInsteadOfFetch = mail::readBool(Ini, kSection, QStringLiteral("ForwardInsteadOfFetch"), false);
    ForwardTo = mail::readText(Ini, kSection, QStringLiteral("ForwardTo"));
    ForwardKeepCopy = mail::readBool(Ini, kSection, QStringLiteral("ForwardKeepCopy"), false);
    // A Count of 5000 reads 1000 accounts; a negative one passes through min and the loop does not
    // run.
    const int count = std::min(mail::readInteger(Ini, kSection, QStringLiteral("Count"), 0), MaxAccounts);
    for (int i = 0; i < count; ++i) {
        auto identity = std::make_unique<TLxOffsiteMailIdentity>();
        identity->LoadFromIni(Ini, kSection + QString::number(i));
        Add(std::move(identity));
    }
}

void TLxOffsiteMailIdentityList::SaveToIni(mail::MailConfigWriter& Ini) const
{
    Ini.writeBool(kSection, QStringLiteral("ForwardInsteadOfFetch"), ForwardInsteadOfFetch);
    Ini.writeString(kSection, QStringLiteral("ForwardTo"), ForwardTo);
    Ini.writeBool(kSection, QStringLiteral("ForwardKeepCopy"), ForwardKeepCopy);
    Ini.writeInteger(kSection, QStringLiteral("Count"), Count());
    // The sections are numbered afresh from 0 in list order, matching the Count just written;
    // LoadFromIni relies on both.
    for (int i = 0; i < Count(); ++i)
        Items(i).SaveToIni(Ini, kSection + QString::number(i));
}
