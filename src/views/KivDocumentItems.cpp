#include "KivDocumentItems.h"

#include <QTextBlock>
#include <QTextDocument>

#include "objects/KivImageThumbFormat.h"
#include "objects/KivOleControlFormat.h"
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
                    items.last().length += fragment.length();
                } else {
                    Item item;
                    item.kind = Item::Link;
                    item.position = fragment.position();
                    item.length = fragment.length();
                    item.target = link.anchorHref();
                    items.append(item);
                }
                continue;
            }
            // An image character that carries a control shows that control.
            KivOleControlInterface *control = KivOleControlFormat(format).control();
            const bool picture = !control && KivImageThumbFormat(format).isValid();
            if (!control && !picture)
                continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) != QChar::ObjectReplacementCharacter)
                    continue;
                Item item;
                item.kind = control ? Item::Control : Item::Picture;
                item.position = fragment.position() + i;
                item.length = 1;
                item.control = control;
                if (picture)
                    item.target = format.toImageFormat().name();
                items.append(item);
            }
        }
    }
    return items;
}
