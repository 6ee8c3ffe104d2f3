// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "history/KivHistoryWindowView.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QTextBlock>
#include <QTextDocument>

#include "KivMessageHistoryView.h"
#include "KivOleControlInterface.h"
#include "history/KivMessageHistoryViewPrivate.h"
#include "objects/KivOleControlFormat.h"
#include "views/KivViewPrivate.h"

// Ties the text widget that shows the window to the owner that knows the whole history. Menu
// actions go to the owner, and a resize is bracketed by its two hooks. For a copy, the owner
// decides: a selection reaching past the window is built by the history view, any other by the
// base class. rangeText() stands apart, using only the document it is given.
KivHistoryWindowView::KivHistoryWindowView(KivMessageHistoryViewPrivate *owner, QWidget *parent)
    : KivRichTextBrowserView(parent)
    , owner(owner)
{
    // The menu's Copy and Select all are about the whole history, not the window.
    KivViewPrivate *d = KivViewPrivate::of(this);
    // Both history ends can lie beyond the same edge of the window, where they map to one position
    // and the cursor selects nothing; selActive still reports the selection.
    d->onHasSelection = [this, owner] { return owner->selActive || textCursor().hasSelection(); };
    d->onCopy = [owner] { owner->q->copy(); };
    d->onSelectAll = [owner] { owner->q->selectAll(); };
}

KivHistoryWindowView::~KivHistoryWindowView() = default;

QString KivHistoryWindowView::rangeText(const QTextDocument *doc, int from, int to)
{
    QString text;
    if (to <= from)
        return text;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        // Only a block that starts after the range does gets a newline. With "ab" at 0 and "cd" at
        // 3, 1 to 5 gives "b", newline, "cd", while 1 to 3 gives just "b".
        if (block.position() > from)
            text += QLatin1Char('\n');
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = qMax(from, fragment.position());
            const int end = qMin(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            const KivOleControlFormat format(fragment.charFormat());
            if (format.isValid()) {
                if (KivOleControlInterface *control = format.control()) {
                    // Neighbouring characters with equal formats share a fragment, so a control is
                    // described once per character in range, not once per fragment.
                    for (int i = start; i < end; ++i)
                        text += QLatin1Char('[') + control->describe() + QLatin1Char(']');
                }
                continue;
            }
            QString piece = fragment.text().mid(start - fragment.position(), end - start);
            piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
            piece.remove(QChar::ObjectReplacementCharacter);
            text += piece;
        }
    }
    return text;
}

QMimeData *KivHistoryWindowView::windowMimeData() const
{
    return KivRichTextBrowserView::createMimeDataFromSelection();
}

void KivHistoryWindowView::resizeEvent(QResizeEvent *e)
{
    // The owner must note the top message and offset before the base class wraps the text to the
    // new width; afterwards it measures again and restores them.
    owner->beforeResize();
    KivRichTextBrowserView::resizeEvent(e);
    owner->afterResize();
}

void KivHistoryWindowView::scrollContentsBy(int dx, int dy)
{
    // A scroll that goes with rewritten text (a jump, a slide) shows other
    // text: moving the old pixels and the controls' widgets would only be
    // undone. The controls shown are placed again as they are painted.
    if (owner->rewriting) {
        viewport()->update();
        // The base class is skipped here, so the input method has to be told separately that the
        // caret moved on screen.
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
        return;
    }
    KivRichTextBrowserView::scrollContentsBy(dx, dy);
}

QMimeData *KivHistoryWindowView::createMimeDataFromSelection() const
{
    if (owner->selectionReachesOut())
        return owner->q->createSelectionMimeData();
    return KivRichTextBrowserView::createMimeDataFromSelection();
}
