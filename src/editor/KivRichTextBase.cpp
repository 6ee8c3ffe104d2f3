#include "KivRichTextBase.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMimeData>
#include <QRegExp>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include "editor/KivTextDocument.h"
#include "objects/KivImageTempFile.h"

namespace {

// Compiled once and shared by every copy of the process.
const QRegExp &styleAttributeExpression()
{
    static const QRegExp expression(QStringLiteral("style=\"[^><\"]*\""), Qt::CaseInsensitive);
    return expression;
}

QString messageEditMimeType()
{
    return QString::fromLatin1(KivRichTextBase::MessageEditMimeType);
}

} // namespace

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

QMimeData *KivRichTextBase::createMimeDataFromSelection() const
{
    QMimeData *data = QTextEdit::createMimeDataFromSelection();
    // The standard HTML keeps its styles for other applications; our own form
    // drops them so that a paste takes on the formatting of the target.
    if (data->hasHtml()) {
        QString html = data->html();
        removeHtmlStyleAttributes(html);
        data->setData(messageEditMimeType(), html.toUtf8());
    }
    return data;
}

bool KivRichTextBase::canInsertFromMimeData(const QMimeData *source) const
{
    return QTextEdit::canInsertFromMimeData(source);
}

void KivRichTextBase::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;

    if (source->hasFormat(messageEditMimeType())) {
        QString html = QString::fromUtf8(source->data(messageEditMimeType()));
        removeObjectReplacementChar(html);
        textCursor().insertHtml(html);
    } else if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        // The file stays on disk after the object (the document names it) and is
        // complete before its name goes in; when it could not be written nothing
        // is inserted, rather than an object that names no picture.
        const KivImageTempFile file(image);
        if (!file.isWritten())
            return;
        textCursor().insertImage(file.fileName());
    } else if (source->hasHtml()) {
        QString text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
        removeObjectReplacementChar(text);
        textCursor().insertText(text);
    } else if (source->hasText()) {
        QString text = source->text();
        removeObjectReplacementChar(text);
        textCursor().insertText(text);
    } else {
        return;
    }
    ensureCursorVisible();
}

void KivRichTextBase::removeHtmlStyleAttributes(QString &html) const
{
    html.remove(styleAttributeExpression());
}

void KivRichTextBase::removeObjectReplacementChar(QString &text)
{
    text.remove(QChar::ObjectReplacementCharacter);
}
