// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVHTMLNESTING_H
#define KIVHTMLNESTING_H

#include <QString>

/**
 * How deep and how broad pasted HTML is, judged before Qt's parser sees it.
 * Qt's HTML import takes time that grows with the square of the nesting
 * depth, its layout time doubles with every table nested in a table, and a
 * wide table costs about a tenth of a millisecond per cell (a 300 x 1000 one
 * takes most of a minute): HTML beyond the limits here is pasted as plain
 * text instead.
 *
 * The tags are read the way Qt's parser reads them (every "<" opens one, a
 * blank may follow it, names and values are quoted strings or run to '>',
 * '<', '=', a blank or "/>", numeric entities count inside names, an end tag
 * closes only an element that is open), so that a spelling Qt takes for a
 * table is counted as one here too.
 */
class KivHtmlNesting
{
public:
    KivHtmlNesting() = delete;

    /** Elements open inside one another, at most. */
    static constexpr int MaxElementDepth = 256;
    /** Tables inside tables, at most. */
    static constexpr int MaxTableDepth = 8;
    /** Table cells in all, at most. */
    static constexpr int MaxTableCells = 5000;
    /** Elements in all, at most. */
    static constexpr int MaxElements = 50000;

    /**
     * Whether @p html nests deeper than MaxElementDepth elements or
     * MaxTableDepth tables, or holds more than MaxTableCells cells or
     * MaxElements elements.
     */
    static bool isTooLarge(const QString &html);

    /**
     * The text of @p html without Qt's parser reading its markup: tags removed,
     * each run of block-level tags one line break, entities decoded.
     */
    static QString plainText(const QString &html);
};

#endif // KIVHTMLNESTING_H
