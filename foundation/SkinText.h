#pragma once

#include <QString>

#include <functional>

// Texts fitted to the width of a skinned control. The width of a text comes from a measure the caller gives
// (the control's font metrics), so the rules are the same on every screen and testable without one. Plain
// functions without state, safe from any thread.
namespace foundation {

using TextWidth = std::function<int(const QString&)>;

// A file or server path shortened to MaxWidth by replacing its leading folders with "...": the root (or drive)
// stays as long as something fits after it, then the folders go one by one from the front, then the root, and
// only then is the file name itself cut ("..." after the part that is kept). Both "/" and "\" separate folders;
// the path's own separator is kept. A path that fits is returned unchanged.
QString MinimizeName(const QString& FileName, const TextWidth& Measure, int MaxWidth);

// The text a TLxLabel draws: with ShortenCaption, a caption wider than Width loses characters from its end, one
// at a time, with "..." after it, down to "..." alone; otherwise, with MinimizePath, the caption is shortened as
// a path (MinimizeName); else it is drawn as it is.
QString LabelDrawText(
    const QString& Caption, bool ShortenCaption, bool MinimizePath, int Width, const TextWidth& Measure);

// The text of a skin label that shows a caption and a value ("From: /music/a.mp3"): the caption part, up to and
// with the first ":" and the blank after it, is kept whole; the value after it is shortened as a path to what is
// left of ObjectWidth. A text without ":" is all value.
QString SkinLabelText(const QString& Text, int ObjectWidth, const TextWidth& Measure);

// The width of a TLxSkinSpeedButton that sizes itself: its glyph, or when it has none the image width of its
// tool bar's image list (0 without one), plus its caption, plus the margin.
int SpeedButtonWidth(int GlyphWidth, int ToolbarImageWidth, int CaptionWidth, int Margin);

} // namespace foundation
