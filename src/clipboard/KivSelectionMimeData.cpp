// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivSelectionMimeData.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

#include "objects/KivImageThumbHandler.h"
#include "trust/KivUntrustedPicturePolicy.h"

namespace {

// Serves a held selection and, when one is set, a picture file to whoever reads the clipboard or
// drop, making each form at the moment it is read. formats() only lists what is on offer.
// retrieveData() answers from data stored on the object first, then from the picture, then from
// the selection. The HTML and the form derived from it are stored once made, so later reads take
// the first route; plain text, Markdown and picture forms are made anew on each read.
QString htmlType()
{
    return QStringLiteral("text/html");
}

QString textType()
{
    return QStringLiteral("text/plain");
}

QString pngType()
{
    return QStringLiteral("image/png");
}

QString uriListType()
{
    return QStringLiteral("text/uri-list");
}

QString qtImageType()
{
    return QStringLiteral("application/x-qt-image");
}
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_CONFIG(textmarkdownwriter)
QString markdownType()
{
    return QStringLiteral("text/markdown");
}
#endif

} // namespace

KivSelectionMimeData::KivSelectionMimeData(const QTextDocumentFragment &selection, const QString &mimeType,
                                           Derive derive)
    : selection(selection)
    , derivedType(mimeType)
    , derive(derive)
{
}

KivSelectionMimeData::~KivSelectionMimeData() = default;

void KivSelectionMimeData::setPicture(const QString &path, bool qtImage)
{
    picturePath = path;
    offerQtImage = qtImage;
}

void KivSelectionMimeData::setObjectTexts(const QStringList &texts)
{
    // A flag of its own, so that an empty list counts as set too: a selection with objects then
    // loses their characters.
    replaceObjects = true;
    objectTexts = texts;
}

QStringList KivSelectionMimeData::pictureFormats() const
{
    QStringList list;
    if (picturePath.isEmpty())
        return list;
    list << uriListType() << pngType();
    if (offerQtImage)
        list << qtImageType();
    return list;
}

QVariant KivSelectionMimeData::pictureForm(const QString &mimeType) const
{
    // Told again when asked for, as a file from anyone: only a picture, and
    // the image decoded from the descriptor that was checked.
    QFile file;
    // The URL form passes this check as well, so a file that is no longer a picture gives neither
    // its name nor its image.
    if (!KivImageThumbHandler::openPicture(picturePath, &file))
        return QVariant();
    if (mimeType == uriListType())
        return QByteArray(QUrl::fromLocalFile(picturePath).toEncoded() + "\r\n");
    const QImage image = KivUntrustedPicturePolicy::readFrom(&file);
    if (image.isNull())
        return QVariant();
    if (mimeType == qtImageType())
        return image;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QVariant();
    return png;
}

QString KivSelectionMimeData::plainText() const
{
    QString text = selection.toPlainText();
    if (!replaceObjects)
        return text;
    // For two objects in "a?b?", with ? as the object character, the texts "x" and "y" give
    // "axby"; "x" alone gives "ab". Equal numbers also keep at(next++) below within the list.
    if (text.count(QChar::ObjectReplacementCharacter) != objectTexts.size()) {
        text.remove(QChar::ObjectReplacementCharacter);
        return text;
    }
    QString named;
    named.reserve(text.size());
    int next = 0;
    for (const QChar c : qAsConst(text)) {
        if (c == QChar::ObjectReplacementCharacter)
            named += objectTexts.at(next++);
        else
            named += c;
    }
    return named;
}

QStringList KivSelectionMimeData::formats() const
{
    QStringList list;
    if (!selection.isEmpty())
        list << textType() << htmlType();
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_CONFIG(textmarkdownwriter)
    // Qt 6's text edit copies Markdown as well.
    if (!selection.isEmpty())
        list << markdownType();
#endif
    if (!selection.isEmpty() && derive)
        list << derivedType;
    list << pictureFormats();
    // Forms a receiver set on this object itself come after the copied ones.
    for (const QString &own : QMimeData::formats()) {
        // HTML and the derived form are among the object's own forms once they have been read, and
        // would otherwise be listed twice.
        if (!list.contains(own))
            list << own;
    }
    return list;
}

bool KivSelectionMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QByteArray KivSelectionMimeData::selectionHtml() const
{
    // Made once; later reads find it among the object's own forms.
    if (!QMimeData::formats().contains(htmlType()))
        const_cast<KivSelectionMimeData *>(this)->setData(htmlType(), KivQtCompat::utf8Html(selection).toUtf8());
    // data() comes back through the virtual retrieveData(), which finds the HTML stored by now and
    // does not call this method again.
    return QMimeData::data(htmlType());
}

QVariant KivSelectionMimeData::retrieveData(const QString &mimeType, KivQtCompat::MimeDataType type) const
{
    // Has to stay first: below the HTML branch, selectionHtml() and this method would call each
    // other without end.
    if (QMimeData::formats().contains(mimeType))
        return QMimeData::retrieveData(mimeType, type);
    // Asked before the test for an empty selection, because a payload for a picture alone has no
    // selection.
    if (pictureFormats().contains(mimeType))
        return pictureForm(mimeType);
    if (selection.isEmpty())
        return QVariant();
    if (mimeType == htmlType())
        return selectionHtml();
    if (derive && mimeType == derivedType) {
        const QByteArray bytes = derive(QString::fromUtf8(selectionHtml()));
        const_cast<KivSelectionMimeData *>(this)->setData(derivedType, bytes);
        return bytes;
    }
    if (mimeType == textType())
        return plainText();
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_CONFIG(textmarkdownwriter)
    if (mimeType == markdownType())
        return selection.toMarkdown().toUtf8();
#endif
    return QVariant();
}
