#include "KivRichTextEditView.h"

#include "KivQtCompat.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>
#include <QTextCursor>
#include <QToolTip>

#include "CusShadowMenu.h"
#include "MultiLang.h"
#include "editor/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivOleControlFormat.h"
#include "views/KivContextMenuKeys.h"

namespace {

constexpr int TooltipDelayMs = 500;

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
    new KivContextMenuKeys(this);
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

void KivRichTextEditView::mousePressEvent(QMouseEvent *e)
{
    QPoint pt = KivQtCompat::eventPoint(e);
    const int position = cursorPositionFromPoint(pt);
    if (position >= 0) {
        const QTextFormat format = formatFromPosition(position);
        if (KivImageThumbFormat(format).isValid())
            Q_EMIT imageThumbClicked(format, KivQtCompat::eventPoint(e));
    }
    QTextEdit::mousePressEvent(e);
}

void KivRichTextEditView::mouseReleaseEvent(QMouseEvent *e)
{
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
        // would only get in the way.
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

    Utilities::MultiLang *lang = Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage);
    auto *copyAction = new QAction(QString::fromUtf8(lang->trans("Copy")), contextMenu);
    auto *pasteAction = new QAction(QString::fromUtf8(lang->trans("Paste")), contextMenu);
    contextMenu->addAction(copyAction);
    contextMenu->addAction(pasteAction);

    // Always enabled: copy without a selection and paste into a read-only view
    // simply do nothing.
    connect(copyAction, &QAction::triggered, this, &QTextEdit::copy);
    connect(pasteAction, &QAction::triggered, this, &QTextEdit::paste);
}

void KivRichTextEditView::slotContextMenuRequested(const QPoint &pos)
{
    contextMenu->exec(viewport()->mapToGlobal(pos));
}
