#ifndef KIVDOCUMENTITEMS_H
#define KIVDOCUMENTITEMS_H

#include <QList>
#include <QString>

class KivOleControlInterface;
class QTextDocument;

/**
 * What a person can reach in a view's text besides plain characters, in
 * document order: link text of the library, hosted controls and image
 * thumbnails. Keyboard access walks it, screen readers read it.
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
        /** Link: the address. Picture: the image file's name. */
        QString target;
        /** Control: the hosted control. */
        KivOleControlInterface *control = nullptr;
    };

    KivDocumentItems() = delete;

    /**
     * Every item of @p doc. A run of link text with one address is one item;
     * every object character is an item of its own.
     */
    static QList<Item> scan(const QTextDocument *doc);
};

#endif // KIVDOCUMENTITEMS_H
