// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivLinkNavigator.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPen>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleHintReturnVariant>
#include <QStyleOption>

#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"
#include "document/KivTextDocument.h"
#include "objects/KivOleControlHandler.h"
#include "accessibility/KivAccessibleView.h"
#include "document/KivDocumentItems.h"
#include "views/KivViewPrivate.h"

namespace {

// Marks the view's extra selection that is our focus frame, among the client's.
constexpr int FocusFrameProperty = QTextFormat::UserProperty + 0x6b;

// The widgets under @p root (itself included) that take focus by Tab, in focus
// chain order.
QList<QWidget *> tabStopsIn(QWidget *root, bool shownOnly)
{
    QList<QWidget *> stops;
    int remaining = root->findChildren<QWidget *>().size() + 1;
    QWidget *w = root;
    do {
        if (w == root || root->isAncestorOf(w)) {
            --remaining;
            if ((w->focusPolicy() & Qt::TabFocus) && (!shownOnly || (w->isEnabled() && w->isVisibleTo(root))))
                stops << w;
        }
        w = w->nextInFocusChain();
    } while (w && w != root && remaining > 0);
    return stops;
}

bool isTabKey(const QKeyEvent *key, bool *forward)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
        *forward = false;
        return true;
    }
    if (key->key() == Qt::Key_Tab) {
        *forward = true;
        return true;
    }
    return false;
}

} // namespace

KivLinkNavigator::KivLinkNavigator(KivRichTextBrowserView *view, KivOleControlHandler *controls)
    : view(view)
    , controls(controls)
    , focused(QApplication::focusWidget())
{
    // Where the focus came from, known before the widget it goes to hears of it:
    // focusChanged() comes after the focus events.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        previousFocus = old;
        focused = now;
    });
    // The reader moving the caret takes the focus off the link. An edit of the
    // document moves the caret and the link alike, and the link keeps the focus
    // unless its own text went.
    connect(view, &QTextEdit::cursorPositionChanged, this, [this] {
        if (focusedLink.isNull())
            return;
        if (!focusedLink.hasSelection() || focusedLink.document() != this->view->document()
            || this->view->textCursor().position() != focusedLink.selectionStart())
            clearFocusedLink();
    });
}

KivLinkNavigator::~KivLinkNavigator() = default;

KivLinkNavigator *KivLinkNavigator::of(const QWidget *view)
{
    const KivViewPrivate *d = KivViewPrivate::of(view);
    return d ? d->navigator() : nullptr;
}

int KivLinkNavigator::focusedLinkPosition() const
{
    return focusedLink.isNull() || !focusedLink.hasSelection() ? -1 : focusedLink.selectionStart();
}

int KivLinkNavigator::focusedLinkLength() const
{
    return focusedLinkPosition() < 0 ? 0 : focusedLink.selectionEnd() - focusedLink.selectionStart();
}

QString KivLinkNavigator::focusedLinkTarget() const
{
    const int position = focusedLinkPosition();
    if (position < 0)
        return QString();
    const KivDocumentItems &index = items();
    const int at = index.indexAt(position);
    const KivDocumentItems::Item *item = at >= 0 ? &index.items()[size_t(at)] : nullptr;
    return item && item->kind == KivDocumentItems::Item::Link && item->position == position ? item->target : QString();
}

bool KivLinkNavigator::focusLinkAt(int position)
{
    const KivDocumentItems &index = items();
    const int at = index.indexAt(position);
    if (at < 0 || index.items()[size_t(at)].kind != KivDocumentItems::Item::Link)
        return false;
    const KivDocumentItems::Item item = index.items()[size_t(at)];
    return focusItem(item, true);
}

const KivDocumentItems &KivLinkNavigator::items() const
{
    // Another document a client gave the view is read whole, each time.
    if (const KivDocumentItems *kept = KivTextDocument::itemsOf(view->document()))
        return *kept;
    foreign = std::make_unique<KivDocumentItems>(view->document());
    return *foreign;
}

QWidget *KivLinkNavigator::focusOrigin(const QWidget *target) const
{
    // Whether focusChanged() came before the focus event or not.
    return focused == target ? previousFocus.data() : focused.data();
}

bool KivLinkNavigator::isInside(const QWidget *widget) const
{
    return widget && (widget == view || view->isAncestorOf(widget));
}

KivOleControlInterface *KivLinkNavigator::controlOf(const QWidget *widget) const
{
    return view->viewport()->isAncestorOf(widget) ? controls->controlOf(widget) : nullptr;
}

void KivLinkNavigator::setFocusedLink(int position, int length)
{
    focusedLink = QTextCursor(view->document());
    focusedLink.setPosition(position);
    focusedLink.setPosition(position + length, QTextCursor::KeepAnchor);
    // The text cursor goes to the link too: the view scrolls to it (setting the
    // cursor does that), and the keyboard's context menu opens there.
    QTextCursor caret = view->textCursor();
    caret.setPosition(position);
    const QTextCursor keep = focusedLink;
    view->setTextCursor(caret);
    focusedLink = keep;
    updateFocusFrame();
    // A screen reader follows the focus to the link and reads it.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *link = KivAccessibleView::linkAt(view, position)) {
            QAccessibleEvent focus(link, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void KivLinkNavigator::clearFocusedLink()
{
    if (focusedLink.isNull())
        return;
    focusedLink = QTextCursor();
    updateFocusFrame();
}

void KivLinkNavigator::updateFocusFrame()
{
    QList<QTextEdit::ExtraSelection> selections = view->extraSelections();
    for (int i = selections.size() - 1; i >= 0; --i) {
        if (selections.at(i).format.hasProperty(FocusFrameProperty))
            selections.removeAt(i);
    }
    if (focusedLinkPosition() >= 0) {
        // The style's own focus indicator for text, as QTextBrowser draws it.
        QStyleOption option;
        option.initFrom(view);
        QStyleHintReturnVariant hint;
        view->style()->styleHint(QStyle::SH_TextControl_FocusIndicatorTextCharFormat, &option, view, &hint);
        QTextEdit::ExtraSelection frame;
        frame.format = qvariant_cast<QTextFormat>(hint.variant).toCharFormat();
        if (!frame.format.hasProperty(QTextFormat::OutlinePen))
            frame.format.setProperty(QTextFormat::OutlinePen, QPen(view->palette().color(QPalette::Text), 1, Qt::DotLine));
        frame.format.setProperty(FocusFrameProperty, true);
        frame.cursor = focusedLink;
        selections.append(frame);
    }
    view->setExtraSelections(selections);
}

bool KivLinkNavigator::focusItem(const KivDocumentItems::Item &item, bool forward)
{
    const QScopedValueRollback<bool> moving(movingFocus, true);
    if (item.kind == KivDocumentItems::Item::Link) {
        if (!view->hasFocus())
            view->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        setFocusedLink(item.position, item.length);
        return true;
    }
    QWidget *widget = item.kind == KivDocumentItems::Item::Control ? controls->widgetOf(item.control) : nullptr;
    if (!widget)
        return false;
    const QList<QWidget *> stops = tabStopsIn(widget, true);
    if (stops.isEmpty())
        return false;
    // A control off screen is hidden until its character is drawn: bring it into
    // view and show it where it stood, the next paint places it exactly.
    QTextCursor caret = view->textCursor();
    caret.setPosition(item.position);
    clearFocusedLink();
    view->setTextCursor(caret);
    widget->show();
    (forward ? stops.first() : stops.last())->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool KivLinkNavigator::moveFocus(bool forward, int from, KivOleControlInterface *fromControl)
{
    const KivDocumentItems &index = items();
    const std::vector<KivDocumentItems::Item> &all = index.items();
    const int count = int(all.size());
    if (fromControl) {
        const int position = controls->positionOf(fromControl);
        if (position >= 0)
            from = position;
    }
    // Found from the position, as QTextBrowser finds the next anchor from the cursor.
    int start = index.firstFrom(from + 1);
    if (!forward)
        start = index.firstFrom(from) - 1;
    for (int i = start; i >= 0 && i < count; i += forward ? 1 : -1) {
        // Copied: focusing may reach code that reads the index again.
        const KivDocumentItems::Item item = all[size_t(i)];
        if (focusItem(item, forward))
            return true;
    }
    focusOutside(forward);
    return true;
}

void KivLinkNavigator::focusFirst(bool forward)
{
    const std::vector<KivDocumentItems::Item> &all = items().items();
    const int count = int(all.size());
    for (int i = forward ? 0 : count - 1; i >= 0 && i < count; i += forward ? 1 : -1) {
        const KivDocumentItems::Item item = all[size_t(i)];
        if (focusItem(item, forward))
            break;
    }
}

void KivLinkNavigator::focusOutside(bool forward)
{
    clearFocusedLink();
    QWidget *w = view;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == view)
            return;
        if (!isInside(w) && w->window() == view->window() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisible() && !w->isAncestorOf(view)) {
            const QScopedValueRollback<bool> moving(movingFocus, true);
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (true);
}

void KivLinkNavigator::placeInFocusChain(QWidget *widget)
{
    // Reparented widgets join the end of the window's focus chain, after every
    // widget that follows the view; they belong right after it.
    QWidget *previous = lastPlaced && isInside(lastPlaced) ? lastPlaced.data() : view;
    for (QWidget *stop : tabStopsIn(widget, false)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    lastPlaced = previous;
}

bool KivLinkNavigator::tabInControl(QWidget *focused, bool forward)
{
    KivOleControlInterface *control = controlOf(focused);
    if (!control)
        return false;
    const QList<QWidget *> stops = tabStopsIn(controls->widgetOf(control), true);
    int at = -1;
    for (int i = 0; i < stops.size() && at < 0; ++i) {
        if (stops.at(i) == focused || stops.at(i)->isAncestorOf(focused))
            at = i;
    }
    const int next = at + (forward ? 1 : -1);
    if (at >= 0 && next >= 0 && next < stops.size()) {
        const QScopedValueRollback<bool> moving(movingFocus, true);
        stops.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return moveFocus(forward, -1, control);
}

bool KivLinkNavigator::viewEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        bool forward = true;
        if (isTabKey(key, &forward)) {
            const int at = focusedLinkPosition();
            const int caret = view->textCursor().position();
            return moveFocus(forward, at >= 0 ? at : (forward ? caret - 1 : caret), nullptr);
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && focusedLinkPosition() >= 0) {
            // The click's own way: the view's slot, the hook, the URL helper.
            Q_EMIT view->linkClicked(focusedLinkTarget());
            return true;
        }
    } else if (type == QEvent::FocusIn && !movingFocus) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !isInside(focusOrigin(view)))
            focusFirst(reason == Qt::TabFocusReason);
    } else if (type == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !movingFocus)
            clearFocusedLink();
    }
    return false;
}

void KivLinkNavigator::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child) {
            // The child's focus chain is moved after this event.
            QPointer<QWidget> added(child);
            QMetaObject::invokeMethod(this, [this, added] {
                if (added && added->parentWidget() == view->viewport())
                    placeInFocusChain(added);
            }, Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        clearFocusedLink();
    }
}

bool KivLinkNavigator::controlEvent(QWidget *widget, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        bool forward = true;
        if (isTabKey(static_cast<QKeyEvent *>(event), &forward))
            return tabInControl(widget, forward);
    } else if (event->type() == QEvent::FocusIn && !movingFocus && !isInside(focusOrigin(widget))) {
        // Shift+Tab from the widget after the view lands on the last control's
        // widget; a link after that control comes first.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            focusFirst(reason == Qt::TabFocusReason);
    }
    return false;
}
