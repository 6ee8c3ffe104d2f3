/*
 * Turns a document into a flat list of items in one pass over its blocks and their fragments, so
 * the list comes out in document order. The character format decides what a fragment is: link
 * formats are tested first, and the rest are classified by KivTextDocument::objectCharacter().
 * Nothing is cached, so positions in the list hold only until the document is next edited.
 */
#include "KivDocumentItems.h"

#include <QTextBlock>
#include <QTextDocument>

#include "editor/KivTextDocument.h"
#include "objects/KivLinkTextFormat.h"

QList<KivDocumentItems::Item> KivDocumentItems::scan(const QTextDocument *doc)
{
    QList<Item> items;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const KivLinkTextFormat link(format);
            if (link.isValid()) {
                // One link's text may span fragments that differ in other properties.
                if (!items.isEmpty() && items.last().kind == Item::Link
                    && items.last().position + items.last().length == fragment.position()
                    && items.last().target == link.anchorHref()) {
                    // A link at 10 of length 4 followed by a fragment at 14 with the same address
                    // grows. Across a paragraph break the next fragment starts at 15, since the
                    // separator takes a position, and becomes a new item.
                    items.last().length += fragment.length();
                } else {
                    Item item;
                    item.kind = Item::Link;
                    item.position = fragment.position();
                    item.length = fragment.length();
                    item.target = link.anchorHref();
                    items.append(item);
                }
                // An object character inside a link is covered by the link's item and gets none of
                // its own.
                continue;
            }
            const KivTextDocument::ObjectCharacter object = KivTextDocument::objectCharacter(doc, format);
            if (object.kind == KivTextDocument::ObjectCharacter::Text)
                continue;
            const QString text = fragment.text();
            // Neighbouring object characters with equal formats share one fragment: three from
            // position 20 on give items at 20, 21 and 22.
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) != QChar::ObjectReplacementCharacter)
                    continue;
                Item item;
                item.kind = object.kind == KivTextDocument::ObjectCharacter::Control ? Item::Control
                    : object.kind == KivTextDocument::ObjectCharacter::Picture       ? Item::Picture
                                                                                     : Item::Hidden;
                item.position = fragment.position() + i;
                item.length = 1;
                item.control = object.control;
                item.target = object.picture;
                items.append(item);
            }
        }
    }
    return items;
}
