#include "KivImageThumbHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "objects/KivImageThumbFormat.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivResourceCacheInterface.h"
#include "objects/KivUntrustedPicturePolicy.h"

namespace {

constexpr double MaxThumbSide = 64.0;

QImage placeholderImage()
{
    // A fresh copy every time: it is never scaled and never cached, so a picture
    // that could not be had is tried again at the next paint.
    return QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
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
// result has exactly the size the scale rule gives the picture.
QImage readFitted(QImageReader *reader, double maxSide, QSize *fullSize)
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
    const QSize target = scaledToFit(declared, maxSide);
    // An empty thumbnail (a 1000 x 1 picture) comes out of the full picture as
    // a null image, and a picture that fits is read as it is.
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
// The reduced decode that tells is the thumbnail itself, given in thumbnail.
QString insertablePicture(const QString &path, QSize *fullSize, QImage *thumbnail = nullptr)
{
    if (KivUntrustedPicturePolicy::isRemoteName(path))
        return QString();
    // On Windows the stored name uses forward slashes.
    const QString normalised = QFile::exists(path) ? QUrl::fromLocalFile(path).toLocalFile() : path;
    QFile file;
    if (!KivUntrustedPicturePolicy::openLocalFile(normalised, &file))
        return QString();
    // Only whether the picture can be read, and its size: a reduced decode
    // answers both without decoding the full picture.
    QImageReader reader(&file);
    const QImage fitted = readFitted(&reader, MaxThumbSide, fullSize);
    if (fitted.isNull())
        return QString();
    if (thumbnail)
        *thumbnail = fitted;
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
    // Pixel size on purpose: a "@2x" thumbnail takes the room of its pixels.
    return QSizeF(image.width(), image.height());
}

void KivImageThumbHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                      int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    const QImage image = thumbnailImage(doc, format.toImageFormat());
    painter->drawImage(rect, image, QRectF(image.rect()));
}

double KivImageThumbHandler::thumbnailScale(const QSize &size) const
{
    return scaleToFit(size, MaxThumbSide);
}

QImage KivImageThumbHandler::thumbnailImage(QTextDocument *doc, const QTextImageFormat &format) const
{
    QString name = format.name();
    if (name.isEmpty())
        return placeholderImage();
    // Checked before the "@2x" lookup, which would otherwise touch the other host.
    if (KivUntrustedPicturePolicy::isRemoteName(name))
        return placeholderImage();
    name = thumbnailName(doc, name);
    const QUrl url(name, QUrl::TolerantMode);
    // Our own documents are asked for what they hold only: a miss is read from
    // the file below, once, instead of being loaded and kept at full size too.
    auto *cache = qobject_cast<KivResourceCacheInterface *>(doc);
    const QVariant cached = cache ? cache->cachedResource(QTextDocument::ImageResource, url)
                                        : doc->resource(QTextDocument::ImageResource, url);
    QImage picture;
    if (cached.userType() == QMetaType::QImage) {
        picture = cached.value<QImage>();
    } else if (cached.userType() == QMetaType::QByteArray) {
        QByteArray bytes = cached.toByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        picture = readFitted(&reader, MaxThumbSide, nullptr);
    }

    QFile file;
    if (picture.isNull() && KivUntrustedPicturePolicy::openLocalFile(format.name(), &file)) {
        QImageReader reader(&file);
        picture = readFitted(&reader, MaxThumbSide, nullptr);
    }
    if (picture.isNull())
        return placeholderImage();

    const double scale = thumbnailScale(picture.size());
    const QSize size = QSizeF(picture.width() * scale, picture.height() * scale).toSize();
    // A thumbnail found in the cache is stored already: every paint would
    // otherwise put it there again.
    const bool cachedAsIs = cached.userType() == QMetaType::QImage && size == picture.size();
    picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!cachedAsIs)
        doc->addResource(QTextDocument::ImageResource, url, picture);

    if (name.contains(QLatin1String("@2x")))
        picture.setDevicePixelRatio(2.0);
    return picture;
}

QString KivImageThumbHandler::thumbnailName(QTextDocument *doc, QString name)
{
    if (name.startsWith(QLatin1String(":/")))
        name.prepend(QLatin1String("qrc"));
    const QPaintDevice *device = doc->documentLayout()->paintDevice();
    const double ratio = device ? double(device->devicePixelRatio()) : qGuiApp->devicePixelRatio();
    return resolveHighDpiName(name, ratio);
}

void KivImageThumbHandler::cacheThumbnail(QTextDocument *doc, const QString &name, const QImage &picture)
{
    // Only where thumbnails are shown: in browser mode images take no room.
    if (!dynamic_cast<KivImageThumbHandler *>(doc->documentLayout()->handlerForObject(QTextFormat::ImageObject))
        || picture.isNull() || name.isEmpty() || KivUntrustedPicturePolicy::isRemoteName(name))
        return;
    const QSize target = scaledToFit(picture.size(), MaxThumbSide);
    // A smooth scale reads every pixel of the picture, a twelve-megapixel photo
    // costing about a seventh of its JPEG encode: a large picture is sampled down
    // to eight times the thumbnail first, which the smooth scale then averages.
    constexpr int SampleFactor = 8;
    QImage source = picture;
    const QSize sampled = target * SampleFactor;
    if (!target.isEmpty() && sampled.width() * 2 < picture.width() && sampled.height() * 2 < picture.height())
        source = picture.scaled(sampled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage thumbnail = source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An empty thumbnail is left to the fetch, which measures it 0 x 0 itself.
    if (!thumbnail.isNull())
        doc->addResource(QTextDocument::ImageResource, QUrl(thumbnailName(doc, name), QUrl::TolerantMode), thumbnail);
}

bool KivImageThumbHandler::isInsertablePicture(const QString &path)
{
    return !insertablePicture(path, nullptr).isEmpty();
}

void KivImageThumbHandler::insertImageThumb(QTextCursor *cursor, const QString &path)
{
    QSize fullSize;
    QImage thumbnail;
    const QString name = insertablePicture(path, &fullSize, &thumbnail);
    if (name.isEmpty())
        return;
    // The layout's first fetch finds it: one decode per inserted picture.
    cacheThumbnail(cursor->document(), name, thumbnail);

    const QTextCharFormat saved = cursor->charFormat();
    KivImageThumbFormat format;
    format.merge(saved);
    // Next to a hosted control the cursor's format is the control's: without this
    // the new character would become a second placement of that control.
    format.setObjectType(QTextFormat::ImageObject);
    format.clearProperty(KivOleControlFormat::OleControl);
    format.clearProperty(KivOleControlFormat::OleControlId);
    format.setName(name);
    // Stored so the view can tell how much the thumbnail is reduced.
    format.setZoomScale(scaleToFit(fullSize, MaxThumbSide));
    cursor->insertImage(format);
    cursor->setCharFormat(saved);
}
