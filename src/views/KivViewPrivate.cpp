// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "KivViewPrivate.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QWidget>

#include "KivRichTextBase.h"
#include "KivRichTextBrowserView.h"
#include "document/KivTextDocument.h"
#include "accessibility/KivAccessibleView.h"
#include "views/KivContextMenuKeys.h"
#include "views/KivLinkNavigator.h"

namespace {

// The view's document pointer, which the exported class keeps protected.
struct DocumentAccess : KivRichTextBase
{
    static KivTextDocument *of(const KivRichTextBase *view) { return view->*(&DocumentAccess::textDocument); }
};

} // namespace

KivViewPrivate::KivViewPrivate(KivRichTextBase *view, bool oleControlsOnly)
    : QObject(view)
    , owner(view)
{
    setObjectName(QStringLiteral("kiv_view_private"));
    textDocument = new KivTextDocument(this, oleControlsOnly);
    textDocument->controlHandler()->setSite(this);
    // What a client's subclass supplies for a name of the HTML goes first.
    textDocument->setResourceSupplier([view](int type, const QUrl &name) { return view->loadResource(type, name); });
    textDocument->setPixelRatioSource([view] { return view->viewport()->devicePixelRatioF(); });
    view->installEventFilter(this);
    watchViewport();
    // A screen reader learns of the focused link and the shown controls from here.
    static const bool told = [] {
        KivAccessibleView::LinkFocus focus;
        focus.focusedLink = [](const QWidget *view) {
            const KivLinkNavigator *navigator = KivLinkNavigator::of(view);
            return navigator ? navigator->focusedLinkPosition() : -1;
        };
        focus.focusLinkAt = [](QWidget *view, int position) {
            KivLinkNavigator *navigator = KivLinkNavigator::of(view);
            return navigator && navigator->focusLinkAt(position);
        };
        focus.shownControlWidgets = [](const QWidget *view) {
            const KivViewPrivate *d = KivViewPrivate::of(view);
            return d ? d->shownControlWidgets() : QVector<QWidget *>();
        };
        KivAccessibleView::setLinkFocus(focus);
        return true;
    }();
    Q_UNUSED(told)
}

KivViewPrivate::~KivViewPrivate()
{
    // The document outlives nothing of ours that it could call.
    textDocument->controlHandler()->setSite(nullptr);
}

KivViewPrivate *KivViewPrivate::of(const QWidget *view)
{
    const auto *base = qobject_cast<const KivRichTextBase *>(view);
    KivTextDocument *document = base ? DocumentAccess::of(base) : nullptr;
    return document ? static_cast<KivViewPrivate *>(document->parent()) : nullptr;
}

bool KivViewPrivate::hasSelection() const
{
    return onHasSelection ? onHasSelection() : owner->textCursor().hasSelection();
}

void KivViewPrivate::copy() const
{
    if (onCopy)
        onCopy();
    else
        owner->copy();
}

void KivViewPrivate::selectAll() const
{
    if (onSelectAll)
        onSelectAll();
    else
        owner->selectAll();
}

QVector<QWidget *> KivViewPrivate::shownControlWidgets() const
{
    QVector<QWidget *> shown;
    for (QWidget *widget : live) {
        if (widget->isVisible())
            shown.append(widget);
    }
    return shown;
}

void KivViewPrivate::disableLinkNavigation()
{
    linkNavigator.reset();
}

void KivViewPrivate::detachFromView()
{
    detached = true;
    linkNavigator.reset();
    onToolTip = nullptr;
    onMouseLeft = nullptr;
    owner->removeEventFilter(this);
    if (watchedViewport)
        watchedViewport->removeEventFilter(this);
}

void KivViewPrivate::keepInteractionFlags()
{
    keepsInteractionFlags = true;
    interactionFlags = int(owner->textInteractionFlags());
}

void KivViewPrivate::enableLinkNavigation(KivRichTextBrowserView *browser)
{
    linkNavigator = std::make_unique<KivLinkNavigator>(browser, textDocument->controlHandler());
}

void KivViewPrivate::beginAppend()
{
    if (!appendPosition.isNull()) {
        // The last append never ended: its edit block would keep every later
        // message from being laid out.
        QTextCursor(textDocument).endEditBlock();
        endAppend();
    }
    // Kept as cursors that move with text put before them, but not with text put
    // at them: a caret at the end stays there, and one after a message put in
    // before it stays on the same character (the link the keyboard is on).
    const QTextCursor cursor = owner->textCursor();
    appendAnchor = QTextCursor(owner->document());
    appendAnchor.setPosition(cursor.anchor());
    appendAnchor.setKeepPositionOnInsert(true);
    appendPosition = QTextCursor(owner->document());
    appendPosition.setPosition(cursor.position());
    appendPosition.setKeepPositionOnInsert(true);
}

void KivViewPrivate::endAppend()
{
    if (appendPosition.isNull())
        return;
    const int last = owner->document()->characterCount() - 1;
    const int anchor = qMin(appendAnchor.position(), last);
    const int position = qMin(appendPosition.position(), last);
    appendAnchor = appendPosition = QTextCursor();
    QTextCursor cursor = owner->textCursor();
    if (cursor.anchor() == anchor && cursor.position() == position)
        return;
    // A cursor at the end was carried along by the insertion. Put back without
    // the scroll that setting a text cursor makes.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    QScrollBar *hbar = owner->horizontalScrollBar();
    QScrollBar *vbar = owner->verticalScrollBar();
    const int h = hbar->value();
    const int v = vbar->value();
    owner->setTextCursor(cursor);
    hbar->setValue(h);
    vbar->setValue(v);
}

qreal KivViewPrivate::controlWidth() const
{
    return owner->viewport()->width();
}

bool KivViewPrivate::isSelected(int position) const
{
    const QTextCursor cursor = owner->textCursor();
    return cursor.selectionStart() <= position && position < cursor.selectionEnd();
}

QWidget *KivViewPrivate::parking()
{
    if (!parkingWidget) {
        parkingWidget = new QWidget(owner);
        parkingWidget->setObjectName(QStringLiteral("kiv_parked_controls"));
        parkingWidget->hide();
    }
    return parkingWidget;
}

void KivViewPrivate::placeWidget(QWidget *widget, const QRectF &rect)
{
    QWidget *viewport = owner->viewport();
    const QPointF scroll(owner->horizontalScrollBar()->value(), owner->verticalScrollBar()->value());
    if (widget->parentWidget() != viewport) {
        widget->setParent(viewport);
        live.insert(widget);
    }
    widget->move((rect.topLeft() - scroll).toPoint());
    widget->setVisible(true);
}

void KivViewPrivate::parkWidget(QWidget *widget)
{
    live.remove(widget);
    widget->hide();
    if (widget->parentWidget() != parking())
        widget->setParent(parking());
}

bool KivViewPrivate::holdsFocus(const QWidget *widget) const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

void KivViewPrivate::hideWidgets()
{
    // Parked widgets are hidden already; the one with the keyboard focus stays,
    // hiding it would send the focus elsewhere.
    for (QWidget *widget : qAsConst(live)) {
        if (!holdsFocus(widget))
            widget->hide();
    }
}

void KivViewPrivate::forgetWidget(const QObject *widget)
{
    live.remove(static_cast<QWidget *>(const_cast<QObject *>(widget)));
}

void KivViewPrivate::parkFarWidgets()
{
    // Far widgets are hidden; widgets within a viewport's height of the visible
    // area stay shown, so that a short scroll moves them along as Qt moves any
    // child. Hidden ones stay children of the viewport up to a budget (showing
    // one again is cheap, reparenting is not); beyond it they are parked.
    constexpr int LiveBudget = 32;
    QWidget *viewport = owner->viewport();
    const int margin = viewport->height();
    const QRect near = viewport->rect().adjusted(0, -margin, 0, margin);
    QVector<QWidget *> far;
    for (QWidget *widget : qAsConst(live)) {
        if (!widget->geometry().intersects(near) && !holdsFocus(widget)) {
            widget->hide();
            far.append(widget);
        }
    }
    for (int i = 0; i < far.size() && live.size() > LiveBudget; ++i)
        parkWidget(far.at(i));
}

void KivViewPrivate::watchViewport()
{
    QWidget *viewport = owner->viewport();
    if (watchedViewport == viewport)
        return;
    if (watchedViewport) {
        // A replaced viewport is deleted with its children: the widgets of
        // controls wait in the parking until drawn on the new one.
        const QSet<QWidget *> shown = live;
        for (QWidget *widget : shown)
            parkWidget(widget);
        watchedViewport->removeEventFilter(this);
    }
    watchedViewport = viewport;
    viewport->installEventFilter(this);
}

void KivViewPrivate::watchChild(QWidget *child)
{
    child->installEventFilter(this);
    for (QWidget *inner : child->findChildren<QWidget *>())
        inner->installEventFilter(this);
}

bool KivViewPrivate::eventFilter(QObject *watched, QEvent *event)
{
    bool handled = false;
    if (detached)
        return false;
    if (watched == owner)
        handled = viewEvent(event);
    else if (watched == watchedViewport)
        handled = viewportEvent(event);
    else if (watched->isWidgetType())
        handled = controlWidgetEvent(static_cast<QWidget *>(watched), event);
    return handled || QObject::eventFilter(watched, event);
}

bool KivViewPrivate::viewEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // setViewport(): the new viewport is the view's child before the old one goes.
        if (static_cast<QChildEvent *>(event)->child() == owner->viewport())
            watchViewport();
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        // A widget with a palette of its own hears of the application's new
        // palette only as ApplicationPaletteChange; the style's default follows that one.
        textDocument->followStyleLinkColor();
        break;
    case QEvent::ReadOnlyChange:
        // setReadOnly() has set its own flags when it sends the change.
        if (keepsInteractionFlags)
            owner->setTextInteractionFlags(Qt::TextInteractionFlags(interactionFlags));
        break;
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
        if (contextMenuKeys && KivContextMenuKeys::opensMenu(owner, event))
            return KivContextMenuKeys::openMenu(owner);
        break;
    default:
        break;
    }
    return linkNavigator && linkNavigator->viewEvent(event);
}

bool KivViewPrivate::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // Far widgets are parked before each paint, so that the scrolls after it
        // move only the few near the visible area.
        if (!live.isEmpty())
            parkFarWidgets();
        break;
    case QEvent::ToolTip:
        // Qt asks for a tooltip after its usual delay, so link targets show with
        // the same timing as every other tooltip of the desktop.
        if (onToolTip)
            return onToolTip(static_cast<QHelpEvent *>(event));
        break;
    case QEvent::Leave:
        if (onMouseLeft)
            onMouseLeft();
        break;
    case QEvent::ChildAdded:
        // Moving into a child, the viewport sees no leave: the child's enter
        // tells. Tab in a control's widget is seen there too.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watchChild(child);
        break;
    default:
        break;
    }
    if (linkNavigator)
        linkNavigator->viewportEvent(event);
    return false;
}

bool KivViewPrivate::controlWidgetEvent(QWidget *child, QEvent *event)
{
    QWidget *viewport = owner->viewport();
    if (!viewport->isAncestorOf(child))
        return false;
    if (event->type() == QEvent::Enter && child->parentWidget() == viewport && onMouseLeft)
        onMouseLeft();
    return linkNavigator && linkNavigator->controlEvent(child, event);
}
