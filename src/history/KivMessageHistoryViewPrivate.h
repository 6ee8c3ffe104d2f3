// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVMESSAGEHISTORYVIEWPRIVATE_H
#define KIVMESSAGEHISTORYVIEWPRIVATE_H

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVector>

#include <deque>
#include <vector>

#include "history/KivHistoryHeightCache.h"

class KivHistoryWindowView;
class KivMessageBuilderInterface;
class KivMessageHistoryView;
class KivOleControlInterface;
class KivRichTextBrowserView;
class QAbstractItemModel;
class QModelIndex;
class QScrollBar;

/**
 * Everything a KivMessageHistoryView keeps: the model and builder, the height
 * cache of the whole history, the window (which rows the document holds, and
 * how many blocks each takes) and the selection in history terms.
 */
class KivMessageHistoryViewPrivate : public QObject
{
    Q_OBJECT

public:
    /** A place in the history: a row and a position in the message as written; -1 is its end. */
    struct Point
    {
        int row = -1;
        int offset = 0;
        bool operator<(const Point &o) const;
    };

    explicit KivMessageHistoryViewPrivate(KivMessageHistoryView *q);
    ~KivMessageHistoryViewPrivate() override;

    int rowCount() const;
    int windowCount() const { return int(blocks.size()); }
    int lastRow() const { return first + windowCount() - 1; }
    bool inWindow(int row) const { return windowCount() && row >= first && row <= lastRow(); }
    int viewportHeight() const;
    int margin() const;
    int scrollValue() const;
    void setScrollValue(int value);
    /** The height of the document, as the last measure() saw it. */
    qreal windowHeight() const { return tops.empty() ? 0 : tops.back(); }

    /** First block of window message @p k. */
    QTextBlock firstBlock(int k) const;
    /** Where window message @p k begins, and where its last block's text ends. */
    int startPosition(int k) const;
    int endPosition(int k) const;
    /** The window message holding document position @p position. */
    int messageAt(int position) const;
    int topIndex() const;

    void setModel(QAbstractItemModel *m);
    void resetCache();
    int estimate() const;

    /** Takes everything out of the window and shows @p row @p offset pixels below the top (or the bottom). */
    void resetWindow(int row, int offset, bool bottom);
    /**
     * Adds and trims messages at both ends until the viewport has margins of
     * @p m pixels (-1: the full ones); keeps what is shown in place.
     */
    void fillAndTrim(int m = -1, bool trim = true);
    /** The margins a jump left for the event loop, now. */
    void fillMargins();
    /** Window messages @p k0 to @p k1 out of the document, inside an open edit block. */
    void removeMessages(QTextCursor &cursor, int k0, int k1);
    /** The controls in document positions @p from to @p end, into the leaving list. */
    void collectControls(int from, int end);
    /** Everything out of the window, the document cleared; the controls wait in the leaving list. */
    void clearWindow();
    /** Writes the window again where it stands once it has slid through many messages. */
    void renewIfWorn();
    /** Rows @p r0 to @p r1 into the document before window message @p k, inside an open edit block. */
    void insertMessages(QTextCursor &cursor, int k, int r0, int r1);
    /** Keeps the shaped glyphs of @p count blocks from @p block on. */
    void keepGlyphs(QTextBlock block, int count);
    /** Tops of the window's messages from the layout, into the height cache. */
    void measure();
    /** Hands the controls collected by removeMessages() to the builder. */
    void releasePending();
    /** Window messages @p k0 to @p k1 out of the document in an edit block of their own, their controls released. */
    void removeWindowMessages(int k0, int k1);

    void updateBar();
    void updateBottomState();
    void afterScroll();

    // What a width change keeps.
    void beforeResize();
    void afterResize();

    // Selection in history terms.
    Point pointAt(int position) const;
    int positionOf(const Point &p) const;
    void readSelection();
    void applySelection();
    bool selectionReachesOut() const;
    /** The text (or HTML) of row @p row from @p from to @p to (-1: its end), built where needed. */
    QString pieceOf(int row, int from, int to, bool html);
    QString wholeText(int row, bool html) const;

    bool tabAcrossEdge(bool forward);
    bool eventFilter(QObject *watched, QEvent *event) override;

    void onRowsInserted(const QModelIndex &parent, int from, int to);
    void onRowsRemoved(const QModelIndex &parent, int from, int to);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onModelReset();
    void onBarAction();
    void fetchOlder();

    KivMessageHistoryView *q;
    KivHistoryWindowView *view = nullptr;
    QScrollBar *bar = nullptr;
    QPointer<QAbstractItemModel> model;
    KivMessageBuilderInterface *builder = nullptr;
    QVector<QMetaObject::Connection> modelConnections;
    KivHistoryHeightCache cache;

    int first = 0;
    std::deque<int> blocks;
    std::vector<qreal> tops;
    QVector<KivOleControlInterface *> leaving;
    // Messages written since the document was last cleared.
    int writtenSinceClear = 0;
    // Coalesced: a second jump before it fires fills around the new place only.
    QTimer marginTimer;

    int dateRole = Qt::UserRole;
    bool atBottom = true;
    int newCount = 0;
    int lastTopRow = -1;
    int busy = 0;
    // Set while the window's text is rewritten: the scrolls that go with it
    // show other text, not the old pixels moved.
    int rewriting = 0;
    bool fetchPending = false;
    bool deferSlide = false;

    Point resizeAnchor;
    int resizeOffset = 0;
    bool resizeAtBottom = false;

    Point selAnchor;
    Point selFocus;
    Point caret;
    bool selActive = false;

    // Builds a message outside the window when a copy needs a part of it.
    KivRichTextBrowserView *scratch = nullptr;
};

#endif // KIVMESSAGEHISTORYVIEWPRIVATE_H
