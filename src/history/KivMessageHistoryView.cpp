// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "KivMessageHistoryView.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <climits>
#include <cmath>

#include "KivMessageBuilderInterface.h"
#include "KivOleControlInterface.h"
#include "history/KivHistoryMimeData.h"
#include "history/KivHistoryWindowView.h"
#include "history/KivMessageHistoryViewPrivate.h"
#include "objects/KivOleControlFormat.h"
#include "document/KivDocumentItems.h"
#include "document/KivTextDocument.h"
#include "views/KivLinkNavigator.h"

namespace {

// Pixels from the bottom that still count as reading the newest message.
constexpr int BottomTolerance = 2;
// Messages a Tab may build beyond the window looking for the next link.
constexpr int TabSearchRows = 2000;
// What a jump writes beyond the viewport before its first paint; the margins
// follow in the next turn of the event loop.
constexpr int FirstPaintMargin = 8;

void resetFormats(QTextCursor &cursor)
{
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.setCharFormat(QTextCharFormat());
}

} // namespace

bool KivMessageHistoryViewPrivate::Point::operator<(const Point &o) const
{
    if (row != o.row)
        return row < o.row;
    const unsigned a = unsigned(offset);
    const unsigned b = unsigned(o.offset);
    // -1 (the end) compares after every offset.
    return a < b;
}

KivMessageHistoryViewPrivate::KivMessageHistoryViewPrivate(KivMessageHistoryView *q)
    : QObject(q)
    , q(q)
{
    cache.clear();
    marginTimer.setSingleShot(true);
    marginTimer.setInterval(0);
    connect(&marginTimer, &QTimer::timeout, this, &KivMessageHistoryViewPrivate::fillMargins);
}

KivMessageHistoryViewPrivate::~KivMessageHistoryViewPrivate() = default;

int KivMessageHistoryViewPrivate::rowCount() const
{
    return model ? model->rowCount() : 0;
}

int KivMessageHistoryViewPrivate::viewportHeight() const
{
    return qMax(1, view->viewport()->height());
}

int KivMessageHistoryViewPrivate::margin() const
{
    // Text enough above and below the viewport for a page move or a wheel
    // turn without building, and few enough messages to stay cheap.
    return qMax(viewportHeight() / 2, 300);
}

int KivMessageHistoryViewPrivate::scrollValue() const
{
    return view->verticalScrollBar()->value();
}

void KivMessageHistoryViewPrivate::setScrollValue(int value)
{
    QScrollBar *vbar = view->verticalScrollBar();
    // The text edit sets the range from the document's size when it hears of
    // it; the layout measured just now may be ahead of that.
    const int maximum = qMax(0, int(std::ceil(windowHeight())) - viewportHeight());
    // While a jump's margins wait for the event loop, the range reaches as
    // far as they will: a scroll asked for before they arrive is not cut
    // short, and brings them in first.
    int low = 0;
    int high = maximum;
    if (marginTimer.isActive() && windowCount()) {
        if (first > 0)
            low = -margin();
        if (lastRow() < rowCount() - 1)
            high += margin();
    }
    if (vbar->minimum() != low || vbar->maximum() != high)
        vbar->setRange(low, high);
    ++busy;
    vbar->setValue(qBound(0, value, high));
    --busy;
}

QTextBlock KivMessageHistoryViewPrivate::firstBlock(int k) const
{
    int number = 0;
    for (int i = 0; i < k; ++i)
        number += blocks[size_t(i)];
    return view->document()->findBlockByNumber(number);
}

int KivMessageHistoryViewPrivate::startPosition(int k) const
{
    return firstBlock(k).position();
}

int KivMessageHistoryViewPrivate::endPosition(int k) const
{
    const QTextBlock start = firstBlock(k);
    const QTextBlock last = view->document()->findBlockByNumber(start.blockNumber() + blocks[size_t(k)] - 1);
    return last.position() + last.length() - 1;
}

int KivMessageHistoryViewPrivate::messageAt(int position) const
{
    const int number = view->document()->findBlock(position).blockNumber();
    int sum = 0;
    for (int k = 0; k < windowCount(); ++k) {
        sum += blocks[size_t(k)];
        if (number < sum)
            return k;
    }
    return windowCount() - 1;
}

int KivMessageHistoryViewPrivate::topIndex() const
{
    const int n = windowCount();
    if (n == 0)
        return -1;
    const qreal s = scrollValue();
    // upper_bound over the tops: the last message starting at or above s.
    const auto it = std::upper_bound(tops.begin(), tops.begin() + n, s);
    return qMax(0, int(it - tops.begin()) - 1);
}

int KivMessageHistoryViewPrivate::estimate() const
{
    return cache.meanMeasured(view->fontMetrics().lineSpacing() * 2 + 8);
}

void KivMessageHistoryViewPrivate::resetCache()
{
    cache.clear();
    const int n = rowCount();
    if (n > 0)
        cache.insert(0, n, estimate());
}

void KivMessageHistoryViewPrivate::setModel(QAbstractItemModel *m)
{
    for (const QMetaObject::Connection &c : qAsConst(modelConnections))
        disconnect(c);
    modelConnections.clear();
    model = m;
    selActive = false;
    caret = Point();
    newCount = 0;
    if (m) {
        using M = QAbstractItemModel;
        using P = KivMessageHistoryViewPrivate;
        modelConnections << connect(m, &M::rowsInserted, this, &P::onRowsInserted)
                         << connect(m, &M::rowsRemoved, this, &P::onRowsRemoved)
                         << connect(m, &M::dataChanged, this, &P::onDataChanged)
                         << connect(m, &M::modelReset, this, &P::onModelReset)
                         << connect(m, &M::layoutChanged, this, &P::onModelReset)
                         << connect(m, &M::rowsMoved, this, &P::onModelReset)
                         << connect(m, &QObject::destroyed, this, &P::onModelReset);
    }
    onModelReset();
}

void KivMessageHistoryViewPrivate::onModelReset()
{
    clearWindow();
    releasePending();
    first = 0;
    tops.assign(1, 0);
    resetCache();
    if (rowCount() && builder)
        resetWindow(rowCount() - 1, 0, true);
    else
        updateBar();
}

void KivMessageHistoryViewPrivate::removeWindowMessages(int k0, int k1)
{
    ++busy;
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    removeMessages(cursor, k0, k1);
    cursor.endEditBlock();
    --busy;
    releasePending();
}

void KivMessageHistoryViewPrivate::removeMessages(QTextCursor &cursor, int k0, int k1)
{
    const int n = windowCount();
    const int from = startPosition(k0);
    const int end = endPosition(k1);
    collectControls(from, end);
    if (k0 == 0 && k1 == n - 1) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        resetFormats(cursor);
    } else if (k0 == 0) {
        // Qt keeps the first block's formats when the text up to the next block
        // goes: the message that becomes first gets its own back.
        const QTextBlock next = firstBlock(k1 + 1);
        const QTextBlockFormat blockFormat = next.blockFormat();
        const QTextCharFormat charFormat = next.charFormat();
        cursor.setPosition(0);
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(blockFormat);
        cursor.setBlockCharFormat(charFormat);
    } else {
        cursor.setPosition(from - 1);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    blocks.erase(blocks.begin() + k0, blocks.begin() + k1 + 1);
}

void KivMessageHistoryViewPrivate::collectControls(int from, int end)
{
    // The controls of the leaving messages, handed to the builder once the
    // library has let go of their widgets.
    QTextDocument *doc = view->document();
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= end; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const KivOleControlFormat format(it.fragment().charFormat());
            if (format.isValid() && format.control() && !leaving.contains(format.control()))
                leaving.append(format.control());
        }
    }
}

void KivMessageHistoryViewPrivate::clearWindow()
{
    if (!windowCount())
        return;
    collectControls(0, view->document()->characterCount());
    blocks.clear();
    tops.assign(1, 0);
    ++busy;
    // Qt keeps every format a document ever held until it is cleared: a
    // window that only removed text would grow by each message it showed.
    view->document()->clear();
    writtenSinceClear = 0;
    --busy;
}

void KivMessageHistoryViewPrivate::renewIfWorn()
{
    // A window slid through thousands of messages holds the formats of each;
    // it is written again where it stands. Not under the reader's hands: a
    // drag, a focused link or a focused control would be lost with the text.
    constexpr int Renewal = 4096;
    if (busy || writtenSinceClear < qMax(Renewal, 8 * windowCount()) || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const KivLinkNavigator *navigator = KivLinkNavigator::of(view);
    if (navigator && navigator->focusedLinkPosition() >= 0)
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus != view && view->isAncestorOf(focus))
        return;
    const int k = topIndex();
    if (k < 0)
        return;
    resetWindow(first + k, scrollValue() - int(tops[size_t(k)]), atBottom);
}

void KivMessageHistoryViewPrivate::insertMessages(QTextCursor &cursor, int k, int r0, int r1)
{
    QTextDocument *doc = view->document();
    writtenSinceClear += qMax(0, r1 - r0 + 1);
    for (int row = r0; row <= r1; ++row, ++k) {
        const int n = windowCount();
        if (n == 0) {
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
            resetFormats(cursor);
        } else if (k >= n) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            cursor.setCharFormat(QTextCharFormat());
        } else {
            // The new separator starts the block that carries the old message on;
            // the empty block left before it is the new message's.
            const QTextBlock next = firstBlock(k);
            const int position = next.position();
            cursor.setPosition(position);
            cursor.insertBlock(next.blockFormat(), next.charFormat());
            cursor.setPosition(position);
            resetFormats(cursor);
        }
        const int before = doc->blockCount();
        const int start = cursor.position();
        if (builder && model)
            builder->buildMessage(view, &cursor, model->index(row, 0));
        const int added = doc->blockCount() - before;
        blocks.insert(blocks.begin() + k, 1 + added);
        keepGlyphs(doc->findBlock(start), added + 2);
        if (n == 0 || k == 0)
            first = row;
    }
}

void KivMessageHistoryViewPrivate::keepGlyphs(QTextBlock block, int count)
{
    // Qt drops a block's shaped glyphs once it is laid out and shapes the text
    // again at every paint. The window is a few hundred messages: it keeps
    // them. The block after a message is included, a separator written before
    // it may have given it a new layout.
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        block.layout()->setCacheEnabled(true);
}

void KivMessageHistoryViewPrivate::measure()
{
    QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
    const int n = windowCount();
    tops.assign(size_t(n) + 1, 0);
    QTextBlock block = view->document()->begin();
    QTextBlock last = block;
    for (int k = 0; k < n; ++k) {
        tops[size_t(k)] = k == 0 ? 0 : layout->blockBoundingRect(block).top();
        for (int i = 0; i < blocks[size_t(k)] && block.isValid(); ++i) {
            last = block;
            block = block.next();
        }
    }
    const qreal bottom = n ? layout->blockBoundingRect(last).bottom() : 0;
    tops[size_t(n)] = qMax(bottom, layout->documentSize().height());
    for (int k = 0; k < n; ++k) {
        const int height = qMax(1, qRound(tops[size_t(k) + 1] - tops[size_t(k)]));
        cache.setMeasured(first + k, height);
    }
}

void KivMessageHistoryViewPrivate::releasePending()
{
    const QVector<KivOleControlInterface *> gone = leaving;
    leaving.clear();
    if (!builder)
        return;
    for (KivOleControlInterface *control : gone)
        builder->releaseControl(control);
}

void KivMessageHistoryViewPrivate::resetWindow(int row, int offset, bool bottom)
{
    const int n = rowCount();
    const QScopedValueRollback<int> rewrite(rewriting, rewriting + 1);
    ++busy;
    clearWindow();
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    // A jump is waited for: only what the viewport shows is written first.
    const int m = FirstPaintMargin;
    if (n > 0 && builder) {
        row = qBound(0, row, n - 1);
        const int h = viewportHeight();
        int r0 = row;
        int r1 = row;
        if (bottom) {
            r0 = r1 = n - 1;
            qint64 above = cache.height(r0);
            while (r0 > 0 && above < h + 2 * m)
                above += cache.height(--r0);
        } else {
            qint64 below = cache.height(r1) + qMin(0, offset);
            while (r1 < n - 1 && below < h + 2 * m + offset)
                below += cache.height(++r1);
            qint64 above = 0;
            while (r0 > 0 && above < 2 * m + qMax(0, -offset))
                above += cache.height(--r0);
        }
        first = r0;
        insertMessages(cursor, 0, r0, r1);
    }
    cursor.endEditBlock();
    measure();
    // The estimates may have fallen short: the place gets the text around it
    // that its scroll value needs before that is set.
    const int h = viewportHeight();
    for (int round = 0; round < 8 && windowCount(); ++round) {
        row = qBound(first, row, lastRow());
        const qreal target = bottom ? windowHeight() - h : tops[size_t(row - first)] + offset;
        const qreal shortAbove = bottom ? h + m - windowHeight() : -target;
        const qreal shortBelow = bottom ? 0 : target + h + m - windowHeight();
        int addTop = 0;
        int addBottom = 0;
        for (qint64 added = 0; shortAbove > 0 && first - addTop > 0 && added < shortAbove + m; ++addTop)
            added += cache.height(first - addTop - 1);
        for (qint64 added = 0; shortBelow > 0 && lastRow() + addBottom < n - 1 && added < shortBelow + m; ++addBottom)
            added += cache.height(lastRow() + addBottom + 1);
        if (!addTop && !addBottom)
            break;
        const int oldFirst = first;
        cursor.beginEditBlock();
        if (addBottom)
            insertMessages(cursor, windowCount(), lastRow() + 1, lastRow() + addBottom);
        if (addTop)
            insertMessages(cursor, 0, oldFirst - addTop, oldFirst - 1);
        cursor.endEditBlock();
        measure();
    }
    --busy;
    releasePending();
    if (windowCount()) {
        if (bottom)
            setScrollValue(INT_MAX);
        else
            setScrollValue(int(tops[size_t(qBound(first, row, lastRow()) - first)]) + offset);
    }
    // The estimates may have fallen short of the viewport: filled up to it now.
    fillAndTrim(m, false);
    applySelection();
    afterScroll();
    if (windowCount()) {
        marginTimer.start();
        setScrollValue(scrollValue());
    }
}

void KivMessageHistoryViewPrivate::fillMargins()
{
    marginTimer.stop();
    fillAndTrim();
    applySelection();
    afterScroll();
}

void KivMessageHistoryViewPrivate::fillAndTrim(int m, bool trim)
{
    if (busy || !model || !builder)
        return;
    const bool full = m < 0;
    if (full)
        m = margin();
    const int n = rowCount();
    const QScopedValueRollback<int> rewrite(rewriting, rewriting + 1);
    ++busy;
    // A few rounds at most: each works from the heights measured by the last.
    for (int round = 0; round < 8 && windowCount(); ++round) {
        const int h = viewportHeight();
        const int s = scrollValue();
        const qreal docHeight = windowHeight();
        const qreal below = docHeight - s - h;
        const int count = windowCount();

        int addTop = 0;
        if (s < m && first > 0) {
            qint64 added = 0;
            for (int r = first - 1; r >= 0 && added < 2 * m - s; --r, ++addTop)
                added += cache.height(r);
        }
        int addBottom = 0;
        if (below < m && lastRow() < n - 1) {
            qint64 added = 0;
            for (int r = lastRow() + 1; r < n && added < 2 * m - below; ++r, ++addBottom)
                added += cache.height(r);
        }
        int trimTop = 0;
        if (trim && s > 3 * m) {
            while (trimTop < count - 1 && tops[size_t(trimTop) + 1] < s - 2 * m)
                ++trimTop;
        }
        int trimBottom = 0;
        if (trim && below > 3 * m) {
            while (trimBottom < count - 1 - trimTop && tops[size_t(count - 1 - trimBottom)] > s + h + 2 * m)
                ++trimBottom;
        }
        if (s < m && first == 0 && !fetchPending && model->canFetchMore(QModelIndex())) {
            // Older history: the model's rows arrive through rowsInserted, later.
            fetchPending = true;
            QTimer::singleShot(0, this, &KivMessageHistoryViewPrivate::fetchOlder);
        }
        if (!addTop && !addBottom && !trimTop && !trimBottom)
            break;

        const qreal trimmedHeight = trimTop ? tops[size_t(trimTop)] : 0;
        const int oldFirst = first;
        // One edit block: the document is laid out once, and the bottom is done
        // before the top so that the positions read stay valid.
        QTextCursor cursor(view->document());
        cursor.beginEditBlock();
        if (trimBottom)
            removeMessages(cursor, count - trimBottom, count - 1);
        if (addBottom)
            insertMessages(cursor, windowCount(), lastRow() + 1, lastRow() + addBottom);
        if (trimTop) {
            removeMessages(cursor, 0, trimTop - 1);
            first += trimTop;
        }
        if (addTop)
            insertMessages(cursor, 0, oldFirst - addTop, oldFirst - 1);
        cursor.endEditBlock();
        measure();
        const qreal addedHeight = addTop ? tops[size_t(addTop)] : 0;
        // What was on the screen stays where it was.
        setScrollValue(qRound(s + addedHeight - trimmedHeight));
    }
    --busy;
    releasePending();
    if (full) {
        // The margins are all there: nothing is left for the event loop, and
        // the range is the document's again.
        marginTimer.stop();
        if (windowCount() && (view->verticalScrollBar()->minimum() != 0
                              || view->verticalScrollBar()->maximum() != qMax(0, int(std::ceil(windowHeight())) - viewportHeight())))
            setScrollValue(scrollValue());
    }
}

void KivMessageHistoryViewPrivate::fetchOlder()
{
    fetchPending = false;
    if (model && first == 0 && scrollValue() < margin() && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

void KivMessageHistoryViewPrivate::updateBar()
{
    const int n = rowCount();
    const QSignalBlocker blocker(bar);
    if (n == 0) {
        bar->setRange(0, 0);
        return;
    }
    const int h = viewportHeight();
    const int maxTop = cache.rowAt(qMax<qint64>(0, cache.totalHeight() - h));
    bar->setRange(0, maxTop);
    bar->setPageStep(qMax(1, h / qMax(1, estimate())));
    bar->setSingleStep(1);
    bar->setValue(atBottom ? maxTop : qMin(maxTop, q->topRow()));
}

void KivMessageHistoryViewPrivate::updateBottomState()
{
    QScrollBar *vbar = view->verticalScrollBar();
    const bool bottom = !windowCount() || (lastRow() == rowCount() - 1 && scrollValue() >= vbar->maximum() - BottomTolerance);
    atBottom = bottom;
    if (atBottom && newCount) {
        newCount = 0;
        Q_EMIT q->newMessagesBelow(0);
    }
}

void KivMessageHistoryViewPrivate::afterScroll()
{
    updateBottomState();
    updateBar();
    const int top = q->topRow();
    if (top != lastTopRow) {
        lastTopRow = top;
        Q_EMIT q->topRowChanged(top);
    }
}

void KivMessageHistoryViewPrivate::onBarAction()
{
    const int value = bar->value();
    if (value >= bar->maximum()) {
        q->scrollToBottom();
        return;
    }
    q->scrollToRow(value);
}

void KivMessageHistoryViewPrivate::beforeResize()
{
    resizeAtBottom = atBottom;
    const int k = topIndex();
    resizeAnchor.row = k < 0 ? -1 : first + k;
    resizeOffset = k < 0 ? 0 : scrollValue() - int(tops[size_t(k)]);
}

void KivMessageHistoryViewPrivate::afterResize()
{
    if (!windowCount())
        return;
    measure();
    if (resizeAtBottom) {
        setScrollValue(INT_MAX);
    } else if (inWindow(resizeAnchor.row)) {
        const int k = resizeAnchor.row - first;
        const int height = int(tops[size_t(k) + 1] - tops[size_t(k)]);
        setScrollValue(int(tops[size_t(k)]) + qMin(resizeOffset, qMax(0, height - 1)));
    }
    fillAndTrim();
    if (resizeAtBottom)
        setScrollValue(INT_MAX);
    afterScroll();
}

void KivMessageHistoryViewPrivate::onRowsInserted(const QModelIndex &parent, int from, int to)
{
    if (parent.isValid())
        return;
    const int count = to - from + 1;
    const int oldCount = cache.count();
    const int est = estimate();
    if (selActive) {
        if (selAnchor.row >= from)
            selAnchor.row += count;
        if (selFocus.row >= from)
            selFocus.row += count;
    }
    if (caret.row >= from)
        caret.row += count;
    if (from >= oldCount) {
        cache.append(count, est);
        if (!windowCount()) {
            resetWindow(rowCount() - 1, 0, true);
            return;
        }
        if (atBottom) {
            ++busy;
            QTextCursor cursor(view->document());
            cursor.beginEditBlock();
            if (lastRow() == from - 1)
                insertMessages(cursor, windowCount(), from, to);
            cursor.endEditBlock();
            measure();
            --busy;
            if (lastRow() != to) {
                resetWindow(to, 0, true);
                return;
            }
            setScrollValue(INT_MAX);
            fillAndTrim();
            setScrollValue(INT_MAX);
        } else {
            newCount += count;
            Q_EMIT q->newMessagesBelow(newCount);
            fillAndTrim();
        }
        afterScroll();
        return;
    }
    cache.insert(from, count, est);
    if (!windowCount() || from <= first) {
        // Older history, or rows before the window: nothing shown moves.
        if (windowCount())
            first += count;
        fillAndTrim();
        afterScroll();
        return;
    }
    if (from > lastRow()) {
        afterScroll();
        return;
    }
    const int k = from - first;
    const int s = scrollValue();
    const bool above = tops[size_t(k)] < s;
    ++busy;
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    insertMessages(cursor, k, from, to);
    cursor.endEditBlock();
    measure();
    --busy;
    // Rows that came in above the viewport push nothing shown down.
    if (above)
        setScrollValue(qRound(s + tops[size_t(k + count)] - tops[size_t(k)]));
    fillAndTrim();
    applySelection();
    afterScroll();
}

void KivMessageHistoryViewPrivate::onRowsRemoved(const QModelIndex &parent, int from, int to)
{
    if (parent.isValid())
        return;
    const int count = to - from + 1;
    if (selActive) {
        if (selAnchor.row >= from && selAnchor.row <= to)
            selActive = false;
        if (selFocus.row >= from && selFocus.row <= to)
            selActive = false;
        if (selAnchor.row > to)
            selAnchor.row -= count;
        if (selFocus.row > to)
            selFocus.row -= count;
    }
    if (caret.row > to)
        caret.row -= count;
    else if (caret.row >= from)
        caret.row = -1;
    const int k0 = qMax(from, first) - first;
    const int k1 = qMin(to, lastRow()) - first;
    if (windowCount() && k0 <= k1) {
        const int s = scrollValue();
        const qreal removedAbove = qBound<qreal>(0, s - tops[size_t(k0)], tops[size_t(k1) + 1] - tops[size_t(k0)]);
        if (k0 == 0 && k1 == windowCount() - 1) {
            const int top = from;
            removeWindowMessages(k0, k1);
            cache.remove(from, to);
            first = 0;
            tops.assign(1, 0);
            if (rowCount())
                resetWindow(qMin(top, rowCount() - 1), 0, top >= rowCount());
            else
                afterScroll();
            return;
        }
        removeWindowMessages(k0, k1);
        if (from < first)
            first = from;
        cache.remove(from, to);
        measure();
        setScrollValue(qRound(s - removedAbove));
    } else {
        cache.remove(from, to);
        if (to < first)
            first -= count;
    }
    fillAndTrim();
    applySelection();
    afterScroll();
}

void KivMessageHistoryViewPrivate::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (topLeft.parent().isValid() || !windowCount())
        return;
    const int r0 = qMax(topLeft.row(), first);
    const int r1 = qMin(bottomRight.row(), lastRow());
    if (r0 > r1)
        return;
    const int s = scrollValue();
    const int top = topIndex();
    const qreal topOffset = s - tops[size_t(top)];
    ++busy;
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    // Written again where they stand, one after another.
    for (int row = r0; row <= r1; ++row) {
        const int k = row - first;
        removeMessages(cursor, k, k);
        if (k == 0)
            first = row;
        insertMessages(cursor, k, row, row);
        if (k == 0)
            first = row;
    }
    cursor.endEditBlock();
    measure();
    --busy;
    releasePending();
    // The message at the top stays at the top, edited ones above it or not.
    if (atBottom)
        setScrollValue(INT_MAX);
    else
        setScrollValue(qRound(tops[size_t(top)] + topOffset));
    fillAndTrim();
    applySelection();
    afterScroll();
}

KivMessageHistoryViewPrivate::Point KivMessageHistoryViewPrivate::pointAt(int position) const
{
    Point p;
    if (!windowCount())
        return p;
    const int k = messageAt(position);
    p.row = first + k;
    p.offset = qMax(0, position - startPosition(k));
    return p;
}

int KivMessageHistoryViewPrivate::positionOf(const Point &p) const
{
    if (!windowCount() || p.row < first)
        return 0;
    if (p.row > lastRow())
        return view->document()->characterCount() - 1;
    const int k = p.row - first;
    const int start = startPosition(k);
    const int end = endPosition(k);
    return p.offset < 0 ? end : qMin(start + p.offset, end);
}

bool KivMessageHistoryViewPrivate::selectionReachesOut() const
{
    return selActive && (!inWindow(selAnchor.row) || !inWindow(selFocus.row));
}

void KivMessageHistoryViewPrivate::readSelection()
{
    if (busy)
        return;
    const QTextCursor c = view->textCursor();
    if (!c.hasSelection()) {
        selActive = false;
        caret = pointAt(c.position());
        return;
    }
    // An end that the window let go of (the caret a shift-click extends from,
    // or the selection's anchor) stays where it was in the history.
    const Point previous = selActive ? selAnchor : caret;
    if (!(previous.row >= 0 && !inWindow(previous.row) && c.anchor() == positionOf(previous)))
        selAnchor = pointAt(c.anchor());
    else
        selAnchor = previous;
    selFocus = pointAt(c.position());
    selActive = true;
}

void KivMessageHistoryViewPrivate::applySelection()
{
    if (!windowCount())
        return;
    int anchor;
    int position;
    if (selActive) {
        anchor = positionOf(selAnchor);
        position = positionOf(selFocus);
    } else if (caret.row >= 0) {
        // The caret a shift-click extends from stays at its message's edge of the window.
        anchor = position = positionOf(caret);
    } else {
        return;
    }
    QTextCursor c = view->textCursor();
    if (c.anchor() == anchor && c.position() == position)
        return;
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    const int s = scrollValue();
    ++busy;
    // setTextCursor() scrolls to the caret; the reader's position is kept.
    view->setTextCursor(c);
    view->verticalScrollBar()->setValue(s);
    --busy;
}

QString KivMessageHistoryViewPrivate::wholeText(int row, bool html) const
{
    const QModelIndex index = model->index(row, 0);
    return html ? builder->messageHtml(index) : builder->messageText(index);
}

QString KivMessageHistoryViewPrivate::pieceOf(int row, int from, int to, bool html)
{
    if (!model || !builder || row < 0 || row >= rowCount())
        return QString();
    if (from == 0 && to < 0)
        return wholeText(row, html);
    QString text;
    if (inWindow(row)) {
        const int k = row - first;
        const int start = startPosition(k);
        const int end = endPosition(k);
        text = KivHistoryWindowView::rangeText(view->document(), qMin(start + from, end),
                                               to < 0 ? end : qMin(start + to, end));
    } else {
        // Written once into a document of its own, as the window would write it.
        if (!scratch) {
            scratch = new KivRichTextBrowserView(q);
            scratch->hide();
        }
        scratch->clear();
        QTextCursor cursor(scratch->document());
        builder->buildMessage(scratch, &cursor, model->index(row, 0));
        QTextDocument *doc = scratch->document();
        const int end = doc->characterCount() - 1;
        text = KivHistoryWindowView::rangeText(doc, qMin(from, end), to < 0 ? end : qMin(to, end));
        QVector<KivOleControlInterface *> built;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const KivOleControlFormat format(it.fragment().charFormat());
                if (format.isValid() && format.control() && !built.contains(format.control()))
                    built.append(format.control());
            }
        }
        scratch->clear();
        for (KivOleControlInterface *control : qAsConst(built))
            builder->releaseControl(control);
    }
    if (!html)
        return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

bool KivMessageHistoryViewPrivate::tabAcrossEdge(bool forward)
{
    if (!windowCount() || !model || !builder)
        return false;
    KivLinkNavigator *navigator = KivLinkNavigator::of(view);
    int from = navigator ? navigator->focusedLinkPosition() : -1;
    if (from < 0)
        from = view->textCursor().position();
    // Found from the position in the document's index, as the navigator finds it.
    const auto hasNext = [&] {
        const KivDocumentItems *index = KivTextDocument::itemsOf(view->document());
        if (!index)
            return false;
        const std::vector<KivDocumentItems::Item> &all = index->items();
        const int count = int(all.size());
        const int start = forward ? index->firstFrom(from + 1) : index->firstFrom(from) - 1;
        for (int i = start; i >= 0 && i < count; i += forward ? 1 : -1) {
            // Neither a picture nor what shows nothing takes the focus.
            const KivDocumentItems::Item::Kind kind = all[size_t(i)].kind;
            if (kind != KivDocumentItems::Item::Picture && kind != KivDocumentItems::Item::Hidden)
                return true;
        }
        return false;
    };
    // Messages beyond the window come in until one of them holds a link; the
    // navigator then moves to it and the view scrolls there.
    const Point startPoint = pointAt(from);
    const bool linkFocused = navigator && navigator->focusedLinkPosition() >= 0;
    const int startTop = q->topRow();
    const int startOffset = startTop < 0 ? 0 : scrollValue() - int(tops[size_t(startTop - first)]);
    int built = 0;
    bool found = hasNext();
    while (!found && built < TabSearchRows) {
        const int step = 20;
        const int added = forward ? qMin(step, rowCount() - 1 - lastRow()) : qMin(step, first);
        if (added <= 0)
            break;
        const int s = scrollValue();
        ++busy;
        QTextCursor cursor(view->document());
        cursor.beginEditBlock();
        // The far end goes as the search moves on, so the window stays small.
        int trimmed = 0;
        if (windowCount() > 2 * step + 200) {
            trimmed = step;
            if (forward) {
                const int cut = startPosition(trimmed);
                removeMessages(cursor, 0, trimmed - 1);
                first += trimmed;
                from = qMax(0, from - cut);
            } else {
                removeMessages(cursor, windowCount() - trimmed, windowCount() - 1);
            }
        }
        if (forward)
            insertMessages(cursor, windowCount(), lastRow() + 1, lastRow() + added);
        else
            insertMessages(cursor, 0, first - added, first - 1);
        cursor.endEditBlock();
        measure();
        --busy;
        if (!forward) {
            // The text that was there moved down by what came in before it.
            from += startPosition(added);
            setScrollValue(qRound(s + tops[size_t(added)]));
        }
        built += added;
        found = hasNext();
    }
    releasePending();
    if (!found && built) {
        // Nothing to go to: the reader stays where the search began, and the
        // navigator goes on from there (out of the view).
        resetWindow(startTop, startOffset, false);
        const int s = scrollValue();
        const int position = positionOf(startPoint);
        ++busy;
        if (linkFocused) {
            navigator->focusLinkAt(position);
        } else {
            QTextCursor c = view->textCursor();
            c.setPosition(position);
            view->setTextCursor(c);
        }
        caret = startPoint;
        --busy;
        setScrollValue(s);
    } else if (built) {
        // The navigator goes on from the caret: where the search began, not
        // where the new messages pushed it.
        QTextCursor c = view->textCursor();
        c.setPosition(qBound(0, from, view->document()->characterCount() - 1));
        const int s = scrollValue();
        ++busy;
        view->setTextCursor(c);
        view->verticalScrollBar()->setValue(s);
        --busy;
    }
    return false;
}

bool KivMessageHistoryViewPrivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view || event->type() != QEvent::KeyPress)
        return false;
    // A key may move by a page: the margins a jump left for later are wanted now.
    if (marginTimer.isActive())
        fillMargins();
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->matches(QKeySequence::SelectAll)) {
        q->selectAll();
        return true;
    }
    if (key->matches(QKeySequence::Copy)) {
        q->copy();
        return true;
    }
    if (key->matches(QKeySequence::MoveToStartOfDocument)) {
        q->scrollToTop();
        QTextCursor c = view->textCursor();
        c.setPosition(0);
        ++busy;
        view->setTextCursor(c);
        --busy;
        selActive = false;
        return true;
    }
    if (key->matches(QKeySequence::MoveToEndOfDocument)) {
        q->scrollToBottom();
        QTextCursor c = view->textCursor();
        c.movePosition(QTextCursor::End);
        ++busy;
        view->setTextCursor(c);
        --busy;
        selActive = false;
        setScrollValue(INT_MAX);
        afterScroll();
        return true;
    }
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const bool backtab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier));
        if (backtab || key->key() == Qt::Key_Tab) {
            tabAcrossEdge(!backtab);
            // The navigator moves the focus and scrolls to it next; the window
            // slides once it is done, not under its feet.
            if (!deferSlide) {
                deferSlide = true;
                QTimer::singleShot(0, this, [this] {
                    deferSlide = false;
                    fillAndTrim();
                    applySelection();
                    afterScroll();
                });
            }
            return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

KivMessageHistoryView::KivMessageHistoryView(QWidget *parent)
    : QWidget(parent)
    , d(new KivMessageHistoryViewPrivate(this))
{
    d->view = new KivHistoryWindowView(d.get(), this);
    d->view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing the window removes may come back: the browser view keeps no undo
    // stack, so its controls' widgets go at once.
    d->bar = new QScrollBar(Qt::Vertical, this);
    d->bar->setAccessibleName(tr("Position in the history"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->view);
    layout->addWidget(d->bar);
    setFocusProxy(d->view);
    setAccessibleName(tr("Message history"));

    connect(d->view->verticalScrollBar(), &QScrollBar::valueChanged, d.get(), [this] {
        if (d->busy || d->deferSlide)
            return;
        d->fillAndTrim();
        d->applySelection();
        d->afterScroll();
        d->renewIfWorn();
    });
    connect(d->view, &QTextEdit::selectionChanged, d.get(), &KivMessageHistoryViewPrivate::readSelection);
    connect(d->view, &QTextEdit::cursorPositionChanged, d.get(), &KivMessageHistoryViewPrivate::readSelection);
    // The view's own updates of the bar are blocked: every change heard here is the reader's.
    connect(d->bar, &QScrollBar::valueChanged, d.get(), &KivMessageHistoryViewPrivate::onBarAction);
    // Installed after the view's own filter, so it runs first: Tab brings the
    // next link into the window before the navigator looks for it.
    d->view->installEventFilter(d.get());
}

KivMessageHistoryView::~KivMessageHistoryView()
{
    // The window's controls go back to the builder before the document goes.
    d->setModel(nullptr);
}

void KivMessageHistoryView::setBuilder(KivMessageBuilderInterface *builder)
{
    d->builder = builder;
    if (d->model)
        d->onModelReset();
}

KivMessageBuilderInterface *KivMessageHistoryView::builder() const
{
    return d->builder;
}

void KivMessageHistoryView::setModel(QAbstractItemModel *model)
{
    d->setModel(model);
}

QAbstractItemModel *KivMessageHistoryView::model() const
{
    return d->model;
}

KivRichTextBrowserView *KivMessageHistoryView::documentView() const
{
    return d->view;
}

QScrollBar *KivMessageHistoryView::historyScrollBar() const
{
    return d->bar;
}

void KivMessageHistoryView::setDateRole(int role)
{
    d->dateRole = role;
}

int KivMessageHistoryView::dateRole() const
{
    return d->dateRole;
}

int KivMessageHistoryView::windowFirstRow() const
{
    return d->windowCount() ? d->first : -1;
}

int KivMessageHistoryView::windowLastRow() const
{
    return d->windowCount() ? d->lastRow() : -1;
}

int KivMessageHistoryView::topRow() const
{
    const int k = d->topIndex();
    return k < 0 ? -1 : d->first + k;
}

bool KivMessageHistoryView::isAtBottom() const
{
    return d->atBottom;
}

int KivMessageHistoryView::newMessageCount() const
{
    return d->newCount;
}

QTextCursor KivMessageHistoryView::messageCursor(int row) const
{
    if (!d->inWindow(row))
        return QTextCursor();
    const int k = row - d->first;
    QTextCursor cursor(d->view->document());
    cursor.setPosition(d->startPosition(k));
    cursor.setPosition(d->endPosition(k), QTextCursor::KeepAnchor);
    return cursor;
}

int KivMessageHistoryView::messagePosition(int row) const
{
    return d->inWindow(row) ? d->startPosition(row - d->first) : -1;
}

void KivMessageHistoryView::scrollToTop()
{
    d->resetWindow(0, 0, false);
}

void KivMessageHistoryView::scrollToBottom()
{
    d->resetWindow(d->rowCount() - 1, 0, true);
}

void KivMessageHistoryView::scrollToRow(int row)
{
    const int n = d->rowCount();
    if (n == 0)
        return;
    row = qBound(0, row, n - 1);
    if (d->inWindow(row)) {
        d->setScrollValue(int(d->tops[size_t(row - d->first)]));
        d->fillAndTrim();
        d->applySelection();
        d->afterScroll();
        return;
    }
    d->resetWindow(row, 0, false);
}

bool KivMessageHistoryView::scrollToDate(const QDateTime &when)
{
    const int n = d->rowCount();
    if (n == 0)
        return false;
    // Oldest first: the first row not before the date, in O(log N) look-ups.
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (d->model->index(mid, 0).data(d->dateRole).toDateTime() < when)
            lo = mid + 1;
        else
            hi = mid;
    }
    scrollToRow(qMin(lo, n - 1));
    return true;
}

bool KivMessageHistoryView::findText(const QString &text, QTextDocument::FindFlags flags)
{
    const int n = d->rowCount();
    if (text.isEmpty() || n == 0 || !d->builder)
        return false;
    const bool backward = flags & QTextDocument::FindBackward;
    const Qt::CaseSensitivity cs = (flags & QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QTextDocument *doc = d->view->document();

    const auto findIn = [&](int row, int from) {
        const int k = row - d->first;
        const int start = d->startPosition(k);
        const int end = d->endPosition(k);
        const QTextCursor found = doc->find(text, from < 0 ? (backward ? end : start) : from, flags);
        if (found.isNull() || found.selectionStart() < start || found.selectionEnd() > end)
            return false;
        d->selActive = false;
        // setTextCursor() scrolls to the hit; the window follows.
        d->view->setTextCursor(found);
        d->view->ensureCursorVisible();
        return true;
    };

    int row = topRow();
    int from = -1;
    if (d->windowCount()) {
        const QTextCursor caret = d->view->textCursor();
        const int position = backward ? caret.selectionStart() : caret.selectionEnd();
        if (caret.hasSelection() || position > 0) {
            row = d->first + d->messageAt(position);
            from = position;
        }
        if (row >= 0 && findIn(row, from))
            return true;
    }
    for (int r = row + (backward ? -1 : 1); r >= 0 && r < n; r += backward ? -1 : 1) {
        if (!d->builder->messageText(d->model->index(r, 0)).contains(text, cs))
            continue;
        if (!d->inWindow(r))
            d->resetWindow(r, -d->viewportHeight() / 3, false);
        else
            scrollToRow(r);
        if (d->inWindow(r) && findIn(r, -1))
            return true;
    }
    return false;
}

void KivMessageHistoryView::selectAll()
{
    const int n = d->rowCount();
    if (n == 0)
        return;
    d->selAnchor = {0, 0};
    d->selFocus = {n - 1, -1};
    d->selActive = true;
    d->applySelection();
}

QMimeData *KivMessageHistoryView::createSelectionMimeData() const
{
    if (!d->model || !d->builder)
        return nullptr;
    if (!d->selActive) {
        if (!d->view->textCursor().hasSelection())
            return nullptr;
        return d->view->windowMimeData();
    }
    if (!d->selectionReachesOut())
        return d->view->windowMimeData();
    KivMessageHistoryViewPrivate::Point a = d->selAnchor;
    KivMessageHistoryViewPrivate::Point b = d->selFocus;
    if (b < a)
        std::swap(a, b);
    return new KivHistoryMimeData(const_cast<KivMessageHistoryView *>(this), d->model->index(a.row, 0), a.offset,
                                  d->model->index(b.row, 0), b.offset);
}

QString KivMessageHistoryView::selectedText() const
{
    const std::unique_ptr<QMimeData> data(createSelectionMimeData());
    return data ? data->text() : QString();
}

void KivMessageHistoryView::copy()
{
    if (QMimeData *data = createSelectionMimeData())
        QApplication::clipboard()->setMimeData(data);
}
