/*
 * Turns named HTML entities into characters and cuts strings at a search text. The entity names
 * sit in a hash list filled once from a constant array; DecodeHtmlEntities goes through a string
 * once from left to right, collecting a possible name in pending and asking the list after each
 * letter. The two cutting functions change their argument in place and do not use the table.
 */
#include "foundation/U_Strings.h"

#include "foundation/U_HashList.h"

namespace {

struct Entity
{
    const char* name;
    int codePoint;
};

// In the order of the table's definition; the order shapes the trees, not the results.
const Entity entities[] = {
    { "&amp", 38 },
    { "&lt", 60 },
    { "&gt", 62 },
    { "&quot", 34 },
    { "&trade", 0x2122 },
    { "&euro", 0x20AC },
    { "&nbsp", 32 },
    { "&shy", 173 },
    { "&copy", 169 },
    { "&reg", 174 },
    { "&iexcl", 161 },
    { "&cent", 162 },
    { "&pound", 163 },
    { "&curren", 164 },
    { "&yen", 165 },
    { "&brvbar", 166 },
    { "&sect", 167 },
    { "&uml", 168 },
    { "&ordf", 170 },
    { "&laquo", 171 },
    { "&macr", 175 },
    { "&deg", 176 },
    { "&plusmn", 177 },
    { "&sup2", 178 },
    { "&sup3", 179 },
    { "&acute", 180 },
    { "&micro", 181 },
    { "&middot", 183 },
    { "&cedil", 184 },
    { "&sup1", 185 },
    { "&ordm", 186 },
    { "&raquo", 187 },
    { "&frac14", 188 },
    { "&frac12", 189 },
    { "&frac34", 190 },
    { "&iquest", 191 },
    { "&Agrave", 192 },
    { "&Aacute", 193 },
    { "&Acirc", 194 },
    { "&Atilde", 195 },
    { "&Auml", 196 },
    { "&Aring", 197 },
    { "&AElig", 198 },
    { "&Ccedil", 199 },
    { "&Egrave", 200 },
    { "&Eacute", 201 },
    { "&Ecirc", 202 },
    { "&Euml", 203 },
    { "&Igrave", 204 },
    { "&Iacute", 205 },
    { "&Icirc", 206 },
    { "&Iuml", 207 },
    { "&ETH", 208 },
    { "&Ntilde", 209 },
    { "&Ograve", 210 },
    { "&Oacute", 211 },
    { "&Ocirc", 212 },
    { "&Otilde", 213 },
    { "&Ouml", 214 },
    { "&times", 215 },
    { "&Oslash", 216 },
    { "&Ugrave", 217 },
    { "&Uacute", 218 },
    { "&Ucirc", 219 },
    { "&Uuml", 220 },
    { "&Yacute", 221 },
    { "&THORN", 222 },
    { "&szlig", 223 },
    { "&agrave", 224 },
    { "&aacute", 225 },
    { "&acirc", 226 },
    { "&atilde", 227 },
    { "&auml", 228 },
    { "&aring", 229 },
    { "&aelig", 230 },
    { "&ccedil", 231 },
    { "&egrave", 232 },
    { "&eacute", 233 },
    { "&ecirc", 234 },
    { "&euml", 235 },
    { "&igrave", 236 },
    { "&iacute", 237 },
    { "&icirc", 238 },
    { "&iuml", 239 },
    { "&eth", 240 },
    { "&ntilde", 241 },
    { "&ograve", 242 },
    { "&oacute", 243 },
    { "&ocirc", 244 },
    { "&otilde", 245 },
    { "&ouml", 246 },
    { "&divide", 247 },
    { "&oslash", 248 },
    { "&ugrave", 249 },
    { "&uacute", 250 },
    { "&ucirc", 251 },
    { "&uuml", 252 },
    { "&yacute", 253 },
    { "&thorn", 254 },
    { "&yuml", 255 },
};

// The letters an entity name may hold: ASCII letters and the accented Latin-1 letters.
bool isNameLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    // Latin-1 letters outside these ranges, such as 0xC6 and 0xD8, end a name just as a digit
    // does.
    const auto in = [u](char16_t first, char16_t last) { return u >= first && u <= last; };
    return in(0xC0, 0xC5) || in(0xC7, 0xCF) || in(0xD1, 0xD6) || in(0xD9, 0xDC) || u == 0xDF || in(0xE0, 0xE5)
        || in(0xE7, 0xEF) || in(0xF1, 0xF6) || in(0xF9, 0xFC);
}

struct EntityTableHolder
{
    EntityTableHolder()
    {
        // Add raises EHashList on a repeated name, so the names must differ; "&ETH" and "&eth" do,
        // as the comparison is case-sensitive.
        for (const Entity& entity : entities)
            list.Add(QString::fromLatin1(entity.name), entity.codePoint);
    }

    // Declared before the list, which refers to it: made before the list and freed after it.
    TCaseSensitiveTraits traits;
    THashList list { &traits, 256 };
};

} // namespace

const THashList& EntityTable()
{
    // The language makes this initialisation run once even when several threads arrive together;
    // later calls only read.
    static const EntityTableHolder holder;
    return holder.list;
}

// "a&lt;b" copies "a", collects "&", "&l" and "&lt", finds 60, adds "<", skips the ";" and copies
// "b". Output is not read again, so "&amp;lt;" gives "&lt;".
void DecodeHtmlEntities(QString& S)
{
    const THashList& table = EntityTable();
    QString output;
    output.reserve(S.size());
    QString pending;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (pending.isEmpty()) {
            if (c == QLatin1Char('&'))
                pending = c;
            else
                output += c;
            continue;
        }
        if (!isNameLetter(c)) {
            output += pending + c;
            pending.clear();
            continue;
        }
        pending += c;
        int codePoint = 0;
        // Because the lookup follows each letter, a name that begins another one hides it: with
        // "&eu" in the table, "&euro" could no longer be reached.
        if (table.Find(pending, codePoint)) {
            output += QChar::fromUcs4(char32_t(codePoint));
            if (i + 1 < S.size() && S.at(i + 1) == QLatin1Char(';'))
                ++i;
            pending.clear();
        }
    }
    // A name still open at the end is kept as text: "R&D" comes out unchanged.
    S = output + pending;
}

bool CutBefore(const QString& Sub, QString& S)
{
    // indexOf would find an empty Sub at 0, so that case is made a miss. With "=", "a=1;b=2"
    // becomes "1;b=2".
    const qsizetype at = Sub.isEmpty() ? -1 : S.indexOf(Sub);
    if (at < 0)
        return false;
    S.remove(0, at + Sub.size());
    return true;
}

bool CutFrom(const QString& Sub, QString& S)
{
    // Same rule for an empty Sub, which would otherwise empty S. With "=", "a=1;b=2" becomes "a".
    const qsizetype at = Sub.isEmpty() ? -1 : S.indexOf(Sub);
    if (at < 0)
        return false;
    S.truncate(at);
    return true;
}
