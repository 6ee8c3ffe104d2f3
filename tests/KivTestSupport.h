// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTESTSUPPORT_H
#define KIVTESTSUPPORT_H

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cstddef>
#include <memory>

#include "KivRichTextBase.h"

// Helpers the QtTest executables share. Header only: every widget test lists it
// among its sources, so AUTOMOC builds the Q_OBJECT classes once per executable.
namespace KivTest {

// Where the layout put an object character, in document coordinates: its reserved
// width, the ascent of its line (the object's height when the font is smaller) and
// the point where it stands on the baseline.
struct ObjectBox
{
    qreal width = 0;
    qreal lineAscent = 0;
    QPointF baseline;
};

inline ObjectBox objectBox(QTextDocument *doc, int pos)
{
    const QTextBlock block = doc->findBlock(pos);
    doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const int i = pos - block.position();
    const QTextLine line = layout->lineForTextPosition(i);
    ObjectBox box;
    box.width = line.cursorToX(i + 1) - line.cursorToX(i);
    box.lineAscent = line.ascent();
    box.baseline = layout->position() + QPointF(line.cursorToX(i), line.y() + line.ascent());
    return box;
}

// Just right of the caret before position in the text edit: on that character.
inline QPoint pointOnCharacter(const QTextEdit *edit, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    const QRect caret = edit->cursorRect(cursor);
    return QPoint(caret.left() + 2, caret.center().y());
}

// "line 0" to "line <count - 1>", one a line: text taller than any test view.
inline QString manyLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Saves a picture of one colour as @p name in @p dir; its path, or empty if it
// could not be written.
inline QString makeImage(const QTemporaryDir &dir, const QString &name, const QSize &size, const QColor &color,
                         const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    if (!image.save(path, format))
        return QString();
    return path;
}

// A file of the kind a peer's HTML or card can name as a picture, made in
// @p dir: "private key" (0600), "link to key" (a picture's name leading to
// it) or "text named png"; empty for another kind or when it cannot be made.
inline QString makePeerFile(const QTemporaryDir &dir, const QString &kind)
{
    const QString key = dir.filePath(QStringLiteral("id_rsa"));
    if (!QFile::exists(key)) {
        QFile file(key);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
        file.close();
        QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (kind == QLatin1String("private key"))
        return key;
    if (kind == QLatin1String("link to key")) {
        const QString link = dir.filePath(QStringLiteral("cute-cat.png"));
        if (!QFileInfo(link).isSymLink() && !QFile::link(key, link))
            return QString();
        return link;
    }
    if (kind != QLatin1String("text named png"))
        return QString();
    const QString path = dir.filePath(QStringLiteral("notes.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("meeting at noon\n");
    return path;
}

// What the view's viewport shows now.
inline QImage grabViewport(const QAbstractScrollArea *view)
{
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Red enough to be a test picture's, whatever scaling and JPEG did to it.
inline bool isRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

// The smallest rectangle holding every pixel that matches; null when none does.
inline QRect boxOf(const QImage &image, bool (*match)(QRgb))
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Receives what the desktop would open, in place of a browser: install it with
// QDesktopServices::setUrlHandler(scheme, &recorder, "handle").
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void handle(const QUrl &url) { opened << url; }
};

// Puts the clipboard's content back when it goes out of scope.
class ClipboardKeeper
{
public:
    ClipboardKeeper()
        : saved(new QMimeData)
    {
        if (const QMimeData *current = QApplication::clipboard()->mimeData()) {
            for (const QString &format : current->formats())
                saved->setData(format, current->data(format));
        }
    }
    ~ClipboardKeeper() { QApplication::clipboard()->setMimeData(saved.release()); }
    ClipboardKeeper(const ClipboardKeeper &) = delete;
    ClipboardKeeper &operator=(const ClipboardKeeper &) = delete;

private:
    std::unique_ptr<QMimeData> saved;
};

// KivRichTextBase with its protected members open to the tests.
class OpenRichTextBase : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::KivRichTextBase;
    using KivRichTextBase::canInsertFromMimeData;
    using KivRichTextBase::createMimeDataFromSelection;
    using KivRichTextBase::cursorPositionFromPoint;
    using KivRichTextBase::formatFromPosition;
    using KivRichTextBase::insertFromMimeData;
    using KivRichTextBase::relayoutDocument;
    using KivRichTextBase::removeHtmlStyleAttributes;
    using KivRichTextBase::removeObjectReplacementChar;
    KivTextDocument *ownDocument() const { return textDocument; }
    // Where the document pointer stands in the object, from the QTextEdit part.
    std::ptrdiff_t documentOffset() const
    {
        return reinterpret_cast<const char *>(&textDocument) - reinterpret_cast<const char *>(static_cast<const QTextEdit *>(this));
    }
};

// Every image object of the document, by name, in document order.
inline QStringList imageNames(const QTextDocument *doc)
{
    QStringList names;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                for (int i = 0; i < it.fragment().length(); ++i)
                    names << format.toImageFormat().name();
            }
        }
    }
    return names;
}

// The longest length any format of the document gives the layout.
struct LayoutExtremes
{
    qreal spacing = 0;   // paddings, spacings, borders, margins, indents in pixels
    qreal extent = 0;    // fixed widths and heights
    int indentLevels = 0;
};

inline void takeFormat(const QTextFormat &format, LayoutExtremes *extremes)
{
    const int spacings[] = {QTextFormat::BlockTopMargin, QTextFormat::BlockBottomMargin,
                            QTextFormat::BlockLeftMargin, QTextFormat::BlockRightMargin, QTextFormat::TextIndent,
                            QTextFormat::FrameBorder, QTextFormat::FrameMargin, QTextFormat::FramePadding,
                            QTextFormat::FrameTopMargin, QTextFormat::FrameBottomMargin,
                            QTextFormat::FrameLeftMargin, QTextFormat::FrameRightMargin,
                            QTextFormat::TableCellSpacing, QTextFormat::TableCellPadding,
                            QTextFormat::TableCellTopPadding, QTextFormat::TableCellBottomPadding,
                            QTextFormat::TableCellLeftPadding, QTextFormat::TableCellRightPadding,
                            QTextFormat::FontLetterSpacing, QTextFormat::FontWordSpacing};
    for (int property : spacings)
        extremes->spacing = qMax(extremes->spacing, qAbs(format.doubleProperty(property)));
    if (format.intProperty(QTextFormat::LineHeightType) != QTextBlockFormat::ProportionalHeight)
        extremes->spacing = qMax(extremes->spacing, qAbs(format.doubleProperty(QTextFormat::LineHeight)));
    for (int property : {int(QTextFormat::FrameWidth), int(QTextFormat::FrameHeight)}) {
        const QTextLength length = format.lengthProperty(property);
        if (length.type() == QTextLength::FixedLength)
            extremes->extent = qMax(extremes->extent, length.rawValue());
    }
    extremes->indentLevels = qMax(extremes->indentLevels, format.intProperty(QTextFormat::BlockIndent));
    extremes->indentLevels = qMax(extremes->indentLevels, format.intProperty(QTextFormat::ListIndent));
}

inline void takeFrame(QTextFrame *frame, LayoutExtremes *extremes)
{
    takeFormat(frame->frameFormat(), extremes);
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column)
                takeFormat(table->cellAt(row, column).format(), extremes);
        }
    }
    for (QTextFrame *child : frame->childFrames())
        takeFrame(child, extremes);
}

inline LayoutExtremes layoutExtremes(const QTextDocument *doc)
{
    LayoutExtremes extremes;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        takeFormat(block.blockFormat(), &extremes);
        if (block.textList())
            takeFormat(block.textList()->format(), &extremes);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            takeFormat(it.fragment().charFormat(), &extremes);
    }
    takeFrame(doc->rootFrame(), &extremes);
    return extremes;
}

} // namespace KivTest

#endif // KIVTESTSUPPORT_H
