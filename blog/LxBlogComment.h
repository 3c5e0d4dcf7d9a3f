#pragma once

#include "foundation/DateTime.h"

#include <QString>

// One comment of an entry, one line of "comments.txt": time (server time, Unix seconds) "|" name "|" e-mail
// address "|" text, where the text holds "[br]" for each line break. A plain value.
class TLxBlogComment
{
public:
    QString Name;
    QString EMail;
    TDateTime Time = 0; // server time

    // The stored text with every "[br]", in any letter case, as CR LF.
    QString GetText() const;
    // Stores Text with every line break (CR LF, a lone LF or a lone CR) as "[br]".
    void SetText(const QString& Text);
    // The text as stored, with "[br]" for line breaks.
    const QString& StoredText() const { return FText; }

    void Assign(const TLxBlogComment& Source) { *this = Source; }
    // The line of "comments.txt". The file cannot hold "|", CR or LF in a name or an e-mail address: each is
    // written as a blank.
    QString Line() const;
    TDateTime LocalTime() const;

    // A line of "comments.txt", split at its first three "|" (the text is the rest of the line); a time that is
    // no number reads as 0 seconds, that is 1970-01-01 00:00; missing fields are empty.
    static TLxBlogComment FromLine(const QString& Line);

private:
    QString FText;
};
