// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivDocumentHitTest.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>


namespace {

// The layout computes in 26.6 fixed point, truncating toward zero.
qreal toFixed(qreal value)
{
    return int(value * 64) / 64.0;
}

// Neither a picture's inline frame nor the root frame: a frame or table of its
// own, whose hit test Qt nests; or a floating inline object, which Qt tests
// before the flow.
bool breaksTheFlow(const QTextFrame *frame)
{
    const bool inlineObject = frame->firstPosition() > frame->lastPosition();
    return !inlineObject || frame->frameFormat().position() != QTextFrameFormat::InFlow;
}

qreal bottomOf(const QTextBlock &block)
{
    const QTextLayout *layout = block.layout();
    return layout->position().y() + layout->boundingRect().bottom();
}

bool isFirstBlockReaching(const QTextBlock &block, qreal y)
{
    if (bottomOf(block) < y)
        return false;
    const QTextBlock previous = block.previous();
    return !previous.isValid() || bottomOf(previous) < y;
}

// Block bottoms grow with the block number in a flow-only document.
QTextBlock firstBlockReaching(const QTextDocument *doc, qreal y)
{
    int low = 0;
    int high = doc->blockCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (bottomOf(doc->findBlockByNumber(middle)) < y)
            low = middle + 1;
        else
            high = middle;
    }
    return low < doc->blockCount() ? doc->findBlockByNumber(low) : QTextBlock();
}

bool irregularBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    return !block.isVisible() || format.topMargin() < 0 || format.bottomMargin() < 0;
}

} // namespace

KivDocumentHitTest::KivDocumentHitTest(QObject *parent)
    : QObject(parent)
{
}

KivDocumentHitTest::~KivDocumentHitTest() = default;

void KivDocumentHitTest::watch(QTextDocument *doc)
{
    if (watched == doc)
        return;
    if (watched)
        disconnect(watched, &QTextDocument::contentsChange, this, &KivDocumentHitTest::onContentsChange);
    watched = doc;
    flowOnlyKnown = false;
    lastBlock = QTextBlock();
    // A document reports its changes only once it has a layout.
    doc->documentLayout();
    connect(doc, &QTextDocument::contentsChange, this, &KivDocumentHitTest::onContentsChange);
    // Once per document; after that only the changed blocks are looked at. A
    // marker once seen stays counted, also in a document set later: the text
    // edit may still hold the block it last found under the mouse.
    for (QTextBlock block = doc->begin(); block.isValid() && !markers; block = block.next())
        markers = block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker;
}

void KivDocumentHitTest::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    // A block handle may point at a removed block after an edit.
    lastBlock = QTextBlock();
    // A frame's format change reports a negative length: start over.
    if (from < 0 || charsRemoved < 0 || charsAdded < 0) {
        flowOnlyKnown = false;
        if (!markers) {
            for (QTextBlock block = watched->begin(); block.isValid() && !markers; block = block.next())
                markers = block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker;
        }
        return;
    }
    // Removing text may make the document flow only again; it is looked at anew
    // when next asked. Adding to a flow-only one only needs the new part seen.
    if (flowOnlyKnown && !flowOnly && charsRemoved > 0)
        flowOnlyKnown = false;
    // A large change (a new document set as HTML) is cheaper to look at whole.
    constexpr int LargeChange = 4096;
    if (charsAdded > LargeChange)
        flowOnlyKnown = false;
    scanRange(from, from + charsAdded, flowOnlyKnown && flowOnly);
}

void KivDocumentHitTest::scanRange(int from, int to, bool checkFlow)
{
    QTextDocument *doc = watched;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (!markers && block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker)
            markers = true;
        if (!checkFlow || !flowOnly) {
            if (markers)
                break;
            continue;
        }
        if (irregularBlock(block)) {
            flowOnly = false;
            continue;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() < from || fragment.position() > to)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat() && format.objectIndex() < 0)
                continue;
            if (const auto *frame = qobject_cast<QTextFrame *>(doc->objectForFormat(format))) {
                if (breaksTheFlow(frame))
                    flowOnly = false;
            }
        }
        // A frame or table starts with a block of its own, outside the root frame.
        if (doc->frameAt(block.position()) != doc->rootFrame())
            flowOnly = false;
    }
}

bool KivDocumentHitTest::isFlowOnly()
{
    if (flowOnlyKnown)
        return flowOnly;
    QTextDocument *doc = watched;
    flowOnly = true;
    const QList<QTextFrame *> frames = doc->rootFrame()->childFrames();
    for (const QTextFrame *frame : frames) {
        if (breaksTheFlow(frame)) {
            flowOnly = false;
            break;
        }
    }
    for (QTextBlock block = doc->begin(); flowOnly && block.isValid(); block = block.next()) {
        if (irregularBlock(block))
            flowOnly = false;
    }
    flowOnlyKnown = true;
    return flowOnly;
}

bool KivDocumentHitTest::hasListMarkers(QTextDocument *doc)
{
    watch(doc);
    return markers;
}

int KivDocumentHitTest::exactHit(QTextDocument *doc, const QPointF &point)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    watch(doc);
    // Another layout answers in its own way, and a document without a page size
    // has no layout at all.
    const bool qtLayout = qstrcmp(layout->metaObject()->className(), "QTextDocumentLayout") == 0;
    if (!qtLayout || doc->pageSize().isNull() || !isFlowOnly()) {
        return layout->hitTest(point, Qt::ExactHit);
    }

    // Lays out what a lazy layout has not reached yet, as Qt's hit test would; a
    // finished layout makes this a lookup.
    layout->documentSize();

    const QPointF p(toFixed(point.x()), toFixed(point.y()));
    // The first block whose text does not end above the point: the one Qt's walk
    // through the blocks stops at. The mouse mostly stays in the block it was
    // in, so that one is tried before a search.
    const QTextBlock block = lastBlock.isValid() && isFirstBlockReaching(lastBlock, p.y())
        ? lastBlock
        : firstBlockReaching(doc, p.y());
    if (!block.isValid())
        return -1;
    lastBlock = block;

    QTextLayout *blockLayout = block.layout();
    QRectF textRect = blockLayout->boundingRect();
    textRect.translate(blockLayout->position());
    if (p.y() < textRect.top())
        return -1;

    const QPointF inBlock = p - blockLayout->position();
    bool exact = false;
    int offset = 0;
    for (int i = 0; i < blockLayout->lineCount(); ++i) {
        const QTextLine line = blockLayout->lineAt(i);
        const QRectF lineRect = line.naturalTextRect();
        if (lineRect.top() > inBlock.y()) {
            offset = qMin(offset, line.textStart());
        } else if (lineRect.bottom() <= inBlock.y()) {
            offset = qMax(offset, line.textStart() + line.textLength());
        } else {
            exact = lineRect.left() <= inBlock.x() && lineRect.right() >= inBlock.x();
            offset = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
            break;
        }
    }
    if (!exact)
        return -1;

    int position = block.position() + offset;
    int lastPosition = doc->rootFrame()->lastPosition() + blockLayout->preeditAreaText().length();
    return qBound(0, position, lastPosition);
}
