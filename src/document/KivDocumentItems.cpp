// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivDocumentItems.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "document/KivTextDocument.h"
#include "objects/KivLinkTextFormat.h"

namespace {

// Keeps the links and object characters of a document in a list ordered by position, so that a
// lookup is a binary search and not a walk through the text. The list is built when first asked
// for; after that documentChanged() reads only the blocks an edit touched and shifts the items
// behind them. Each change also gets a rising number, from which changedFrom() tells a reader how
// far back its own results are out of date. This holds only if every edit is reported, in order,
// once the document contains it.
KivDocumentItems::Item::Kind kindOf(KivTextDocument::ObjectCharacter::Kind kind)
{
    switch (kind) {
    case KivTextDocument::ObjectCharacter::Control:
        return KivDocumentItems::Item::Control;
    case KivTextDocument::ObjectCharacter::Picture:
        return KivDocumentItems::Item::Picture;
    // Text does not get this far, as scanBlocks() skips it.
    default:
        return KivDocumentItems::Item::Hidden;
    }
}

bool startsBefore(const KivDocumentItems::Item &item, int position)
{
    return item.position < position;
}

} // namespace

KivDocumentItems::KivDocumentItems(const QTextDocument *document)
    : document(document)
{
}

// Appends in document order, which keeps the list sorted for the binary searches. The end is
// exclusive, but a block that starts before it is read whole.
void KivDocumentItems::scanBlocks(const QTextDocument *doc, int from, int to, std::vector<Item> *items)
{
    // Whole blocks: a link run never crosses a block's end.
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const KivLinkTextFormat link(format);
            if (link.isValid()) {
                // One link's text may span fragments that differ in other properties.
                if (!items->empty() && items->back().kind == Item::Link
                    && items->back().position + items->back().length == fragment.position()
                    && items->back().target == link.anchorHref()) {
                    // A link of 3 characters at 10 followed by a bold part of 2 at 13 becomes one
                    // item of length 5. Across blocks the separator takes a position, so the sum
                    // falls one short and a new item starts.
                    items->back().length += fragment.length();
                } else {
                    Item item;
                    item.kind = Item::Link;
                    item.position = fragment.position();
                    item.length = fragment.length();
                    item.target = link.anchorHref();
                    items->push_back(item);
                }
                continue;
            }
            const KivTextDocument::ObjectCharacter object = KivTextDocument::objectCharacter(doc, format);
            if (object.kind == KivTextDocument::ObjectCharacter::Text)
                continue;
            const QString text = fragment.text();
            // Neighbouring objects of equal format share one fragment; each still gets its own
            // item.
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) != QChar::ObjectReplacementCharacter)
                    continue;
                Item item;
                item.kind = kindOf(object.kind);
                item.position = fragment.position() + i;
                item.length = 1;
                item.control = object.control;
                // A control may stand for a picture file too; a copy offers it.
                if (object.kind != KivTextDocument::ObjectCharacter::Hidden)
                    item.target = format.stringProperty(QTextFormat::ImageName);
                items->push_back(item);
            }
        }
    }
}

QList<KivDocumentItems::Item> KivDocumentItems::scan(const QTextDocument *doc)
{
    std::vector<Item> items;
    scanBlocks(doc, 0, doc->characterCount(), &items);
    return QList<Item>(items.begin(), items.end());
}

const std::vector<KivDocumentItems::Item> &KivDocumentItems::items() const
{
    if (!built) {
        list.clear();
        scanBlocks(document, 0, document->characterCount(), &list);
        built = true;
    }
    return list;
}

int KivDocumentItems::firstFrom(int position) const
{
    const std::vector<Item> &all = items();
    // Gives the list's size when nothing follows. A link that began earlier is passed over even if
    // it covers the position: with a link at 10 to 14 and a picture at 20, position 12 gives index
    // 1.
    return int(std::lower_bound(all.begin(), all.end(), position, startsBefore) - all.begin());
}

int KivDocumentItems::indexAt(int position) const
{
    const std::vector<Item> &all = items();
    // The last item that starts at or before the position.
    const int after = int(std::upper_bound(all.begin(), all.end(), position,
                                           [](int p, const Item &item) { return p < item.position; })
                          - all.begin());
    const int at = after - 1;
    // For a link at 10 of length 5, position 14 is inside and 15 gives -1, as does a position
    // before the first item.
    return at >= 0 && position < all[size_t(at)].position + all[size_t(at)].length ? at : -1;
}

int KivDocumentItems::changedFrom(quint64 since) const
{
    if (since >= changes)
        return document->characterCount();
    // The log no longer reaches back far enough, so everything counts as changed. After 70 edits
    // it holds numbers 7 to 70: a reader at 6 is still answered, one at 5 starts over.
    if (recent.empty() || recent.front().first > since + 1)
        return 0;
    int from = document->characterCount();
    for (const auto &change : recent) {
        // The lowest start is right although the starts were noted at different times: only a
        // later change before a start can move it, and that change then has the lower one.
        if (change.first > since)
            from = qMin(from, change.second);
    }
    return from;
}

void KivDocumentItems::documentChanged(int from, int removed, int added)
{
    ++changes;
    // The blocks that hold the change now, and the range they held before it.
    const QTextBlock first = document->findBlock(from);
    constexpr size_t Kept = 64;
    if (recent.size() == Kept)
        recent.erase(recent.begin());
    // Logged even while no list is built, since changedFrom() does not depend on the list.
    recent.emplace_back(changes, first.isValid() ? first.position() : 0);
    if (!built)
        return;
    QTextBlock last = document->findBlock(from + added);
    if (!last.isValid())
        last = document->lastBlock();
    const int start = first.isValid() ? first.position() : 0;
    const int end = last.position() + last.length();
    const int delta = added - removed;
    // Five characters typed into a block at 20 of length 10 give end 35, delta 5 and oldEnd 30:
    // items that started at 20 to 29 are dropped, and one at 40 moves to 45.
    const int oldEnd = end - delta;

    const auto begin = std::lower_bound(list.begin(), list.end(), start, startsBefore);
    const auto stale = std::lower_bound(begin, list.end(), oldEnd, startsBefore);
    // An index, because erasing and inserting invalidate iterators.
    const auto index = begin - list.begin();
    list.erase(begin, stale);
    // Done before the new items go in, as those already carry their present positions.
    for (auto it = list.begin() + index; it != list.end(); ++it)
        it->position += delta;
    std::vector<Item> found;
    scanBlocks(document, start, end, &found);
    list.insert(list.begin() + index, found.begin(), found.end());
}

void KivDocumentItems::controlReleased(KivOleControlInterface *control)
{
    // Counted as a change, with the log emptied, so that readers with an older number get 0 from
    // changedFrom().
    ++changes;
    // Where its characters are is not looked for: read again from the start.
    recent.clear();
    for (Item &item : list) {
        if (item.kind == Item::Control && item.control == control) {
            // Turned into a hidden item and not erased, since its character is still in the text
            // and the indexes of the others stay as they are.
            item.kind = Item::Hidden;
            item.control = nullptr;
        }
    }
}
