#ifndef KIVHTMLNESTING_H
#define KIVHTMLNESTING_H

#include <QString>

/**
 * How deep pasted HTML nests, judged before Qt's parser sees it. Qt's HTML
 * import takes time that grows with the square of the nesting depth, and its
 * layout time doubles with every table nested in a table: HTML nested deeper
 * than the limits here is pasted as plain text instead.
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

    /** Whether @p html nests deeper than MaxElementDepth elements or MaxTableDepth tables. */
    static bool isTooDeep(const QString &html);

    /**
     * The text of @p html without Qt's parser reading its markup: tags removed,
     * each run of block-level tags one line break, entities decoded.
     */
    static QString plainText(const QString &html);
};

#endif // KIVHTMLNESTING_H
