// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVLAYOUTBOUNDS_H
#define KIVLAYOUTBOUNDS_H

#include <QtGlobal>

class QTextDocument;
class QTextFormat;

/**
 * Sane bounds for the lengths a document's formats give Qt's layout.
 *
 * Qt lays text out in 26.6 fixed point, whose largest value is about
 * 3.3 * 10^7 pixels: a cellpadding, cellspacing, table margin or cell padding
 * near it, or seven nested tables with padding of 3 * 10^6, overflow it and
 * the layout of a few bytes of HTML never ends. Every such length is clamped
 * here before the layout sees it; so nested bounds stay far below the limit.
 */
class KivLayoutBounds
{
public:
    KivLayoutBounds() = delete;

    /**
     * Paddings, spacings and borders in pixels: 0 to this. Margins, text
     * indents, fixed line heights, letter and word spacing: -MaxSpacing to this.
     */
    static constexpr qreal MaxSpacing = 1000;
    /** Fixed widths and heights of frames, tables, columns and images, in pixels: 0 to this. */
    static constexpr qreal MaxExtent = 10000;
    /** Proportional line height, in percent: 0 to this. */
    static constexpr qreal MaxLineHeightPercent = 1000;
    /** Block and list indents, in levels of 40 pixels: 0 to this. */
    static constexpr int MaxIndentLevels = 25;
    /** Font sizes: at most this many pixels, or points. */
    static constexpr int MaxFontPixels = 1000;
    static constexpr qreal MaxFontPoints = 750;

    /** Clamps every layout length of @p format; whether anything changed. */
    static bool clamp(QTextFormat &format);

    /**
     * Clamps the formats of everything in @p doc from @p from for @p length
     * characters (blocks, text, lists, frames, tables and their cells), as one
     * edit joined to the last undo step, so that an undo never brings the old
     * lengths back on their own. Whether anything changed.
     */
    static bool clampDocument(QTextDocument *doc, int from, int length);
};

#endif // KIVLAYOUTBOUNDS_H
