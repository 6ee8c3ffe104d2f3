#include "KivRichTextBase.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegExp>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include "editor/KivDocumentHitTest.h"
#include "editor/KivSelectionMimeData.h"
#include "editor/KivTextDocument.h"
#include "objects/KivImageTempFile.h"

namespace {

// Compiled once and shared by every copy of the process.
const QRegExp &styleAttributeExpression()
{
    static const QRegExp expression(QStringLiteral("style=\"[^><\"]*\""), Qt::CaseInsensitive);
    return expression;
}

void removeStyleAttributes(QString &html)
{
    // A removal can join the text around it into a new attribute
    // ("stystyle=\"a\"le=\"b\""): repeated until none is left.
    const QRegExp &expression = styleAttributeExpression();
    while (html.contains(expression))
        html.remove(expression);
}

QByteArray messageEditForm(const QString &standardHtml)
{
    QString html = standardHtml;
    removeStyleAttributes(html);
    return html.toUtf8();
}

QString messageEditMimeType()
{
    return QString::fromLatin1(KivRichTextBase::MessageEditMimeType);
}

// Qt's HTML import takes time that grows with the square of the nesting depth,
// and its layout time doubles with every table nested in a table: HTML that
// nests deeper than this is pasted as plain text, without Qt's parser.
constexpr int MaxElementDepth = 256;
constexpr int MaxTableDepth = 8;

bool isOneOf(const QStringRef &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Elements that hold nothing, or that the next one of their kind closes: they
// add no depth however often they appear unclosed.
bool addsNoDepth(const QStringRef &name)
{
    return isOneOf(name, {"area", "base", "br", "col", "colgroup", "dd", "dt", "embed", "hr", "img", "input",
                          "li", "link", "meta", "option", "p", "param", "source", "tbody", "td", "tfoot", "th",
                          "thead", "tr", "track", "wbr"});
}

bool isBlockElement(const QStringRef &name)
{
    return isOneOf(name, {"blockquote", "br", "dd", "div", "dt", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li",
                          "ol", "p", "pre", "table", "tr", "ul"});
}

// Walks the tags of html once. With flattened given, also writes html with its
// markup removed and every block-level tag turned into a line break.
bool nestsTooDeep(const QString &html, QString *flattened = nullptr)
{
    int depth = 0;
    int tables = 0;
    bool tooDeep = false;
    const int length = html.size();
    int i = 0;
    while (i < length) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            if (flattened)
                flattened->append(c);
            ++i;
            continue;
        }
        if (html.midRef(i, 4) == QLatin1String("<!--")) {
            const int end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? length : end + 3;
            continue;
        }
        int j = i + 1;
        const bool closing = j < length && html.at(j) == QLatin1Char('/');
        if (closing)
            ++j;
        const int nameStart = j;
        while (j < length && html.at(j).isLetterOrNumber())
            ++j;
        const QStringRef name = html.midRef(nameStart, j - nameStart);
        const bool declaration = j < length && (html.at(j) == QLatin1Char('!') || html.at(j) == QLatin1Char('?'));
        if (name.isEmpty() && !closing && !declaration) {
            // "a < b" is text.
            if (flattened)
                flattened->append(c);
            ++i;
            continue;
        }
        QChar quote;
        for (; j < length; ++j) {
            const QChar t = html.at(j);
            if (!quote.isNull()) {
                if (t == quote)
                    quote = QChar();
            } else if (t == QLatin1Char('"') || t == QLatin1Char('\'')) {
                quote = t;
            } else if (t == QLatin1Char('>')) {
                break;
            }
        }
        const bool selfClosing = j < length && html.at(j - 1) == QLatin1Char('/');
        i = j + 1;
        if (name.isEmpty())
            continue;
        // One break for a run of block tags, however deep they nest.
        if (flattened && isBlockElement(name) && !flattened->endsWith(QLatin1String("<br>")))
            flattened->append(QLatin1String("<br>"));
        const bool table = name.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
        if (closing) {
            if (!addsNoDepth(name))
                depth = qMax(0, depth - 1);
            if (table)
                tables = qMax(0, tables - 1);
            continue;
        }
        if (isOneOf(name, {"script", "style", "title"})) {
            // Their content is no markup.
            const int end = html.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
            i = end < 0 ? length : end;
            continue;
        }
        if (selfClosing || addsNoDepth(name))
            continue;
        if (++depth > MaxElementDepth || (table && ++tables > MaxTableDepth)) {
            tooDeep = true;
            if (!flattened)
                return true;
        }
    }
    return tooDeep;
}

// The text of HTML that nests too deep for Qt's parser: the markup goes first,
// then the parser only decodes entities and line breaks, which is quick.
QString plainTextOfDeepHtml(const QString &html)
{
    QString flattened;
    flattened.reserve(html.size());
    nestsTooDeep(html, &flattened);
    return QTextDocumentFragment::fromHtml(flattened).toPlainText();
}

} // namespace

KivRichTextBase::KivRichTextBase(QWidget *parent, bool oleControlsOnly)
    : QTextEdit(parent)
    , textDocument(new KivTextDocument(this, oleControlsOnly))
    , hitTest(new KivDocumentHitTest(this))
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
    // Qt's own answer, found without walking the whole history.
    const QPointF docPoint(pt.x() + horizontalScrollBar()->value(), pt.y() + verticalScrollBar()->value());
    return hitTest->exactHit(document(), docPoint);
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

void KivRichTextBase::textEditMouseMoveEvent(QMouseEvent *e)
{
    // Without the left button QTextEdit only reports links when they are
    // interactive, passes the move to an input method's text being composed, and
    // looks for a list marker under the mouse: where none of these can be found
    // it does nothing, after a walk through every block.
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    if (!(e->buttons() & Qt::LeftButton) && flags != Qt::NoTextInteraction
        && !(flags & Qt::LinksAccessibleByMouse) && !hitTest->hasListMarkers(document())
        && textCursor().block().layout()->preeditAreaText().isEmpty()) {
        return;
    }
    QTextEdit::mouseMoveEvent(e);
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
    // A text edit that wraps at its width has just laid the document out for the
    // new width; a second pass would lay out exactly the same again.
    const bool laidOut = lineWrapMode() != FixedPixelWidth && lineWrapMode() != NoWrap
        && e->oldSize().width() != e->size().width();
    if (!laidOut)
        relayoutDocument();
}

QMimeData *KivRichTextBase::createMimeDataFromSelection() const
{
    // The standard HTML keeps its styles for other applications; our own form
    // drops them so that a paste takes on the formatting of the target. It is
    // made from the HTML when first read, as QTextEdit makes its own forms.
    return new KivSelectionMimeData(QTextEdit::createMimeDataFromSelection(), messageEditMimeType(),
                                    &messageEditForm);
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
        if (nestsTooDeep(html)) {
            QString text = plainTextOfDeepHtml(html);
            removeObjectReplacementChar(text);
            textCursor().insertText(text);
        } else {
            textCursor().insertHtml(html);
        }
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
        // Our document provides the resources the HTML names (style sheets,
        // backgrounds), so that its loading rules apply: nothing from another host.
        const QString html = source->html();
        QString text = nestsTooDeep(html) ? plainTextOfDeepHtml(html)
                                          : QTextDocumentFragment::fromHtml(html, textDocument).toPlainText();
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
    removeStyleAttributes(html);
}

void KivRichTextBase::removeObjectReplacementChar(QString &text)
{
    text.remove(QChar::ObjectReplacementCharacter);
}
