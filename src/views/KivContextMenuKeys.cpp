// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivContextMenuKeys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTextEdit>

QPoint KivContextMenuKeys::menuPosition(const QTextEdit *view)
{
    const QRect caret = view->cursorRect();
    const QRect area = view->viewport()->rect();
    return QPoint(qBound(area.left(), caret.left(), area.right()), qBound(area.top(), caret.bottom() + 1, area.bottom()));
}

bool KivContextMenuKeys::openMenu(QTextEdit *view)
{
    // A client that chose another policy keeps what that policy does.
    if (view->contextMenuPolicy() != Qt::CustomContextMenu)
        return false;
    Q_EMIT view->customContextMenuRequested(menuPosition(view));
    return true;
}

bool KivContextMenuKeys::opensMenu(const QTextEdit *view, const QEvent *event)
{
    Q_UNUSED(view)
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        return (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
            || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    }
    // X11 turns the Menu key into such an event too, placed at the mouse or at
    // the widget's middle rather than at the text cursor.
    return event->type() == QEvent::ContextMenu
        && static_cast<const QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
}
