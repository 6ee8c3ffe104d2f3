// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVLINKNAVIGATOR_H
#define KIVLINKNAVIGATOR_H

#include <QObject>
#include <QPointer>
#include <QTextCursor>

#include <memory>

#include "document/KivDocumentItems.h"

class KivOleControlHandler;
class KivOleControlInterface;
class KivRichTextBrowserView;
class QEvent;
class QWidget;

/**
 * Keyboard access to a browser view's links and hosted controls.
 *
 * Tab and Shift+Tab walk the links and the focusable widgets of hosted controls
 * in the order they stand in the text, then on to the widgets before or after
 * the view. The focused link shows the style's focus frame; Enter or Space opens
 * it exactly as a click does, through linkClicked(). Mouse handling and the
 * view's text interaction flags are left alone: links are recognised by their
 * format, as the mouse handlers recognise them. The view's private object owns
 * it and hands it the events of the view, the viewport and the controls' widgets.
 */
class KivLinkNavigator : public QObject
{
    Q_OBJECT

public:
    KivLinkNavigator(KivRichTextBrowserView *view, KivOleControlHandler *controls);
    ~KivLinkNavigator() override;

    /** The navigator of @p view, or nullptr. */
    static KivLinkNavigator *of(const QWidget *view);

    /** An event of the view; true when it was used up. */
    bool viewEvent(QEvent *event);
    /** An event of the view's viewport. */
    void viewportEvent(QEvent *event);
    /** An event of @p widget, inside the viewport (a control's); true when it was used up. */
    bool controlEvent(QWidget *widget, QEvent *event);

    /** The focused link's first position and length; -1 and 0 when none has the focus. */
    int focusedLinkPosition() const;
    int focusedLinkLength() const;
    /** The focused link's address; empty when none has the focus. */
    QString focusedLinkTarget() const;

    /** Gives the link at document position @p position the keyboard focus. */
    bool focusLinkAt(int position);

private:
    bool moveFocus(bool forward, int from, KivOleControlInterface *fromControl);
    /** Focuses @p item (a link or a control's first or last tab stop); false where it takes no focus. */
    bool focusItem(const KivDocumentItems::Item &item, bool forward);
    /** Focuses the first item (the last when going back) that takes the focus. */
    void focusFirst(bool forward);
    void focusOutside(bool forward);
    void setFocusedLink(int position, int length);
    void clearFocusedLink();
    void updateFocusFrame();
    void placeInFocusChain(QWidget *widget);
    bool tabInControl(QWidget *focused, bool forward);
    KivOleControlInterface *controlOf(const QWidget *widget) const;
    bool isInside(const QWidget *widget) const;
    const KivDocumentItems &items() const;
    /** Where the focus that @p target is receiving comes from. */
    QWidget *focusOrigin(const QWidget *target) const;

    KivRichTextBrowserView *view;
    KivOleControlHandler *const controls;
    QTextCursor focusedLink;
    // The focus widget as of the last change: while a focus event is delivered,
    // the one the focus comes from.
    QPointer<QWidget> focused;
    QPointer<QWidget> previousFocus;
    QPointer<QWidget> lastPlaced;
    bool movingFocus = false;
    mutable std::unique_ptr<KivDocumentItems> foreign;
};

#endif // KIVLINKNAVIGATOR_H
