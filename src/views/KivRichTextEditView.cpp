// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivRichTextEditView.h"

#include "KivQtCompat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTextCursor>
#include <QToolTip>

#include "CusShadowMenu.h"
#include "MultiLang.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "clipboard/KivPasteForms.h"
#include "clipboard/KivPictureFiles.h"
#include "trust/KivLinkAddress.h"
#include "objects/KivLinkTextFormat.h"
#include "views/KivViewPrivate.h"
#include "views/KivContextMenuKeys.h"

namespace {

constexpr int TooltipDelayMs = 500;

// The client's own table first; a text it has no entry for (the key comes back
// as it is) goes to Qt's translators.
QString menuText(const char *key)
{
    const char *text = Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage)->trans(key);
    if (text != key)
        return QString::fromUtf8(text);
    return QCoreApplication::translate("KivRichTextEditView", key);
}

// A press or double click on a thumbnail answers the zoom tip: one still due
// would pop up over whatever the click opens.
void cancelZoomTip(QTimer &timer)
{
    timer.stop();
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

// The ready actions that apply to @p context, children of @p menu.
void addReadyActions(KivRichTextEditView *view, QMenu *menu, const KivContextMenuContext &context,
                     KivRichTextEditView::ContextMenuActions actions)
{
    QList<QAction *> items;
    const QString link = context.linkTarget();
    if (actions.testFlag(KivRichTextEditView::CopyLinkAddressAction) && !link.isEmpty()) {
        auto *copyLink = new QAction(menuText(QT_TRANSLATE_NOOP("KivRichTextEditView", "Copy link address")), menu);
        QObject::connect(copyLink, &QAction::triggered, view,
                         [link] { QGuiApplication::clipboard()->setText(KivLinkAddress::linkAddress(link)); });
        items << copyLink;
    }
    // Only a picture: the context names none where the file is something else.
    const QString picture = context.pictureFile();
    if (!picture.isEmpty()) {
        if (actions.testFlag(KivRichTextEditView::CopyPictureAction)) {
            auto *copyPicture = new QAction(menuText(QT_TRANSLATE_NOOP("KivRichTextEditView", "Copy picture")), menu);
            QObject::connect(copyPicture, &QAction::triggered, view, [picture] {
                QGuiApplication::clipboard()->setMimeData(KivPictureFiles::mimeData(picture));
            });
            items << copyPicture;
        }
        if (actions.testFlag(KivRichTextEditView::SavePictureAsAction)) {
            auto *save = new QAction(menuText(QT_TRANSLATE_NOOP("KivRichTextEditView", "Save picture as\u2026")), menu);
            QObject::connect(save, &QAction::triggered, view, [view, picture] { KivPictureFiles::saveAs(view, picture); });
            items << save;
        }
    }
    if (!items.isEmpty()) {
        menu->addSeparator();
        menu->addActions(items);
    }
    if (actions.testFlag(KivRichTextEditView::SelectAllAction)) {
        menu->addSeparator();
        auto *selectAll = new QAction(menuText(QT_TRANSLATE_NOOP("KivRichTextEditView", "Select all")), menu);
        selectAll->setEnabled(!view->document()->isEmpty());
        QObject::connect(selectAll, &QAction::triggered, view, [view] { KivViewPrivate::of(view)->selectAll(); });
        menu->addAction(selectAll);
    }
}

} // namespace

KivRichTextEditView::KivRichTextEditView(QWidget *parent, bool oleControlsOnly)
    : KivRichTextBase(parent, oleControlsOnly)
    , tooltipTimer()
    , lastHoverPosition(0)
    , contextMenu(nullptr)
{
    tooltipTimer.setSingleShot(true);

    // Made before any client can connect, so the view's own handling runs first,
    // directly inside the mouse handler that emits.
    connect(&tooltipTimer, &QTimer::timeout, this, &KivRichTextEditView::slotShowImageThumbTooltip);
    connect(this, &KivRichTextEditView::imageThumbHoverd, this, &KivRichTextEditView::slotImageThumbHoverd);
    connect(this, &KivRichTextEditView::imageThumbClicked, this, &KivRichTextEditView::slotImageThumbClicked);
    connect(this, &KivRichTextEditView::imageThumbDoubleClicked, this,
            &KivRichTextEditView::slotImageThumbDoubleClicked);

    setupContextMenu();
    KivViewPrivate::of(this)->enableContextMenuKeys();
}

KivRichTextEditView::~KivRichTextEditView()
{
    tooltipTimer.stop();
}

bool KivRichTextEditView::insertImageThumb(QString &path)
{
    QTextCursor cursor = textCursor();
    const int positionBefore = cursor.position();
    const int anchorBefore = cursor.anchor();
    textDocument->insertImageThumb(&cursor, path);
    setTextCursor(cursor);
    // The insertion is silent about a path that is no readable image and then
    // leaves the cursor alone. An insertion always moves it: one place on, or
    // just past the start of the selection it replaced (which the character count
    // would miss for a one-character selection).
    return cursor.position() != positionBefore || cursor.anchor() != anchorBefore;
}

void KivRichTextEditView::setContextMenuActions(ContextMenuActions actions)
{
    KivViewPrivate::of(this)->contextMenuActions = int(actions);
}

KivRichTextEditView::ContextMenuActions KivRichTextEditView::contextMenuActions() const
{
    return ContextMenuActions(KivViewPrivate::of(this)->contextMenuActions);
}

void KivRichTextEditView::setPictureFileTransfer(bool enabled)
{
    KivViewPrivate *d = KivViewPrivate::of(this);
    d->pictureFileTransfer = enabled;
    d->dragPicture.clear();
}

bool KivRichTextEditView::pictureFileTransfer() const
{
    return KivViewPrivate::of(this)->pictureFileTransfer;
}

QMimeData *KivRichTextEditView::createPictureMimeData(const QString &path)
{
    return KivPictureFiles::mimeData(path);
}

void KivRichTextEditView::mousePressEvent(QMouseEvent *e)
{
    QPoint pt = KivQtCompat::eventPoint(e);
    const int position = cursorPositionFromPoint(pt);
    KivViewPrivate *d = KivViewPrivate::of(this);
    d->dragPicture.clear();
    if (position >= 0) {
        const QTextFormat format = formatFromPosition(position);
        if (KivImageThumbFormat(format).isValid()) {
            cancelZoomTip(tooltipTimer);
            // Pressed inside a selection, the text edit drags the selection.
            const QTextCursor cursor = textCursor();
            const bool inSelection = cursor.hasSelection() && position >= cursor.selectionStart()
                && position < cursor.selectionEnd();
            if (d->pictureFileTransfer && e->button() == Qt::LeftButton && !inSelection) {
                d->dragPicture = KivPictureFiles::pictureOf(format);
                d->dragStart = KivQtCompat::eventPoint(e);
            }
            Q_EMIT imageThumbClicked(format, KivQtCompat::eventPoint(e));
        }
    }
    QTextEdit::mousePressEvent(e);
}

void KivRichTextEditView::mouseReleaseEvent(QMouseEvent *e)
{
    KivViewPrivate::of(this)->dragPicture.clear();
    QTextEdit::mouseReleaseEvent(e);
}

void KivRichTextEditView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QPoint pt = KivQtCompat::eventPoint(e);
    const int position = cursorPositionFromPoint(pt);
    if (position < 0) {
        QTextEdit::mouseDoubleClickEvent(e);
        return;
    }
    const QTextFormat format = formatFromPosition(position);
    if (KivImageThumbFormat(format).isValid()) {
        // The double click opens the picture; selecting the object as a word
        // would only get in the way. The hook may open a viewer, which a zoom tip
        // due later would cover.
        cancelZoomTip(tooltipTimer);
        Q_EMIT imageThumbDoubleClicked(format, KivQtCompat::eventPoint(e));
        return;
    }
    // A hosted control handles its own clicks in its widget.
    if (KivOleControlFormat(format).isValid())
        return;
    QTextEdit::mouseDoubleClickEvent(e);
}

void KivRichTextEditView::mouseMoveEvent(QMouseEvent *e)
{
    QPoint pt = KivQtCompat::eventPoint(e);
    const int position = cursorPositionFromPoint(pt);
    // The format matters only on arrival at another character.
    const bool arrived = position >= 0 && position != lastHoverPosition;
    mouseMoveAt(e, position, arrived ? formatFromPosition(position) : QTextFormat());
}

void KivRichTextEditView::mouseMoveAt(QMouseEvent *e, int position, const QTextFormat &format)
{
    KivViewPrivate *d = KivViewPrivate::of(this);
    if (!d->dragPicture.isEmpty() && (e->buttons() & Qt::LeftButton)
        && (KivQtCompat::eventPoint(e) - d->dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        const QString path = d->dragPicture;
        d->dragPicture.clear();
        if (KivImageThumbHandler::isInsertablePicture(path)) {
            auto *drag = new QDrag(this);
            drag->setMimeData(KivPictureFiles::mimeData(path));
            const QVariant thumbnail = textDocument->cachedResource(QTextDocument::ImageResource,
                                                                    QUrl(path, QUrl::TolerantMode));
            if (thumbnail.userType() == QMetaType::QImage)
                drag->setPixmap(QPixmap::fromImage(thumbnail.value<QImage>()));
            drag->exec(Qt::CopyAction);
            // The drag took the release; the text edit still thinks the button is
            // down and would go on selecting.
            const QPoint point = KivQtCompat::eventPoint(e);
            QMouseEvent release(QEvent::MouseButtonRelease, point, viewport()->mapToGlobal(point), Qt::LeftButton,
                                Qt::NoButton, e->modifiers());
            QTextEdit::mouseReleaseEvent(&release);
            return;
        }
    }
    if (position < 0) {
        // lastHoverPosition is kept on purpose: going out to empty space and
        // straight back onto the same thumbnail is not a new arrival.
        QToolTip::hideText();
    } else if (position != lastHoverPosition) {
        if (KivImageThumbFormat(format).isValid())
            Q_EMIT imageThumbHoverd(format, KivQtCompat::eventPoint(e));
        lastHoverPosition = position;
    }
    textEditMouseMoveEvent(e);
}

void KivRichTextEditView::resizeEvent(QResizeEvent *e)
{
    KivRichTextBase::resizeEvent(e);
}

void KivRichTextEditView::imageThumbClickEvent(const QString &path)
{
    Q_UNUSED(path);
}

void KivRichTextEditView::imageThumbDoubleClickEvent(const QString &path)
{
    Q_UNUSED(path);
}

void KivRichTextEditView::slotImageThumbHoverd(QTextFormat fmt, QPoint pt)
{
    Q_UNUSED(pt);
    const KivImageThumbFormat format(fmt);
    if (!format.isValid())
        return;
    const double scale = format.zoomScale();
    // Restarting while it runs is wanted: the tip belongs to the last arrival.
    if (scale > 0.0 && scale < 1.0)
        tooltipTimer.start(TooltipDelayMs);
}

void KivRichTextEditView::slotImageThumbClicked(QTextFormat fmt, QPoint pt)
{
    Q_UNUSED(pt);
    if (fmt.type() == QTextFormat::InvalidFormat)
        return;
    imageThumbClickEvent(fmt.toImageFormat().name());
}

void KivRichTextEditView::slotImageThumbDoubleClicked(QTextFormat fmt, QPoint pt)
{
    Q_UNUSED(pt);
    if (fmt.type() == QTextFormat::InvalidFormat)
        return;
    imageThumbDoubleClickEvent(fmt.toImageFormat().name());
}

void KivRichTextEditView::slotShowImageThumbTooltip()
{
    // The mouse may have moved on during the delay: the tip is for whatever lies
    // under it now.
    const QPoint global = QCursor::pos();
    QPoint pt = viewport()->mapFromGlobal(global);
    const int position = cursorPositionFromPoint(pt);
    const KivImageThumbFormat format(formatFromPosition(position));
    if (!format.isValid())
        return;
    const int percent = qRound(format.zoomScale() * 100);
    const QString text = tr("Zoom scale: %1%. Double click to view image.").arg(percent, 0, 10, QLatin1Char(' '));
    // A rectangle that holds no viewport point: the next mouse move hides the tip.
    QToolTip::showText(global, text, viewport(), QRect(-1, -1, -1, -1));
}

void KivRichTextEditView::setupContextMenu()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &KivRichTextEditView::slotContextMenuRequested);

    contextMenu = new CusShadowMenu(this);
    contextMenu->setWindowModality(Qt::WindowModal);

    auto *copyAction = new QAction(menuText(QT_TRANSLATE_NOOP("KivRichTextEditView", "Copy")), contextMenu);
    auto *pasteAction = new QAction(menuText(QT_TRANSLATE_NOOP("KivRichTextEditView", "Paste")), contextMenu);
    contextMenu->addAction(copyAction);
    contextMenu->addAction(pasteAction);

    // Always enabled: copy without a selection and paste into a read-only view
    // simply do nothing.
    connect(copyAction, &QAction::triggered, this, [this] { KivViewPrivate::of(this)->copy(); });
    connect(pasteAction, &QAction::triggered, this, &QTextEdit::paste);
}

void KivRichTextEditView::slotContextMenuRequested(const QPoint &pos)
{
    QPoint pt = pos;
    int position = cursorPositionFromPoint(pt);
    // Asked for from the keyboard, the menu is about what follows the text
    // cursor (a link the keyboard focused, a picture), not the point below it.
    if (position < 0 && pos == KivContextMenuKeys::menuPosition(this)) {
        const QTextCursor cursor = textCursor();
        position = cursor.hasSelection() ? cursor.selectionStart() : cursor.position();
        if (position >= document()->characterCount() - 1)
            position = -1;
    }
    const QTextFormat format = position >= 0 ? formatFromPosition(position) : QTextFormat();
    const KivLinkTextFormat link(format);
    const KivOleControlFormat control(format);
    // A name in a format is anyone's (peer HTML, a card built from a file name):
    // it is a picture file only when the file is one.
    QString picture = KivPictureFiles::pictureOf(format);
    if (!picture.isEmpty() && !KivImageThumbHandler::isInsertablePicture(picture))
        picture.clear();
    const KivContextMenuContext context(pos, position, link.isValid() ? link.anchorHref() : QString(), picture,
                                        control.isValid() ? control.control() : nullptr);

    const QList<QAction *> own = contextMenu->actions();
    const ContextMenuActions actions = contextMenuActions();
    if (actions) {
        // A zoom tip due now would cover the menu's first items.
        tooltipTimer.stop();
        QToolTip::hideText();
    }
    // Copy without a selection does nothing; the ready menu says so, as it does
    // for a paste that would take nothing.
    QAction *copy = own.value(0);
    if (actions && copy)
        copy->setEnabled(KivViewPrivate::of(this)->hasSelection());
    QAction *paste = own.value(1);
    if (actions && paste) {
        paste->setEnabled(!isReadOnly()
                          && KivPasteForms::accepts(QGuiApplication::clipboard()->mimeData(), pictureFileTransfer()));
    }
    addReadyActions(this, contextMenu, context, actions);
    Q_EMIT contextMenuAboutToShow(contextMenu, context);

    const QPointer<KivRichTextEditView> self(this);
    contextMenu->exec(viewport()->mapToGlobal(pos));
    if (!self)
        return;
    // The next request starts from Copy and Paste again.
    for (QAction *action : contextMenu->actions()) {
        if (own.contains(action))
            continue;
        contextMenu->removeAction(action);
        if (action->parent() == contextMenu)
            action->deleteLater();
    }
    if (copy)
        copy->setEnabled(true);
    if (paste)
        paste->setEnabled(true);
}
