// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVCONTEXTMENUKEYS_H
#define KIVCONTEXTMENUKEYS_H

#include <QPoint>

class QEvent;
class QTextEdit;

/**
 * Opens a view's context menu from the keyboard (the Menu key, Shift+F10) at the
 * text cursor, through the same request a right click makes. The view's private
 * object hands it the view's key and context-menu events.
 */
class KivContextMenuKeys
{
public:
    KivContextMenuKeys() = delete;

    /**
     * Where a menu opened from the keyboard stands, in viewport coordinates: below
     * the text cursor, kept inside the viewport when the cursor is scrolled away.
     */
    static QPoint menuPosition(const QTextEdit *view);

    /** Whether @p event, one of @p view's, asks for the menu from the keyboard. */
    static bool opensMenu(const QTextEdit *view, const QEvent *event);
    /** Asks @p view for its menu at menuPosition(); false where its policy is not ours. */
    static bool openMenu(QTextEdit *view);
};

#endif // KIVCONTEXTMENUKEYS_H
