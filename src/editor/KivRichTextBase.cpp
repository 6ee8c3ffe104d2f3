#include "KivRichTextBase.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

#include "editor/KivTextDocument.h"

KivRichTextBase::KivRichTextBase(QWidget *parent, bool oleControlsOnly)
    : QTextEdit(parent)
    , textDocument(new KivTextDocument(this, oleControlsOnly))
{
    setDocument(textDocument);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_MouseTracking, true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

KivRichTextBase::~KivRichTextBase() = default;

void KivRichTextBase::setVerticalScrollInBottom()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool KivRichTextBase::verticalScrollInBottom(int tolerance)
{
    const QScrollBar *bar = verticalScrollBar();
    return qAbs(bar->maximum() - bar->value()) <= qAbs(tolerance);
}

int KivRichTextBase::cursorPositionFromPoint(QPoint &pt)
{
    // Exact accuracy: a point beside or below the text hits nothing, unlike
    // cursorForPosition(), which snaps to the nearest character.
    const QPointF docPoint(pt.x() + horizontalScrollBar()->value(), pt.y() + verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(docPoint, Qt::ExactHit);
}

QTextFormat KivRichTextBase::formatFromPosition(int pos)
{
    const QTextBlock block = document()->findBlock(pos);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(pos))
            return fragment.charFormat();
    }
    return QTextCharFormat();
}

void KivRichTextBase::relayoutDocument()
{
    if (textDocument)
        textDocument->requestRelayout();
}

void KivRichTextBase::focusInEvent(QFocusEvent *e)
{
    QTextEdit::focusInEvent(e);
}

void KivRichTextBase::resizeEvent(QResizeEvent *e)
{
    // Controls are placed again when their characters are drawn at the new size;
    // until then they would stand where the old layout put them.
    textDocument->hideControls();
    QTextEdit::resizeEvent(e);
    relayoutDocument();
}
