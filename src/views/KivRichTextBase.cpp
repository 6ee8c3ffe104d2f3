// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivRichTextBase.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "document/KivDocumentHitTest.h"
#include "trust/KivHtmlNesting.h"
#include "trust/KivLineBreaks.h"
#include "clipboard/KivPasteForms.h"
#include "clipboard/KivPictureFiles.h"
#include "views/KivPlainToolTip.h"
#include "clipboard/KivSelectionMimeData.h"
#include "document/KivTextDocument.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivImageTempFile.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "trust/KivUntrustedPicturePolicy.h"
#include "KivOleControlInterface.h"
#include "accessibility/KivAccessibleView.h"
#include "views/KivViewPrivate.h"

namespace {

// Compiled once and shared by every copy of the process.
const QRegularExpression &styleAttributeExpression()
{
    static const QRegularExpression expression(QStringLiteral("style=\"[^><\"]*\""),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

void removeStyleAttributes(QString &html)
{
    // A removal can join the text around it into a new attribute
    // ("stystyle=\"a\"le=\"b\""): repeated until none is left.
    const QRegularExpression &expression = styleAttributeExpression();
    while (html.contains(expression))
        html.remove(expression);
}

QByteArray messageEditForm(const QString &standardHtml)
{
    QString html = standardHtml;
    removeStyleAttributes(html);
    return html.toUtf8();
}

// Qt 5's HTML parser ends the text at a NUL character, Qt 6's reads on: cut
// there on both, so that the same bytes paste the same text.
void cutAtNul(QString &html)
{
    const int nul = html.indexOf(QChar(0));
    if (nul >= 0)
        html.truncate(nul);
}

QString messageEditMimeType()
{
    return QString::fromLatin1(KivRichTextBase::MessageEditMimeType);
}

// Qt lays one change of the document out in one go, in a time that grows far
// faster than the text beyond some megabytes (14 MB take minutes where 12 MB
// take seconds): long text goes in by pieces, as one undo step.
constexpr int PlainTextPiece = 1 << 20;

void insertTextInPieces(QTextCursor cursor, const QString &pasted)
{
    const QString text = KivLineBreaks::withBreaks(pasted);
    int start = 0;
    do {
        int end = qMin(text.size(), start + PlainTextPiece);
        if (end < text.size()) {
            // Cut after a line break where there is one, never inside "\r\n"
            // or a surrogate pair.
            const int lineEnd = text.lastIndexOf(QLatin1Char('\n'), end - 1);
            if (lineEnd > start)
                end = lineEnd + 1;
            else if (text.at(end - 1).isHighSurrogate() || text.at(end - 1) == QLatin1Char('\r'))
                --end;
        }
        if (start == 0)
            cursor.beginEditBlock();
        else
            cursor.joinPreviousEditBlock();
        cursor.insertText(text.mid(start, end - start));
        cursor.endEditBlock();
        start = end;
    } while (start < text.size());
}

// What a selection holds besides text: a plain text for each object character,
// in order, and its pictures.
struct SelectionObjects
{
    QStringList texts;
    int pictures = 0;
    QString picture;
};

QString objectText(const KivTextDocument::ObjectCharacter &object)
{
    QString text;
    // Described now: the control may be gone by the time the text is pasted.
    if (object.kind == KivTextDocument::ObjectCharacter::Control)
        text = object.control->describe();
    else if (object.kind == KivTextDocument::ObjectCharacter::Picture)
        text = QFileInfo(object.picture).fileName();
    return text.isEmpty() ? QString() : QLatin1Char('[') + text + QLatin1Char(']');
}

// Whether the document has ever held an object: its format collection, which
// keeps every format used, is small even for a long history.
bool mayHoldObjects(const QTextDocument *doc)
{
    const QVector<QTextFormat> formats = doc->allFormats();
    return std::any_of(formats.begin(), formats.end(), [](const QTextFormat &format) {
        return KivImageThumbFormat(format).isValid() || KivOleControlFormat(format).isValid();
    });
}

SelectionObjects selectionObjects(const QTextCursor &cursor)
{
    SelectionObjects found;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument *doc = cursor.document();
    // Our document knows where its objects are: no pass over the selection's text.
    if (const KivDocumentItems *index = KivTextDocument::itemsOf(doc)) {
        const std::vector<KivDocumentItems::Item> &items = index->items();
        for (size_t i = size_t(index->firstFrom(start)); i < items.size() && items[i].position < end; ++i) {
            const KivDocumentItems::Item &item = items[i];
            if (item.kind == KivDocumentItems::Item::Link)
                continue;
            KivTextDocument::ObjectCharacter object;
            object.kind = item.kind == KivDocumentItems::Item::Control ? KivTextDocument::ObjectCharacter::Control
                : item.kind == KivDocumentItems::Item::Picture         ? KivTextDocument::ObjectCharacter::Picture
                                                                       : KivTextDocument::ObjectCharacter::Hidden;
            object.control = item.control;
            object.picture = item.target;
            found.texts << objectText(object);
            // The index keeps the picture file of each object: no lookup of its format.
            if (!item.target.isEmpty()) {
                ++found.pictures;
                found.picture = item.target;
            }
        }
        return found;
    }
    if (!mayHoldObjects(doc))
        return found;
    // Whether each character format is an object's, told once per format: a long
    // selection has many fragments and few formats.
    enum Kind : signed char { Unknown, Text, Object };
    std::vector<signed char> kinds;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= end)
                break;
            const int index = fragment.charFormatIndex();
            if (index < 0)
                continue;
            if (size_t(index) >= kinds.size())
                kinds.resize(size_t(index) + 1, Unknown);
            if (kinds[size_t(index)] == Unknown) {
                const QTextCharFormat format = fragment.charFormat();
                // Link text carries an object type too, but is text.
                kinds[size_t(index)] =
                    KivImageThumbFormat(format).isValid() || KivOleControlFormat(format).isValid() ? Object : Text;
            }
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (kinds[size_t(index)] != Object || to <= from)
                continue;
            const KivTextDocument::ObjectCharacter object = KivTextDocument::objectCharacter(doc, fragment.charFormat());
            const QString text = objectText(object);
            const QString picture = object.kind == KivTextDocument::ObjectCharacter::Hidden
                ? QString()
                : KivPictureFiles::pictureOf(fragment.charFormat());
            for (int i = from; i < to; ++i)
                found.texts << text;
            if (!picture.isEmpty()) {
                found.pictures += to - from;
                found.picture = picture;
            }
        }
    }
    return found;
}

// Thumbnails for the local pictures that @p urls name, through the checks of an
// inserted picture, up to the cap of one drop; whether any was inserted.
bool insertPictureFiles(QTextCursor *cursor, const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        const QString path = KivPictureFiles::localFile(url);
        if (!path.isEmpty())
            paths << path;
    }
    return KivImageThumbHandler::insertImageThumbs(cursor, paths, KivPictureFiles::MaxPicturesPerDrop) > 0;
}

} // namespace

KivRichTextBase::KivRichTextBase(QWidget *parent, bool oleControlsOnly)
    // The accessible interface is chosen while QTextEdit is constructed.
    : QTextEdit((KivAccessibleView::install(), parent))
    , textDocument(nullptr)
{
    // The private object first: it makes the document. Until it is set, of()
    // finds no private object for this view.
    textDocument = (new KivViewPrivate(this, oleControlsOnly))->document();
    setDocument(textDocument);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_MouseTracking, true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

KivRichTextBase::~KivRichTextBase()
{
    // What QWidget's destructor sends the children must not reach a half-gone view.
    KivViewPrivate::of(this)->detachFromView();
}

void KivRichTextBase::setVerticalScrollInBottom()
{
    // Qt lays a long document out in idle time, from the top: the bottom is
    // where the whole of it ends, not where the part laid out so far does.
    if (QAbstractTextDocumentLayout *layout = document()->documentLayout())
        layout->documentSize();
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
    return textDocument->hitTest()->exactHit(document(), docPoint);
}

QTextFormat KivRichTextBase::formatFromPosition(int pos)
{
    return KivFragmentFormat::at(document(), pos);
}

qint64 KivRichTextBase::resourceMemoryBudget() const
{
    return textDocument->resourceBudget();
}

void KivRichTextBase::setResourceMemoryBudget(qint64 bytes)
{
    textDocument->setResourceBudget(bytes);
}

void KivRichTextBase::textEditMouseMoveEvent(QMouseEvent *e)
{
    // Without the left button QTextEdit only reports links when they are
    // interactive, passes the move to an input method's text being composed, and
    // looks for a list marker under the mouse: where none of these can be found
    // it does nothing, after a walk through every block.
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    if (!(e->buttons() & Qt::LeftButton) && flags != Qt::NoTextInteraction
        && !(flags & Qt::LinksAccessibleByMouse) && !textDocument->hitTest()->hasListMarkers(document())
        && textCursor().block().layout()->preeditAreaText().isEmpty()) {
        return;
    }
    QTextEdit::mouseMoveEvent(e);
}

void KivRichTextBase::relayoutDocument()
{
    // QTextEdit lays its document out again whenever the wrap value is set,
    // also when it does not change.
    setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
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
    const bool widthChanged = e->oldSize().width() != e->size().width();
    if (lineWrapMode() != FixedPixelWidth && lineWrapMode() != NoWrap && widthChanged)
        return;
    // A new height moves no line: only the controls measure themselves again
    // (they are told the viewport's width, which a scroll bar that came or went
    // changes). Text laid out for another width than the viewport's goes again whole.
    const bool laidOutForViewport = lineWrapMode() != WidgetWidth
        || qRound(document()->pageSize().width()) == viewport()->width();
    if (!widthChanged && laidOutForViewport && document() == textDocument)
        textDocument->relayoutObjectBlocks();
    else
        relayoutDocument();
}

void KivRichTextBase::setPlainTextObjectNames(bool enabled)
{
    KivViewPrivate::of(this)->plainTextObjectNames = enabled;
}

bool KivRichTextBase::plainTextObjectNames() const
{
    return KivViewPrivate::of(this)->plainTextObjectNames;
}

bool KivRichTextBase::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        // The text's own tip, looked up as QTextEdit looks it up; a widget's
        // tool tip of the client's is left to QTextEdit.
        const auto *help = static_cast<QHelpEvent *>(e);
        const QString tip = cursorForPosition(help->pos()).charFormat().toolTip();
        if (!tip.isEmpty()) {
            KivPlainToolTip::show(help->globalPos(), tip, viewport());
            return true;
        }
        // Ignored here, the event goes on to the text edit, whose own lookup can
        // find a tip where this one finds none (Qt 6, at the edge of a
        // fragment) and shows it as rich text: nothing to show stops here. A tip
        // showing now (the zoom scale) is left alone: the wake-up of the tool
        // tip comes after it.
        if (toolTip().isEmpty() && viewport()->toolTip().isEmpty())
            return true;
    }
    return QTextEdit::viewportEvent(e);
}

QMimeData *KivRichTextBase::createMimeDataFromSelection() const
{
    // The standard HTML keeps its styles for other applications; our own form
    // drops them so that a paste takes on the formatting of the target. Each is
    // made when first read, as QTextEdit makes its own forms.
    auto *data = new KivSelectionMimeData(QTextDocumentFragment(textCursor()), messageEditMimeType(), &messageEditForm);
    const KivViewPrivate *d = KivViewPrivate::of(this);
    if (!d->plainTextObjectNames && !d->pictureFileTransfer)
        return data;
    const SelectionObjects objects = selectionObjects(textCursor());
    if (d->plainTextObjectNames)
        data->setObjectTexts(objects.texts);
    if (d->pictureFileTransfer && objects.pictures == 1 && KivImageThumbHandler::isInsertablePicture(objects.picture))
        data->setPicture(objects.picture, false);
    return data;
}

bool KivRichTextBase::canInsertFromMimeData(const QMimeData *source) const
{
    // Qt also accepts forms it cannot insert itself ("application/x-qt-richtext"):
    // a drop of those would be accepted and lost. The paste's own rule decides.
    if (QTextEdit::canInsertFromMimeData(source) && KivPasteForms::accepts(source, false))
        return true;
    // Qt's test knows no file lists; the pictures in one are checked at the drop.
    return !isReadOnly() && KivViewPrivate::of(this)->pictureFileTransfer && KivPictureFiles::namesLocalFile(source);
}

void KivRichTextBase::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;

    QTextCursor pictureCursor = textCursor();
    if (source->hasFormat(messageEditMimeType())) {
        QString html = QString::fromUtf8(source->data(messageEditMimeType()));
        cutAtNul(html);
        removeObjectReplacementChar(html);
        if (KivHtmlNesting::isTooLarge(html)) {
            QString text = KivHtmlNesting::plainText(html);
            removeObjectReplacementChar(text);
            insertTextInPieces(textCursor(), text);
        } else {
            // What insertHtml() does, with our document providing the resources;
            // long unbroken runs get their break opportunities on the way, and
            // image objects stay only for pictures a thumbnail could be made of.
            // The fragment's plain text has its no-break spaces turned into
            // blanks: the runs are looked for in a document of its own, which
            // loads nothing and is never laid out.
            QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(html, textDocument);
            QTextDocument scratch;
            QTextCursor(&scratch).insertFragment(fragment);
            bool changed = KivTextDocument::dropUninsertablePictures(&scratch);
            if (KivLineBreaks::hasLongRun(scratch.toRawText())) {
                KivLineBreaks::addBreaks(&scratch);
                changed = true;
            }
            if (changed)
                fragment = QTextDocumentFragment(&scratch);
            textCursor().insertFragment(fragment);
        }
    } else if (KivViewPrivate::of(this)->pictureFileTransfer && source->hasUrls()
               && insertPictureFiles(&pictureCursor, source->urls())) {
        // A list naming no picture of this machine goes on as Qt handles it.
        setTextCursor(pictureCursor);
    } else if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        // Refused before it is encoded, as a file of that size would be: the
        // JPEG writer makes a 32-bit copy of the whole picture first.
        if (qint64(image.width()) * image.height() > KivUntrustedPicturePolicy::maxPixels())
            return;
        // The file stays on disk after the object (the document names it) and is
        // complete before its name goes in; when it could not be written nothing
        // is inserted, rather than an object that names no picture.
        const KivImageTempFile file(image);
        if (!file.isWritten())
            return;
        // Inserted as a picture the user chose is, so that it carries its zoom
        // scale and shows the zoom tooltip.
        QTextCursor cursor = textCursor();
        KivImageThumbHandler::insertPicture(&cursor, file.fileName(), file.writtenImage());
        setTextCursor(cursor);
    } else if (source->hasHtml() || KivPasteForms::hasQtRichText(source)) {
        // Parsed with our document as the provider of what the HTML names, which
        // loads nothing for it: only its text goes in.
        QString html = source->hasHtml() ? source->html() : KivPasteForms::qtRichText(source);
        cutAtNul(html);
        QString text = KivHtmlNesting::isTooLarge(html) ? KivHtmlNesting::plainText(html)
                                                        : textDocument->plainTextOfHtml(html);
        removeObjectReplacementChar(text);
        insertTextInPieces(textCursor(), text);
    } else if (source->hasText()) {
        QString text = source->text();
        removeObjectReplacementChar(text);
        insertTextInPieces(textCursor(), text);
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
