/*
 * Normalizes and checks the recipients typed in a mail dialog and turns message line breaks into
 * HTML.
 */
#include "client/MailRecipients.h"

#include "foundation/LxStrUtils.h"

#include <QStringList>

#include <algorithm>

namespace client {

QString mailRecipients(const QString& Typed)
{
    return NormalizeAddressList(Typed);
}

bool validMailRecipients(const QString& Recipients)
{
    // Empty parts are kept, so an empty list is one empty address and fails.
    const QStringList addresses = Recipients.split(QLatin1Char(','));
    return std::all_of(addresses.begin(), addresses.end(), IsEmailAddress);
}

QString mailMessageHtml(const QString& Text)
{
    QString text = Text;
    // CR LF goes first, or it would give two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace client
