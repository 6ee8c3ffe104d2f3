// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivImageThumbHandler.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QBuffer>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <utility>

#include "objects/KivImageThumbFormat.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivResourceCacheInterface.h"
#include "trust/KivUntrustedPicturePolicy.h"

namespace {

constexpr double MaxThumbSide = 64.0;

constexpr int PlaceholderSide = 16;

// Marks a cached image as a finished thumbnail, as opposed to a picture a client
// added to the document's resources under the same name.
const char ThumbnailTextKey[] = "KivThumbnail";

QImage placeholderImage(double ratio = 1.0)
{
    // A fresh copy every time: it is never cached, so a picture that could not
    // be had is tried again at the next paint.
    if (ratio <= 1.0)
        return QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    // Qt's larger renderings of the same icon, reduced to the screen's pixels.
    const QImage large(ratio <= 2.0 ? QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-32.png")
                                    : QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-128.png"));
    const int side = qRound(PlaceholderSide * ratio);
    QImage icon = large.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    return icon;
}

// The size in pixels of a thumbnail laid out at @p logical on a screen of @p ratio.
QSize deviceSize(const QSize &logical, double ratio)
{
    return ratio == 1.0 ? logical : (QSizeF(logical) * ratio).toSize();
}

// The size an image takes in the layout. Rounding back from the device size
// always gives the logical size again, for any ratio of 1 or more.
QSize logicalSize(const QImage &image)
{
    const double ratio = image.devicePixelRatio();
    if (ratio == 1.0)
        return image.size();
    return QSize(qRound(image.width() / ratio), qRound(image.height() / ratio));
}

// Each ratio but 1 keeps its thumbnail under a name of its own: two views of one
// document on different screens would otherwise render in turn.
QUrl ratioKey(const QString &name, double ratio)
{
    return QUrl(name + QStringLiteral("#kiv-device-pixel-ratio=") + QString::number(ratio), QUrl::TolerantMode);
}

bool isThumbnail(const QImage &image)
{
    return !image.text(QLatin1String(ThumbnailTextKey)).isEmpty();
}

double scaleToFit(const QSize &size, double maxSide)
{
    const double scale = qMin(maxSide / size.height(), maxSide / size.width());
    return scale >= 1.0 ? 1.0 : scale;
}

QSize scaledToFit(const QSize &size, double maxSide)
{
    const double scale = scaleToFit(size, maxSide);
    return QSizeF(size.width() * scale, size.height() * scale).toSize();
}

// Reads the picture already reduced where the format can decode at a reduced
// size (JPEG at 1/8 to 7/8, PNG row by row), so that neither the time nor the
// memory of the full picture is spent. The size comes from the header, and the
// result has exactly the size the scale rule gives the picture, in the pixels
// of a screen of @p ratio.
QImage readFitted(QImageReader *reader, double maxSide, double ratio, QSize *fullSize)
{
    // Decoded at four times the thumbnail's size, then smoothly scaled: a reduced
    // decode straight to the thumbnail's size rounds small pictures visibly
    // differently from scaling the whole picture (about 30 dB apart instead of 40).
    constexpr int DecodeFactor = 4;
    // The size is asked for below only of a raster format: an SVG reader
    // would load the whole drawing, and what it references, to tell it.
    reader->setDecideFormatFromContent(true);
    if (!KivUntrustedPicturePolicy::isRasterFormat(reader->format()))
        return QImage();
    const QSize declared = reader->size();
    if (!declared.isValid() || declared.isEmpty())
        return QImage();
    const QSize target = deviceSize(scaledToFit(declared, maxSide), ratio);
    // An empty thumbnail (a 1000 x 1 picture) comes out of the full picture as
    // a null image, and a picture that fits is read as it is. A small picture on
    // a dense screen is read whole and enlarged smoothly, as the painter would
    // otherwise double its pixels.
    const bool asItIs = target == declared || target.isEmpty();
    const QSize decoded = target * DecodeFactor;
    if (!asItIs && decoded.width() < declared.width() && decoded.height() < declared.height())
        reader->setScaledSize(decoded);
    // Raster formats within the limits only, told from the headers before
    // anything is decoded: an SVG could read further files, a small file can
    // declare a picture of gigabytes, or a decode that cannot be reduced.
    const QSize full = KivUntrustedPicturePolicy::checkedSize(*reader);
    if (!full.isValid())
        return QImage();
    if (fullSize)
        *fullSize = full;
    QImage picture = KivUntrustedPicturePolicy::read(*reader);
    if (!asItIs && !picture.isNull())
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QString resolveHighDpiName(const QString &name, double ratio)
{
    if (ratio <= 1.0)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name;
    QString candidate = name;
    candidate.insert(dot, QLatin1String("@2x"));
    return QFile::exists(candidate) ? candidate : name;
}

// The name under which a thumbnail of path is inserted, empty when it would
// not be: a readable raster picture in a local regular file, within the limits.
// Told on the descriptor left open in file, at its start; the reduced decode
// that tells is itself a thumbnail, given in thumbnail.
QString insertablePicture(const QString &path, QFile *file, QSize *fullSize, QImage *thumbnail = nullptr,
                          double ratio = 1.0)
{
    file->close();
    if (KivUntrustedPicturePolicy::isRemoteName(path))
        return QString();
    // On Windows the stored name uses forward slashes.
    const QString normalised = QFile::exists(path) ? QUrl::fromLocalFile(path).toLocalFile() : path;
    if (!KivUntrustedPicturePolicy::openLocalFile(normalised, file))
        return QString();
    // Only whether the picture can be read, and its size: a reduced decode
    // answers both without decoding the full picture.
    QImage fitted;
    {
        QImageReader reader(file);
        fitted = readFitted(&reader, MaxThumbSide, ratio, fullSize);
    }
    if (fitted.isNull() || !file->seek(0)) {
        file->close();
        return QString();
    }
    if (thumbnail) {
        // Already in the screen's pixels: marked so, it is not enlarged again.
        *thumbnail = fitted;
        thumbnail->setDevicePixelRatio(ratio);
    }
    return normalised;
}

} // namespace

KivImageThumbHandler::KivImageThumbHandler(QObject *document)
    : KivTextObjectHandler(document)
{
}

QSizeF KivImageThumbHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    const QImage image = thumbnailImage(doc, KivImageThumbFormat(format));
    // The logical size: a thumbnail made for a dense screen takes the room of one
    // made for a plain screen.
    return QSizeF(logicalSize(image));
}

void KivImageThumbHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                      int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    // Made for the pixels of the device painted on, which is what a window moved
    // to another screen paints on next.
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage image = thumbnailImage(doc, format.toImageFormat(), ratio);
    // An "@2x" thumbnail on a screen of another ratio is the only one that does
    // not map pixel for pixel.
    const bool exact = image.devicePixelRatio() == ratio;
    if (!exact) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter->drawImage(rect, image, QRectF(image.rect()));
    if (!exact)
        painter->restore();
}

double KivImageThumbHandler::thumbnailScale(const QSize &size) const
{
    return scaleToFit(size, MaxThumbSide);
}

QImage KivImageThumbHandler::thumbnailImage(QTextDocument *doc, const QTextImageFormat &format) const
{
    return thumbnailImage(doc, format, paintRatio(doc));
}

double KivImageThumbHandler::paintRatio(QTextDocument *doc)
{
    const QPaintDevice *device = doc->documentLayout()->paintDevice();
    if (device)
        return device->devicePixelRatioF();
    // The screen the view is on, which is what it paints on next.
    const auto *shown = qobject_cast<KivResourceCacheInterface *>(doc);
    const qreal ratio = shown ? shown->viewPixelRatio() : 0.0;
    return ratio > 0.0 ? ratio : qGuiApp->devicePixelRatio();
}

QImage KivImageThumbHandler::thumbnailImage(QTextDocument *doc, const QTextImageFormat &format, double ratio) const
{
    ratio = qMax(1.0, ratio);
    QString name = format.name();
    if (name.isEmpty())
        return placeholderImage(ratio);
    // Checked before the "@2x" lookup, which would otherwise touch the other host.
    if (KivUntrustedPicturePolicy::isRemoteName(name))
        return placeholderImage(ratio);
    if (name.startsWith(QLatin1String(":/")))
        name.prepend(QLatin1String("qrc"));

    name = resolveHighDpiName(name, ratio);
    // A picture that comes with an "@2x" file is made for twice the pixels,
    // whatever the screen's own ratio.
    const bool highDpiName = name.contains(QLatin1String("@2x"));
    const double pixelRatio = highDpiName ? 2.0 : ratio;

    const QUrl url(name, QUrl::TolerantMode);
    const QUrl key = pixelRatio == 1.0 || highDpiName ? url : ratioKey(name, pixelRatio);
    // Our own documents are asked for what they hold only: a miss is read from
    // the file below, once, instead of being loaded and kept at full size too.
    auto *cache = qobject_cast<KivResourceCacheInterface *>(doc);
    auto lookUp = [doc, cache](const QUrl &at) {
        return cache ? cache->cachedResource(QTextDocument::ImageResource, at)
                     : doc->resource(QTextDocument::ImageResource, at);
    };
    auto pictureIn = [pixelRatio](const QVariant &cached) {
        if (cached.userType() == QMetaType::QImage)
            return cached.value<QImage>();
        if (cached.userType() == QMetaType::QByteArray) {
            QByteArray bytes = cached.toByteArray();
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            QImage picture = readFitted(&reader, MaxThumbSide, pixelRatio, nullptr);
            picture.setDevicePixelRatio(pixelRatio);
            return picture;
        }
        return QImage();
    };

    QImage picture = pictureIn(lookUp(key));
    if (!picture.isNull() && isThumbnail(picture) && picture.devicePixelRatio() == pixelRatio)
        return picture;
    // What a plain screen's thumbnail was made from, where the client supplied
    // it; the plain thumbnail itself only when the picture cannot be had again.
    QImage plainThumbnail;
    if (picture.isNull() && key != url) {
        picture = pictureIn(lookUp(url));
        if (isThumbnail(picture))
            plainThumbnail = std::exchange(picture, QImage());
    }

    QFile file;
    if (picture.isNull() && KivUntrustedPicturePolicy::openLocalFile(format.name(), &file)) {
        QImageReader reader(&file);
        picture = readFitted(&reader, MaxThumbSide, pixelRatio, nullptr);
        picture.setDevicePixelRatio(pixelRatio);
    }
    if (picture.isNull())
        picture = plainThumbnail;
    if (picture.isNull())
        return placeholderImage(ratio);

    const QSize logical = logicalSize(picture);
    const double scale = thumbnailScale(logical);
    const QSize size = deviceSize(QSizeF(logical.width() * scale, logical.height() * scale).toSize(), pixelRatio);
    picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!picture.isNull()) {
        picture.setDevicePixelRatio(pixelRatio);
        picture.setText(QLatin1String(ThumbnailTextKey), QStringLiteral("1"));
    }
    doc->addResource(QTextDocument::ImageResource, key, picture);
    return picture;
}

bool KivImageThumbHandler::isInsertablePicture(const QString &path)
{
    QFile file;
    return !insertablePicture(path, &file, nullptr).isEmpty();
}

bool KivImageThumbHandler::openPicture(const QString &path, QFile *file)
{
    return !insertablePicture(path, file, nullptr).isEmpty();
}

void KivImageThumbHandler::cacheThumbnail(QTextDocument *doc, const QString &name, const QImage &picture)
{
    // Only where thumbnails are shown: in browser mode images take no room.
    auto *handler = dynamic_cast<KivImageThumbHandler *>(doc->documentLayout()->handlerForObject(QTextFormat::ImageObject));
    if (!handler || picture.isNull() || name.isEmpty() || KivUntrustedPicturePolicy::isRemoteName(name))
        return;
    QTextImageFormat format;
    format.setName(name);
    const double ratio = qMax(1.0, paintRatio(doc));
    const QSize target = deviceSize(scaledToFit(logicalSize(picture), MaxThumbSide), ratio);
    // A smooth scale reads every pixel of the picture, a twelve-megapixel photo
    // costing about a seventh of its JPEG encode: a large picture is sampled down
    // to eight times the thumbnail first, which the smooth scale then averages.
    constexpr int SampleFactor = 8;
    QImage source = picture;
    const QSize sampled = target * SampleFactor;
    if (!target.isEmpty() && sampled.width() * 2 < picture.width() && sampled.height() * 2 < picture.height())
        source = picture.scaled(sampled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Put where the fetch finds what a client supplies, and made into the
    // thumbnail by the fetch itself, under the key and at the ratio it uses.
    QString key = name;
    if (key.startsWith(QLatin1String(":/")))
        key.prepend(QLatin1String("qrc"));
    const QUrl url(key, QUrl::TolerantMode);
    doc->addResource(QTextDocument::ImageResource, url, source);
    handler->thumbnailImage(doc, format, ratio);
    // At another ratio the thumbnail went under a key of its own: the picture
    // must not stand in for the file when another ratio is asked for later.
    if (ratio != 1.0)
        doc->addResource(QTextDocument::ImageResource, url, QVariant());
}

bool KivImageThumbHandler::insertImageThumb(QTextCursor *cursor, const QString &path)
{
    QSize fullSize;
    QImage thumbnail;
    QFile file;
    const QString name = insertablePicture(path, &file, &fullSize, &thumbnail,
                                           qMax(1.0, paintRatio(cursor->document())));
    if (name.isEmpty())
        return false;
    // The layout's first fetch finds it: one decode per inserted picture.
    cacheThumbnail(cursor->document(), name, thumbnail);
    insertThumbFormat(cursor, name, fullSize);
    return true;
}

int KivImageThumbHandler::insertImageThumbs(QTextCursor *cursor, const QStringList &paths, int maxPictures)
{
    struct Found
    {
        QString name;
        QSize fullSize;
    };
    // A list may name one file ten thousand times: it is read once.
    QHash<QString, Found> looked;
    const double ratio = qMax(1.0, paintRatio(cursor->document()));
    int inserted = 0;
    bool editing = false;
    for (const QString &path : paths) {
        if (inserted >= maxPictures)
            break;
        auto known = looked.constFind(path);
        if (known == looked.constEnd()) {
            Found found;
            QImage thumbnail;
            QFile file;
            found.name = insertablePicture(path, &file, &found.fullSize, &thumbnail, ratio);
            if (!found.name.isEmpty())
                cacheThumbnail(cursor->document(), found.name, thumbnail);
            known = looked.insert(path, found);
        }
        if (known->name.isEmpty())
            continue;
        // Each insertion of its own would lay out the growing line again.
        if (!editing) {
            cursor->beginEditBlock();
            editing = true;
        }
        insertThumbFormat(cursor, known->name, known->fullSize);
        ++inserted;
    }
    if (editing)
        cursor->endEditBlock();
    return inserted;
}

void KivImageThumbHandler::insertPicture(QTextCursor *cursor, const QString &name, const QImage &picture)
{
    // Made from the picture in hand: reading the file back would decode what
    // was just encoded.
    cacheThumbnail(cursor->document(), name, picture);
    insertThumbFormat(cursor, name, picture.size());
}

void KivImageThumbHandler::insertThumbFormat(QTextCursor *cursor, const QString &name, const QSize &fullSize)
{
    const QTextCharFormat saved = cursor->charFormat();
    KivImageThumbFormat format;
    format.merge(saved);
    // Next to a hosted control the cursor's format is the control's: without this
    // the new character would become a second placement of that control.
    format.setObjectType(QTextFormat::ImageObject);
    format.clearProperty(KivOleControlFormat::OleControl);
    format.setName(name);
    // Stored so the view can tell how much the thumbnail is reduced.
    format.setZoomScale(scaleToFit(fullSize, MaxThumbSide));
    cursor->insertImage(format);
    cursor->setCharFormat(saved);
}
