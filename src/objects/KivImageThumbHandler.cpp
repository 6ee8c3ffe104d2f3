#include "KivImageThumbHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "editor/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivOleControlFormat.h"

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

// Names that lead to another host: UNC paths in either slash spelling and URLs
// with a host. They are never read, not even to test for a file's existence.
bool isRemoteName(const QString &name)
{
    if (name.size() >= 2 && (name.at(0) == QLatin1Char('/') || name.at(0) == QLatin1Char('\\'))
        && (name.at(1) == QLatin1Char('/') || name.at(1) == QLatin1Char('\\')))
        return true;
    return !QUrl(name, QUrl::TolerantMode).host(QUrl::FullyDecoded).isEmpty();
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

} // namespace

KivImageThumbHandler::KivImageThumbHandler(QObject *document)
    : QObject(document)
    , document(document)
    , maxThumbSide(MaxThumbSide)
{
}

KivImageThumbHandler::~KivImageThumbHandler() = default;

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
    return scaleToFit(size, maxThumbSide);
}

QImage KivImageThumbHandler::thumbnailImage(QTextDocument *doc, const QTextImageFormat &format) const
{
    QString name = format.name();
    if (name.isEmpty())
        return placeholderImage();
    // Checked before the "@2x" lookup, which would otherwise touch the other host.
    if (isRemoteName(name))
        return placeholderImage();
    if (name.startsWith(QLatin1String(":/")))
        name.prepend(QLatin1String("qrc"));

    const QPaintDevice *device = doc->documentLayout()->paintDevice();
    const double ratio = device ? double(device->devicePixelRatio()) : qGuiApp->devicePixelRatio();
    name = resolveHighDpiName(name, ratio);

    const QUrl url(name, QUrl::TolerantMode);
    // Our own documents are asked for what they hold only: a miss is read from
    // the file below, once, instead of being loaded and kept at full size too.
    auto *kivDocument = qobject_cast<KivTextDocument *>(doc);
    const QVariant cached = kivDocument ? kivDocument->cachedResource(QTextDocument::ImageResource, url)
                                        : doc->resource(QTextDocument::ImageResource, url);
    QImage picture;
    if (cached.userType() == QMetaType::QImage)
        picture = cached.value<QImage>();
    else if (cached.userType() == QMetaType::QByteArray)
        picture.loadFromData(cached.toByteArray());

    if (picture.isNull() && !picture.load(format.name()))
        return placeholderImage();

    const double scale = thumbnailScale(picture.size());
    const QSize size = QSizeF(picture.width() * scale, picture.height() * scale).toSize();
    picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    doc->addResource(QTextDocument::ImageResource, url, picture);

    if (name.contains(QLatin1String("@2x")))
        picture.setDevicePixelRatio(2.0);
    return picture;
}

void KivImageThumbHandler::insertImageThumb(QTextCursor *cursor, const QString &path)
{
    if (isRemoteName(path))
        return;
    QString name = path;
    if (QFile::exists(path))
        name = QUrl::fromLocalFile(path).toLocalFile();

    const QImage image(name);
    if (image.isNull())
        return;

    const QTextCharFormat saved = cursor->charFormat();
    KivImageThumbFormat format;
    format.merge(saved);
    // Next to a hosted control the cursor's format is the control's: without this
    // the new character would become a second placement of that control.
    format.setObjectType(QTextFormat::ImageObject);
    format.clearProperty(KivOleControlFormat::OleControl);
    format.setName(name);
    // Stored so the view can tell how much the thumbnail is reduced.
    format.setZoomScale(scaleToFit(image.size(), MaxThumbSide));
    cursor->insertImage(format);
    cursor->setCharFormat(saved);
}
