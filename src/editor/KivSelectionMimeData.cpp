#include "KivSelectionMimeData.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include "objects/KivPictureReader.h"

namespace {

const QLatin1String PngType("image/png");
const QLatin1String UriListType("text/uri-list");
const QLatin1String QtImageType("application/x-qt-image");
const QLatin1String PlainTextType("text/plain");

} // namespace

KivSelectionMimeData::KivSelectionMimeData(QMimeData *standard, const QString &mimeType, Derive derive)
    : standard(standard)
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
    replaceObjects = true;
    objectTexts = texts;
}

QStringList KivSelectionMimeData::pictureFormats() const
{
    QStringList list;
    if (picturePath.isEmpty())
        return list;
    list << UriListType << PngType;
    if (offerQtImage)
        list << QtImageType;
    return list;
}

QStringList KivSelectionMimeData::formats() const
{
    QStringList list = standard->formats();
    // Forms a receiver set on this object itself come after the copied ones.
    for (const QString &own : QMimeData::formats()) {
        if (!list.contains(own))
            list << own;
    }
    // The standard payload has HTML for every selection that is not empty.
    if (derive && !list.contains(derivedType) && standard->hasHtml())
        list << derivedType;
    for (const QString &picture : pictureFormats()) {
        if (!list.contains(picture))
            list << picture;
    }
    return list;
}

bool KivSelectionMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant KivSelectionMimeData::retrieveData(const QString &mimeType, QVariant::Type type) const
{
    if (QMimeData::formats().contains(mimeType))
        return QMimeData::retrieveData(mimeType, type);
    if (derive && mimeType == derivedType && standard->hasHtml()) {
        const QByteArray bytes = derive(standard->html());
        // Made once; later reads find it among the object's own forms.
        const_cast<KivSelectionMimeData *>(this)->setData(derivedType, bytes);
        return bytes;
    }
    if (!picturePath.isEmpty() && pictureFormats().contains(mimeType)) {
        if (mimeType == UriListType)
            return QByteArray(QUrl::fromLocalFile(picturePath).toEncoded() + "\r\n");
        // Read when asked for, as a file from anyone: no other host, no special
        // file, raster formats within the pixel limit only.
        const QImage image = KivPictureReader::readFile(picturePath);
        if (image.isNull())
            return QVariant();
        if (mimeType == QtImageType)
            return image;
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return QVariant();
        return png;
    }
    if (replaceObjects && mimeType == PlainTextType && standard->hasText()) {
        QString text = standard->text();
        const int count = text.count(QChar::ObjectReplacementCharacter);
        if (count != objectTexts.size()) {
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
    // The standard object keeps its forms as bytes (text as its string); the
    // conversion to what the caller asked for is QMimeData's, as for the original.
    if (!standard->hasFormat(mimeType))
        return QVariant();
    if (mimeType == QLatin1String("text/plain"))
        return standard->text();
    return standard->data(mimeType);
}
