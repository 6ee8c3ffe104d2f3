// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVVIEWPRIVATE_H
#define KIVVIEWPRIVATE_H

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextCursor>

#include <functional>
#include <memory>

#include "objects/KivOleControlHandler.h"

class KivLinkNavigator;
class KivRichTextBase;
class KivRichTextBrowserView;
class KivTextDocument;
class QHelpEvent;
class QWidget;

/**
 * The state of one view that the exported classes cannot hold, their layout
 * being fixed: its settings, its helpers and the widget half of its hosted
 * controls. A child of the view, made first in the base constructor; the view's
 * document is its child, so that the view reaches it through the document
 * pointer it has (of()).
 *
 * It watches the view and its viewport with one event filter each and hands
 * every event on to the member that wants it; the widgets of hosted controls
 * are watched by the viewport's filter too.
 */
class KivViewPrivate : public QObject, public KivControlSite
{
    Q_OBJECT

public:
    /** Makes the private object of @p view and the view's document. */
    KivViewPrivate(KivRichTextBase *view, bool oleControlsOnly);
    ~KivViewPrivate() override;

    /** The private object of @p view, or nullptr when it is not one of the library's views. */
    static KivViewPrivate *of(const QWidget *view);

    KivRichTextBase *view() const { return owner; }
    KivTextDocument *document() const { return textDocument; }

    // Settings; every default is the behaviour without them.
    bool showLinkTargets = false;
    bool linkClickTolerance = false;
    bool pictureFileTransfer = false;
    /** The plain-text form of a copy names objects instead of carrying U+FFFC. */
    bool plainTextObjectNames = true;
    int contextMenuActions = 0;

    // The link run the mouse rests on, [linkStart, linkEnd), -1 when none.
    int linkStart = -1;
    int linkEnd = -1;
    QString linkHref;

    // A left press on a picture that may become a drag of its file.
    QString dragPicture;
    QPoint dragStart;

    /** Answers a tooltip request over the viewport; true when it showed a tip. */
    std::function<bool(QHelpEvent *)> onToolTip;
    /** The mouse left the viewport's own area: out of it, or into a child widget (a hosted control). */
    std::function<void()> onMouseLeft;
    /**
     * Where the view shows a window onto something longer, the selection is the
     * longer one's: whether there is one, and what the context menu's Copy and
     * Select all do. Unset, the text edit's own.
     */
    std::function<bool()> onHasSelection;
    std::function<void()> onCopy;
    std::function<void()> onSelectAll;
    /** What the context menu asks: the hooks above where set, the text edit's own otherwise. */
    bool hasSelection() const;
    void copy() const;
    void selectAll() const;

    /** The Menu key and Shift+F10 open the view's context menu at the text cursor. */
    void enableContextMenuKeys() { contextMenuKeys = true; }
    /** Keeps the view's text interaction flags of now across setReadOnly(). */
    void keepInteractionFlags();
    /** Tab walks the links and controls of @p browser, which this object belongs to. */
    void enableLinkNavigation(KivRichTextBrowserView *browser);
    /** Ends the keyboard access to links: the browser part of the view is going. */
    void disableLinkNavigation();
    /** The view is being destroyed: no event of it or of its children is looked at any more. */
    void detachFromView();
    /** The widgets of hosted controls shown now. */
    QVector<QWidget *> shownControlWidgets() const;
    /** The keyboard access to links; nullptr for a view without it. */
    KivLinkNavigator *navigator() const { return linkNavigator.get(); }

    /**
     * An append begins: the view's cursor and selection as they are now are what
     * endAppend() leaves. An append left open (an exception in between) is
     * closed first.
     */
    void beginAppend();
    /** The append ends: the view's cursor and selection go back to where they were. */
    void endAppend();

    // KivControlSite
    qreal controlWidth() const override;
    bool isSelected(int position) const override;
    void placeWidget(QWidget *widget, const QRectF &rect) override;
    void parkWidget(QWidget *widget) override;
    void hideWidgets() override;
    void forgetWidget(const QObject *widget) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchViewport();
    void watchChild(QWidget *child);
    bool viewEvent(QEvent *event);
    bool viewportEvent(QEvent *event);
    bool controlWidgetEvent(QWidget *child, QEvent *event);
    bool openContextMenuFromKeys(QEvent *event);
    QWidget *parking();
    void parkFarWidgets();
    bool holdsFocus(const QWidget *widget) const;

    KivRichTextBase *const owner;
    KivTextDocument *textDocument = nullptr;
    QPointer<QWidget> watchedViewport;
    QPointer<QWidget> parkingWidget;
    // Widgets of controls that are children of the viewport.
    QSet<QWidget *> live;
    std::unique_ptr<KivLinkNavigator> linkNavigator;
    bool contextMenuKeys = false;
    bool detached = false;
    bool keepsInteractionFlags = false;
    int interactionFlags = 0;
    // The view's cursor when the open append began; null when none is open.
    QTextCursor appendAnchor;
    QTextCursor appendPosition;
};

#endif // KIVVIEWPRIVATE_H
