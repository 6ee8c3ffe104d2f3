// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVDOCUMENTITEMS_H
#define KIVDOCUMENTITEMS_H

#include <QList>
#include <QString>

#include <vector>

class KivOleControlInterface;
class QTextDocument;

/**
 * What a person can reach in a view's text besides plain characters, in
 * document order: link text of the library, hosted controls and image
 * thumbnails, and the object characters that show nothing. Keyboard access
 * walks it, screen readers read it, a copy names its objects from it.
 *
 * The document keeps one, built on first use and then followed from
 * contentsChange, block by block: what a key press asks of it costs O(log N).
 */
class KivDocumentItems
{
public:
    struct Item
    {
        /** Hidden: an object character that shows nothing, and is neither read nor named. */
        enum Kind { Link, Control, Picture, Hidden };
        Kind kind = Link;
        /** Document position of the first character and the number of characters. */
        int position = 0;
        int length = 0;
        /** Link: the address. Picture: the image file's name. Control: the picture file it shows, if any. */
        QString target;
        /** Control: the hosted control. */
        KivOleControlInterface *control = nullptr;
    };

    explicit KivDocumentItems(const QTextDocument *document);

    /**
     * Every item of @p doc, found by a walk of the whole document. A run of link
     * text with one address is one item; every object character is an item of its own.
     */
    static QList<Item> scan(const QTextDocument *doc);

    /** The items in document order, up to date. */
    const std::vector<Item> &items() const;
    /** Index of the first item that starts at or after @p position; items().size() when none. */
    int firstFrom(int position) const;
    /** Index of the item that covers @p position, or -1. */
    int indexAt(int position) const;
    /** Counts the changes followed; a reader's caches go with it. */
    quint64 revision() const { return changes; }
    /**
     * The first position that may read otherwise than at revision @p since (the
     * start of the first block a change touched since); 0 when not known.
     */
    int changedFrom(quint64 since) const;

    /** QTextDocument::contentsChange: the blocks it touched are read again. */
    void documentChanged(int from, int removed, int added);
    /** @p control was released: its characters show nothing any more. */
    void controlReleased(KivOleControlInterface *control);

private:
    static void scanBlocks(const QTextDocument *doc, int from, int to, std::vector<Item> *into);

    const QTextDocument *const document;
    mutable std::vector<Item> list;
    mutable bool built = false;
    quint64 changes = 0;
    // The block start of each of the last changes, by revision.
    std::vector<std::pair<quint64, int>> recent;
};

#endif // KIVDOCUMENTITEMS_H
