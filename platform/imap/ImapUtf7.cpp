/*
 * Converts folder names between UTF-16 text and IMAP's modified UTF-7. Printable ASCII stands for
 * itself, "&" becomes "&-", and everything else travels as base64 of its UTF-16 units between "&"
 * and "-". Both directions work on code units, so a surrogate pair simply passes as two. Decoding
 * always yields text: what it cannot read is copied as it stands and reported through the flag.
 */
#include "platform/imap/ImapUtf7.h"

namespace platform::imap::ImapUtf7 {

namespace {

// A comma takes the place of base64's slash, and no padding is used. The order must match
// sextet().
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool isDirect(char16_t c)
{
    return c >= 0x20 && c <= 0x7e && c != u'&';
}

int sextet(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u',')
        return 63;
    return -1;
}

// U+00E9 is 0000000011101001: the sextets 0 and 14 give "AO", and the last four bits, filled with
// two zeros, give 36, "k".
void appendBase64(QString& out, QStringView run)
{
    quint32 bits = 0;
    int count = 0;
    for (const QChar unit : run) {
        bits = (bits << 16) | unit.unicode();
        count += 16;
        while (count >= 6) {
            count -= 6;
            out += QLatin1Char(kAlphabet[(bits >> count) & 0x3f]);
        }
    }
    if (count > 0)
        out += QLatin1Char(kAlphabet[(bits << (6 - count)) & 0x3f]);
}

// The code units of one "&...-" run's base64 text; false when it is not a whole number of them with zero fill.
bool decodeBase64(QStringView text, QString& out)
{
    quint32 bits = 0;
    int count = 0;
    for (const QChar c : text) {
        const int value = sextet(c.unicode());
        if (value < 0)
            return false;
        bits = (bits << 6) | quint32(value);
        count += 6;
        if (count >= 16) {
            count -= 16;
            out += QChar(char16_t((bits >> count) & 0xffff));
        }
    }
    // "AOk" holds 18 bits: one unit and two spare zeros. "AOl" fails because a spare bit is set,
    // "AOkA" because a whole sextet is left over.
    return count < 6 && (bits & ((1u << count) - 1)) == 0;
}

} // namespace

QString encode(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const char16_t c = name.at(i).unicode();
        if (isDirect(c)) {
            out += QChar(c);
            ++i;
        } else if (c == u'&') {
            out += QLatin1String("&-");
            ++i;
        } else {
            // Neighbouring characters share one run, so their bits are packed together; "&" ends
            // it, having its own form.
            qsizetype end = i;
            while (end < name.size() && !isDirect(name.at(end).unicode()) && name.at(end) != u'&')
                ++end;
            out += u'&';
            appendBase64(out, QStringView(name).mid(i, end - i));
            out += u'-';
            i = end;
        }
    }
    return out;
}

QString decode(const QString& wire, bool* ok)
{
    bool valid = true;
    QString out;
    out.reserve(wire.size());
    for (qsizetype i = 0; i < wire.size();) {
        const QChar c = wire.at(i);
        if (c != u'&') {
            valid = valid && isDirect(c.unicode());
            out += c;
            ++i;
            continue;
        }
        const qsizetype end = wire.indexOf(u'-', i + 1);
        // Without a closing "-" the end of the run is unknown, so the whole rest is kept as it is.
        if (end < 0) {
            valid = false;
            out += QStringView(wire).mid(i);
            break;
        }
        if (end == i + 1) {
            out += u'&';
        } else {
            // Separate from the result, because a failed run may already have produced some units,
            // which are dropped for the raw text.
            QString units;
            if (decodeBase64(QStringView(wire).mid(i + 1, end - i - 1), units)) {
                out += units;
            } else {
                valid = false;
                out += QStringView(wire).mid(i, end + 1 - i);
            }
        }
        i = end + 1;
    }
    if (ok)
        *ok = valid;
    return out;
}

} // namespace platform::imap::ImapUtf7
