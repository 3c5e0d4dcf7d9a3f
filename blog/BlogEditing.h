#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace blog {
struct BlogSettingsText;

// What the blog's editing windows decide, kept apart from the windows. Pure; main thread for the translated texts.

// The formatting tags of an entry's body.
enum class BodyTag { Bold, Italic, UnderLine, Image, EMail, Url, Color, Size, Center, Right };

// The items of the editor's size list and alignment list; item 0 of each inserts nothing.
QStringList sizeItems();
QStringList alignItems();
// The tag of alignment item Item; none for item 0 or an unknown item.
std::optional<BodyTag> alignTag(int Item);

struct TagEdit
{
    QString Replacement; // what takes the selection's place
    QString Text; // the whole text afterwards
    int Caret = 0; // after the closing tag
};

// The selection [SelStart, SelEnd) of Text (either order; empty at the caret) put between the opening and the
// closing tag of Tag. Argument: the colour for Color, the size list's item text for Size; ignored otherwise.
TagEdit insertTag(const QString& Text, int SelStart, int SelEnd, BodyTag Tag, const QVariant& Argument = {});
// "#RRGGBB", upper-case hexadecimal digits.
QString colorCode(const QColor& Color);

// The title as stored: without leading and trailing characters below 33 (blanks and control characters).
QString storedTitle(const QString& Title);

// The editor's actions and status after a change, from the working entry's title check (TLxBlogEntry::CheckTitle).
struct EntryEditorState
{
    bool TitleRed = false;
    bool SaveEnabled = false;
    QString Status;
    bool AddEnabled = false;
    bool RemoveEnabled = false;
};
EntryEditorState entryEditorState(
    int TitleCheck, const QString& TitleText, const QString& Body, bool Busy, int SelectedPictures);

// The comments dialog's actions for the number of selected rows.
struct CommentActions
{
    bool Edit = false;
    bool Remove = false;
    bool New = true;
};
CommentActions commentActions(int SelectedRows);

// The settings dialog's fields into Settings. Template: the selected design template's text; none while no item
// is selected, which keeps the stored template (a template the server does not list would otherwise be wiped by
// an edit of any other field).
void settingsChange(BlogSettingsText& Settings, const QString& Name, const QString& Subtitle,
    const std::optional<QString>& Template, bool NotifySearchEngines);

} // namespace blog
