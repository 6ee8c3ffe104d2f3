// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivRichTextBrowserView.h"

#include "KivQtCompat.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "document/KivTextDocument.h"
#include "views/KivPlainToolTip.h"
#include "trust/KivLinkAddress.h"
#include "objects/KivLinkTextFormat.h"
#include "registry/KivUrlHelperAccess.h"
#include "views/KivLinkNavigator.h"
#include "trust/KivLinkTargetText.h"
#include "views/KivViewPrivate.h"

namespace {

// The run of link text with one address around a document position: the
// fragments next to each other that are link text with the same address.
struct LinkRun
{
    int start = -1;
    int end = -1;
    QString href;
    QString text;
    QTextBlock block;
};

LinkRun linkRunAt(const QTextDocument *doc, int position)
{
    LinkRun run;
    const QTextBlock block = doc->findBlock(position);
    run.block = block;
    bool holdsPosition = false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const KivLinkTextFormat format(fragment.charFormat());
        const bool continues = format.isValid() && run.start >= 0 && format.anchorHref() == run.href
            && fragment.position() == run.end;
        if (!continues) {
            if (holdsPosition)
                break;
            run = LinkRun();
            run.block = block;
            if (!format.isValid())
                continue;
            run.start = fragment.position();
            run.href = format.anchorHref();
        }
        run.end = fragment.position() + fragment.length();
        run.text += fragment.text();
        holdsPosition = holdsPosition || fragment.contains(position);
    }
    return holdsPosition ? run : LinkRun();
}

// The words the run stands in, as the line shows them: the run's text with
// whatever touches it up to the next blank on either side, neighbouring links
// and plain text alike ("bank." and "com" as two links read "bank.com").
QString wordsAround(const LinkRun &run)
{
    // A host name is at most 253 characters; more than that of one word is no address.
    constexpr int MaxReach = 256;
    const QString line = run.block.text();
    const int blockStart = run.block.position();
    auto endsWord = [](QChar c) { return c.isSpace() || c.unicode() == QChar::ObjectReplacementCharacter; };
    int from = run.start - blockStart;
    const int runFrom = from;
    while (from > 0 && runFrom - from < MaxReach && !endsWord(line.at(from - 1)))
        --from;
    int to = run.end - blockStart;
    const int runTo = to;
    while (to < line.size() && to - runTo < MaxReach && !endsWord(line.at(to)))
        ++to;
    return line.mid(from, runFrom - from) + run.text + line.mid(runTo, to - runTo);
}

// Where the run stands on the line of @p position, in viewport coordinates:
// the tooltip goes when the mouse leaves it.
QRect linkRect(const QTextEdit *edit, const LinkRun &run, int position)
{
    const QTextLayout *layout = run.block.layout();
    if (!layout)
        return QRect();
    const int blockStart = run.block.position();
    const QTextLine line = layout->lineForTextPosition(position - blockStart);
    if (!line.isValid())
        return QRect();
    const int from = qMax(run.start - blockStart, line.textStart());
    const int to = qMin(run.end - blockStart, line.textStart() + line.textLength());
    const qreal left = line.cursorToX(from);
    const qreal right = line.cursorToX(to);
    QRectF rect(qMin(left, right), line.y(), qAbs(right - left), line.height());
    rect.translate(layout->position());
    rect.translate(-edit->horizontalScrollBar()->value(), -edit->verticalScrollBar()->value());
    return rect.toAlignedRect();
}

} // namespace

KivRichTextBrowserView::KivRichTextBrowserView(QWidget *parent)
    : KivRichTextEditView(parent, true)
    , pressPoint(0, 0)
{
    setReadOnly(true);
    viewport()->setCursor(QCursor(Qt::ArrowCursor));
    // Links are recognised by their format, not by Qt's own link interaction.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    KivViewPrivate *d = KivViewPrivate::of(this);
    d->keepInteractionFlags();
    connect(this, &KivRichTextBrowserView::linkHovered, this, &KivRichTextBrowserView::slotLinkHovered);
    connect(this, &KivRichTextBrowserView::linkClicked, this, &KivRichTextBrowserView::slotLinkClicked);
    d->enableLinkNavigation(this);
    // A read-only history needs no undo stack: it only costs memory, and it
    // would keep released controls reachable. A client may turn it on.
    textDocument->setUndoRedoEnabled(false);
}

KivRichTextBrowserView::~KivRichTextBrowserView()
{
    // It acts on this view's browser part, which goes first.
    KivViewPrivate::of(this)->disableLinkNavigation();
}

bool KivRichTextBrowserView::insertHyperLink(QTextCursor *cursor, QString &href, QString &text)
{
    textDocument->insertHyperLink(cursor, href, text);
    setTextCursor(*cursor);
    return true;
}

bool KivRichTextBrowserView::insertOleControl(QTextCursor *cursor, KivOleControlInterface *control)
{
    if (!control)
        return false;
    textDocument->insertOleControl(cursor, control);
    setTextCursor(*cursor);
    return true;
}

QTextCursor KivRichTextBrowserView::beginAppend()
{
    KivViewPrivate::of(this)->beginAppend();
    QTextCursor cursor(textDocument);
    cursor.movePosition(QTextCursor::End);
    // One change for the layout, whatever the message is made of.
    cursor.beginEditBlock();
    return cursor;
}

void KivRichTextBrowserView::appendHyperLink(QTextCursor *cursor, const QString &href, const QString &text)
{
    textDocument->insertHyperLink(cursor, href, text);
}

bool KivRichTextBrowserView::appendOleControl(QTextCursor *cursor, KivOleControlInterface *control)
{
    if (!control)
        return false;
    textDocument->insertOleControl(cursor, control);
    return true;
}

void KivRichTextBrowserView::endAppend(QTextCursor *cursor)
{
    cursor->endEditBlock();
    KivViewPrivate::of(this)->endAppend();
}

bool KivRichTextBrowserView::isLinkAt(QPoint pos, QString *href)
{
    const int position = cursorPositionFromPoint(pos);
    if (position < 0)
        return false;
    const KivLinkTextFormat format(formatFromPosition(position));
    if (!format.isValid())
        return false;
    if (href)
        *href = format.anchorHref();
    return true;
}

void KivRichTextBrowserView::setShowLinkTargets(bool enabled)
{
    KivViewPrivate *d = KivViewPrivate::of(this);
    d->showLinkTargets = enabled;
    d->linkStart = d->linkEnd = -1;
    if (!enabled) {
        d->onToolTip = nullptr;
        d->onMouseLeft = nullptr;
        return;
    }
    d->onMouseLeft = [this, d] {
        if (d->linkStart < 0)
            return;
        d->linkStart = d->linkEnd = -1;
        d->linkHref.clear();
        Q_EMIT linkTargetHovered(QString(), QString());
    };
    d->onToolTip = [this](QHelpEvent *event) {
        QPoint pt = event->pos();
        const int position = cursorPositionFromPoint(pt);
        if (position < 0 || !KivLinkTextFormat(formatFromPosition(position)).isValid())
            return false;
        const LinkRun run = linkRunAt(document(), position);
        if (run.start < 0)
            return false;
        KivPlainToolTip::show(event->globalPos(), KivLinkTargetText::describe(run.href, run.text, wordsAround(run)), viewport(),
                              linkRect(this, run, position));
        return true;
    };
}

bool KivRichTextBrowserView::showLinkTargets() const
{
    return KivViewPrivate::of(this)->showLinkTargets;
}

void KivRichTextBrowserView::setLinkClickTolerance(bool enabled)
{
    KivViewPrivate::of(this)->linkClickTolerance = enabled;
}

bool KivRichTextBrowserView::linkClickTolerance() const
{
    return KivViewPrivate::of(this)->linkClickTolerance;
}

void KivRichTextBrowserView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        pressPoint = KivQtCompat::eventPoint(e);
    KivRichTextEditView::mousePressEvent(e);
}

void KivRichTextBrowserView::mouseReleaseEvent(QMouseEvent *e)
{
    // Without the tolerance a release one pixel away from the press is no click.
    const bool tolerant = KivViewPrivate::of(this)->linkClickTolerance;
    const bool inPlace = KivQtCompat::eventPoint(e) == pressPoint
        || (tolerant && (KivQtCompat::eventPoint(e) - pressPoint).manhattanLength() < QApplication::startDragDistance());
    QString href;
    if (e->button() == Qt::LeftButton && inPlace && isLinkAt(KivQtCompat::eventPoint(e), &href))
        Q_EMIT linkClicked(href);
    KivRichTextEditView::mouseReleaseEvent(e);
}

void KivRichTextBrowserView::mouseDoubleClickEvent(QMouseEvent *e)
{
    KivRichTextEditView::mouseDoubleClickEvent(e);
}

void KivRichTextBrowserView::mouseMoveEvent(QMouseEvent *e)
{
    // One lookup serves the link test here and the thumbnail hover of the edit view.
    QPoint pt = KivQtCompat::eventPoint(e);
    const int position = cursorPositionFromPoint(pt);
    const QTextFormat format = position >= 0 ? formatFromPosition(position) : QTextFormat();
    const bool onLink = position >= 0 && KivLinkTextFormat(format).isValid();
    viewport()->setCursor(QCursor(onLink ? Qt::PointingHandCursor : Qt::ArrowCursor));
    KivViewPrivate *d = KivViewPrivate::of(this);
    if (d->showLinkTargets) {
        // The address too: text may have moved under a resting mouse.
        if (onLink
            && (position < d->linkStart || position >= d->linkEnd
                || KivLinkTextFormat(format).anchorHref() != d->linkHref)) {
            const LinkRun run = linkRunAt(document(), position);
            d->linkStart = run.start;
            d->linkEnd = run.end;
            d->linkHref = run.href;
            Q_EMIT linkTargetHovered(run.href, KivLinkTargetText::describe(run.href, run.text, wordsAround(run)));
        } else if (!onLink && d->onMouseLeft) {
            d->onMouseLeft();
        }
    }
    mouseMoveAt(e, position, format);
}

void KivRichTextBrowserView::resizeEvent(QResizeEvent *e)
{
    KivRichTextBase::resizeEvent(e);
}

void KivRichTextBrowserView::slotLinkHovered(QString url)
{
    linkHoverEvent(url, false);
}

void KivRichTextBrowserView::slotLinkClicked(QString url)
{
    linkClickEvent(url, false);
}

void KivRichTextBrowserView::linkHoverEvent(QString url, bool alternate)
{
    Q_UNUSED(url)
    Q_UNUSED(alternate)
}

void KivRichTextBrowserView::linkClickEvent(QString url, bool alternate)
{
    // Asked once per process, also when it yields nothing: a missing helper must
    // not show its load error box again at every click.
    static const std::shared_ptr<KivUtils::IUrlHelper> urlHelper = KivUrlHelperAccess::urlHelper();
    if (!urlHelper) {
        Q_EMIT linkOpenFailed(url, false);
        return;
    }
    // The helper gets no address that looks like another one, and no mail
    // field that would attach a file.
    bool openable = false;
    const QString address = KivLinkAddress::linkAddress(url, &openable);
    if (!openable) {
        Q_EMIT linkOpenFailed(url, true);
        return;
    }
    const QByteArray utf8 = address.toUtf8();
    const bool handedOn = alternate ? urlHelper->OpenUrlAlternate(utf8.constData()) : urlHelper->OpenUrl(utf8.constData());
    // The helper opens safe addresses only; what it calls safe and still could
    // not hand on, the desktop failed to open.
    if (!handedOn)
        Q_EMIT linkOpenFailed(url, !alternate && !urlHelper->IsSafeUrl(utf8.constData()));
}
