// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVMESSAGEHISTORYVIEW_H
#define KIVMESSAGEHISTORYVIEW_H

#include <QDateTime>
#include <QTextDocument>
#include <QWidget>

#include <memory>

#include "kivrichtextedit_export.h"

class KivMessageBuilderInterface;
class KivMessageHistoryViewPrivate;
class KivRichTextBrowserView;
class QAbstractItemModel;
class QMimeData;
class QScrollBar;
class QTextCursor;

/**
 * A message history of any length, shown from the client's own message model.
 *
 * The model has one row per message, oldest first. The view keeps only a window
 * of messages around what is on the screen in the document of a
 * KivRichTextBrowserView (documentView()), has the client's builder
 * (KivMessageBuilderInterface) write each message as it enters the window and
 * removes it, and its hosted controls, when it leaves. A height per message,
 * estimated until the message was laid out once, places every message of the
 * history; the scroll bar beside the document counts messages, not pixels.
 *
 * New rows at the end are new messages: shown at once when the reader is at the
 * bottom, otherwise counted and announced through newMessagesBelow(). Rows
 * inserted at the start are older history; when the reader nears the top and the
 * model canFetchMore(), the view calls fetchMore(). Edited (dataChanged) and
 * removed rows are written again or taken out where they are shown.
 *
 * Jumps, finding, Tab through links, selecting and copying reach the whole
 * history; a copy that reaches past the window is produced only when the
 * clipboard is read.
 */
class KIVRICHTEXTEDIT_EXPORT KivMessageHistoryView : public QWidget
{
    Q_OBJECT

public:
    /** An empty view: nothing is shown until a builder and a model are set. */
    explicit KivMessageHistoryView(QWidget *parent = nullptr);
    ~KivMessageHistoryView() override;

    /** The builder of the messages; not owned, it must outlive the view. Set it before the model. */
    void setBuilder(KivMessageBuilderInterface *builder);
    /** The builder set with setBuilder(), or null. */
    KivMessageBuilderInterface *builder() const;

    /**
     * Shows @p model, not owned, at its bottom (the newest message). Null shows
     * nothing. The view follows the model's signals until another model is set.
     */
    void setModel(QAbstractItemModel *model);
    /** The model shown, or null. */
    QAbstractItemModel *model() const;

    /**
     * The browser view whose document holds the window: connect to its link
     * signals and set its options here. Its text is the view's to change; write
     * into it only through the builder.
     */
    KivRichTextBrowserView *documentView() const;
    /** The scroll bar of the history, in messages: its value is topRow(). */
    QScrollBar *historyScrollBar() const;

    /** The model role holding a message's QDateTime, for scrollToDate(); Qt::UserRole by default. */
    void setDateRole(int role);
    /** The role scrollToDate() reads. */
    int dateRole() const;

    /** The first row in the window; -1 when nothing is shown. */
    int windowFirstRow() const;
    /** The last row in the window; -1 when nothing is shown. */
    int windowLastRow() const;
    /** The message at the top edge of the viewport; -1 when nothing is shown. */
    int topRow() const;
    /** Whether the newest message is shown at the bottom of the viewport. */
    bool isAtBottom() const;
    /** The new messages that arrived since the reader last was at the bottom. */
    int newMessageCount() const;

    /**
     * A cursor of documentView()'s document selecting the message of @p row, or a
     * null cursor when the row is outside the window.
     */
    QTextCursor messageCursor(int row) const;
    /** The document position where @p row begins in the window; -1 outside it. */
    int messagePosition(int row) const;

    /**
     * The selection of the whole history as clipboard data, or null when nothing
     * is selected. The text and HTML are produced when read; the caller owns it.
     */
    QMimeData *createSelectionMimeData() const;
    /** The text of the selection, as createSelectionMimeData() gives it. */
    QString selectedText() const;

public Q_SLOTS:
    /** Shows the oldest message at the top of the viewport. */
    void scrollToTop();
    /** Shows the newest message at the bottom of the viewport, and follows new ones. */
    void scrollToBottom();
    /** Shows @p row at the top of the viewport (as close as the history allows). */
    void scrollToRow(int row);
    /** Shows the first message at or after @p when (the last one if none is); false without a model. */
    bool scrollToDate(const QDateTime &when);
    /**
     * Finds @p text in the messages (their messageText()), from the caret on,
     * backwards with QTextDocument::FindBackward; shows the message found and
     * selects the text in it. Returns false, moving nothing, when none holds it.
     */
    bool findText(const QString &text, QTextDocument::FindFlags flags = QTextDocument::FindFlags());
    /** Selects the whole history; nothing is copied until copy(). */
    void selectAll();
    /** Puts createSelectionMimeData() on the clipboard. */
    void copy();

Q_SIGNALS:
    /**
     * Messages arrived while the reader was scrolled up: @p count since the reader
     * last was at the bottom. Emitted with 0 once the reader reaches the bottom.
     */
    void newMessagesBelow(int count);
    /** The message at the top of the viewport changed. */
    void topRowChanged(int row);

private:
    friend class KivMessageHistoryViewPrivate;
    friend class KivHistoryWindowView;
    friend class KivHistoryMimeData;
    std::unique_ptr<KivMessageHistoryViewPrivate> const d;
};

#endif // KIVMESSAGEHISTORYVIEW_H
