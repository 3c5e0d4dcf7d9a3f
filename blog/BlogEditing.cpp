/*
 * Turns picks and input from the blog's editing windows into plain values, without touching a
 * window. For the body text, alignTag maps a list position to a tag, and insertTag wraps the
 * selection in the strings that tagsOf builds, with colorCode supplying the colour. For the
 * windows' actions, entryEditorState and commentActions derive what is allowed, and the former
 * trims the title with storedTitle so that the check and the stored form agree. Only
 * settingsChange writes into an object of the caller; the other functions return new values.
 */
#include "blog/BlogEditing.h"

#include "blog/LxBlogEntry.h"
#include "blog/LxBlogSettings.h"
#include "foundation/Translate.h"

#include <algorithm>

namespace blog {

// tagsOf puts an item's text into the size tag unchecked, so the caller has to leave out the
// caption at position 0.
QStringList sizeItems()
{
    // "26" twice and no 28 or 36: the list as users of the blog know it.
    return { QStringLiteral("[size]"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
        QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
        QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("26"),
        QStringLiteral("48"), QStringLiteral("72") };
}

QStringList alignItems()
{
    return { QStringLiteral("[align]"), QStringLiteral("[center]"), QStringLiteral("[right]") };
}

std::optional<BodyTag> alignTag(int Item)
{
    // The case numbers are positions in alignItems, so the two have to change together.
    switch (Item) {
    case 1:
        return BodyTag::Center;
    case 2:
        return BodyTag::Right;
    default:
        return std::nullopt;
    }
}

QString colorCode(const QColor& Color)
{
    // The conversion comes first so that a colour held in another model, such as HSV, is also read
    // as RGB. Padding keeps two digits for parts below 16: red 255, green 128, blue 0 gives
    // "#FF8000".
    const QColor rgb = Color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

// Only Url uses Selection, as the address inside its opening tag; insertTag still puts the same
// text between the tags, so it appears twice in the result.
std::pair<QString, QString> tagsOf(BodyTag Tag, const QString& Selection, const QVariant& Argument)
{
    const auto pair = [](const char* Name) {
        const QString name = QString::fromLatin1(Name);
        return std::pair { QLatin1Char('[') + name + QLatin1Char(']'), QStringLiteral("[/") + name + QLatin1Char(']') };
    };
    switch (Tag) {
    case BodyTag::Bold:
        return pair("b");
    case BodyTag::Italic:
        return pair("i");
    case BodyTag::UnderLine:
        return pair("u");
    case BodyTag::Image:
        return pair("img");
    case BodyTag::EMail:
        return pair("email");
    case BodyTag::Center:
        return pair("center");
    case BodyTag::Right:
        return pair("right");
    case BodyTag::Url:
        return { QStringLiteral("[url=http://") + Selection + QLatin1Char(']'), QStringLiteral("[/url]") };
    case BodyTag::Color:
        return { QStringLiteral("[color=") + colorCode(Argument.value<QColor>()) + QLatin1Char(']'),
            QStringLiteral("[/color]") };
    case BodyTag::Size:
        return { QStringLiteral("[size=") + Argument.toString() + QLatin1Char(']'), QStringLiteral("[/size]") };
    }
    // Reached only by a value that is no enumerator. The switch has no default, so a compiler that
    // warns about switches can report a new tag without a case.
    return {};
}

} // namespace

TagEdit insertTag(const QString& Text, int SelStart, int SelEnd, BodyTag Tag, const QVariant& Argument)
{
    // Both ends are ordered and clamped, so a reversed or outlying selection works. For "abcd"
    // with SelStart 3 and SelEnd 1, start is 1 and end is 3; Bold gives "a[b]bc[/b]d" and a caret
    // of 1 + 9 = 10.
    const int start = std::clamp(std::min(SelStart, SelEnd), 0, int(Text.size()));
    const int end = std::clamp(std::max(SelStart, SelEnd), start, int(Text.size()));
    const QString selection = Text.mid(start, end - start);
    const auto [open, close] = tagsOf(Tag, selection, Argument);
    TagEdit edit;
    edit.Replacement = open + selection + close;
    edit.Text = Text.left(start) + edit.Replacement + Text.mid(end);
    edit.Caret = start + int(edit.Replacement.size());
    return edit;
}

QString storedTitle(const QString& Title)
{
    // The two indexes close in from both ends and stop when they meet, so a title of blanks gives
    // an empty string. For "  a b " first ends at 2 and last at 5, which leaves "a b" with its
    // inner blank.
    qsizetype first = 0;
    qsizetype last = Title.size();
    while (first < last && Title.at(first).unicode() < 33)
        ++first;
    while (last > first && Title.at(last - 1).unicode() < 33)
        --last;
    return Title.mid(first, last - first);
}

EntryEditorState entryEditorState(
    int TitleCheck, const QString& TitleText, const QString& Body, bool Busy, int SelectedPictures)
{
    EntryEditorState state;
    // Both title faults leave SaveEnabled at its default of false; only the default branch can set
    // it.
    switch (TitleCheck) {
    case TLxBlogEntry::TitleDuplicate:
        state.TitleRed = true;
        state.Status = _("Duplicate Blog Title");
        break;
    case TLxBlogEntry::TitleInvalid:
        state.TitleRed = true;
        state.Status = _("Invalid character in Blog Title.");
        break;
    default:
        // A title of blanks would name the blog folder itself.
        state.SaveEnabled = !storedTitle(TitleText).isEmpty() && !Body.isEmpty();
        break;
    }
    state.AddEnabled = !Busy;
    // A delete while a fetch or an upload waits on the connection would send its commands into that transfer.
    state.RemoveEnabled = !Busy && SelectedPictures == 1;
    return state;
}

CommentActions commentActions(int SelectedRows)
{
    CommentActions actions;
    // Edit and Remove need exactly one row, while New keeps its default of true whatever is
    // selected.
    actions.Edit = actions.Remove = SelectedRows == 1;
    return actions;
}

void settingsChange(BlogSettingsText& Settings, const QString& Name, const QString& Subtitle,
    const std::optional<QString>& Template, bool NotifySearchEngines)
{
    // Changes the object in memory only; saving it is a separate step for the caller.
    Settings.BlogName = Name;
    Settings.Subtitle = Subtitle;
    Settings.NotifySearchEngines = NotifySearchEngines;
    if (Template)
        Settings.DesignTemplate = *Template;
}

} // namespace blog
