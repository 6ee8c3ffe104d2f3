#include "KivRichTextBrowserView.h"

#include "KivQtCompat.h"

#include <QMouseEvent>

#include "editor/KivTextDocument.h"
#include "registry/KivUrlHelperAccess.h"
#include "objects/KivLinkAddress.h"
#include "objects/KivLinkTextFormat.h"
#include "views/KivInteractionFlagsKeeper.h"
#include "views/KivLinkNavigator.h"

KivRichTextBrowserView::KivRichTextBrowserView(QWidget *parent)
    : KivRichTextEditView(parent, true)
    , pressPoint(0, 0)
{
    setReadOnly(true);
    viewport()->setCursor(QCursor(Qt::ArrowCursor));
    // Links are recognised by their format, not by Qt's own link interaction.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    new KivInteractionFlagsKeeper(this);
    connect(this, &KivRichTextBrowserView::linkHovered, this, &KivRichTextBrowserView::slotLinkHovered);
    connect(this, &KivRichTextBrowserView::linkClicked, this, &KivRichTextBrowserView::slotLinkClicked);
    new KivLinkNavigator(this);
}

KivRichTextBrowserView::~KivRichTextBrowserView()
{
    // It watches every widget's events and would otherwise see some while this
    // view is half destroyed.
    delete KivLinkNavigator::of(this);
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

void KivRichTextBrowserView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        pressPoint = KivQtCompat::eventPoint(e);
    KivRichTextEditView::mousePressEvent(e);
}

void KivRichTextBrowserView::mouseReleaseEvent(QMouseEvent *e)
{
    // No drag tolerance: a release one pixel away from the press is no click.
    QString href;
    if (e->button() == Qt::LeftButton && KivQtCompat::eventPoint(e) == pressPoint && isLinkAt(KivQtCompat::eventPoint(e), &href))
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
    if (!urlHelper)
        return;
    // The helper gets no address that looks like another one, and no mail
    // field that would attach a file.
    const QString address = KivLinkAddress::openableForm(url);
    if (address.isEmpty() && !url.isEmpty())
        return;
    const QByteArray utf8 = address.toUtf8();
    if (alternate)
        urlHelper->OpenUrlAlternate(utf8.constData());
    else
        urlHelper->OpenUrl(utf8.constData());
}
