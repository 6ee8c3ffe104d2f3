#include "KivContextMenuKeys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTextEdit>

KivContextMenuKeys::KivContextMenuKeys(QTextEdit *view)
    : QObject(view)
    , view(view)
{
    view->installEventFilter(this);
}

KivContextMenuKeys::~KivContextMenuKeys() = default;

QPoint KivContextMenuKeys::menuPosition(const QTextEdit *view)
{
    const QRect caret = view->cursorRect();
    const QRect area = view->viewport()->rect();
    return QPoint(qBound(area.left(), caret.left(), area.right()), qBound(area.top(), caret.bottom() + 1, area.bottom()));
}

bool KivContextMenuKeys::openMenu()
{
    // A client that chose another policy keeps what that policy does.
    if (view->contextMenuPolicy() != Qt::CustomContextMenu)
        return false;
    Q_EMIT view->customContextMenuRequested(menuPosition(view));
    return true;
}

bool KivContextMenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
            || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))
            return openMenu();
    } else if (event->type() == QEvent::ContextMenu
               && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        // X11 turns the Menu key into such an event too, placed at the mouse or at
        // the widget's middle rather than at the text cursor.
        return openMenu();
    }
    return QObject::eventFilter(watched, event);
}
