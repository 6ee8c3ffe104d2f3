#include "KivUntrustedPicturePolicy.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <atomic>

namespace {

std::atomic<qint64> pixelLimit{KivUntrustedPicturePolicy::DefaultMaxPixels};

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// "//host/share", "\\host\share" and the mixed spellings all name a share on
// Windows; nothing may even test such a name for existence.
bool startsWithTwoSeparators(const QString &name)
{
    return name.size() >= 2 && isSeparator(name.at(0)) && isSeparator(name.at(1));
}

} // namespace

qint64 KivUntrustedPicturePolicy::maxPixels()
{
    return pixelLimit.load();
}

void KivUntrustedPicturePolicy::setMaxPixels(qint64 pixels)
{
    pixelLimit.store(pixels > 0 ? pixels : DefaultMaxPixels);
}

bool KivUntrustedPicturePolicy::isRemoteName(const QString &name)
{
    if (startsWithTwoSeparators(name))
        return true;
    // A name is turned into a URL and back on its way to a file: "%5C%5Chost"
    // becomes "\\host" there.
    if (name.contains(QLatin1Char('%'))
        && startsWithTwoSeparators(QUrl::fromPercentEncoding(name.toUtf8())))
        return true;
    return isRemoteUrl(QUrl(name, QUrl::TolerantMode));
}

bool KivUntrustedPicturePolicy::isRemoteUrl(const QUrl &url)
{
    if (!url.host(QUrl::FullyDecoded).isEmpty())
        return true;
    // "file:////host/x" has no host, but its file is "//host/x".
    if (startsWithTwoSeparators(url.path(QUrl::FullyDecoded)))
        return true;
    return url.isLocalFile() && startsWithTwoSeparators(url.toLocalFile());
}

bool KivUntrustedPicturePolicy::isRegularFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool KivUntrustedPicturePolicy::isRasterFormat(const QByteArray &format)
{
    static const char *const formats[] = {"bmp", "cur", "gif", "icns", "ico", "jpeg", "jpg", "pbm", "pgm",
                                          "png", "ppm", "tga", "tif", "tiff", "wbmp", "webp", "xbm", "xpm"};
    const QByteArray lower = format.toLower();
    for (const char *raster : formats) {
        if (lower == raster)
            return true;
    }
    return false;
}

QSize KivUntrustedPicturePolicy::checkedSize(QImageReader &reader)
{
    // The suffix says nothing: a file "a.png" may hold SVG.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!isRasterFormat(format))
        return QSize();
    // A GIF's frames are drawn on its logical screen, which the decoder
    // allocates whole, while the reader reports the first frame's size only.
    qint64 screenPixels = 0;
    if (format == "gif" && reader.device()) {
        const QByteArray header = reader.device()->peek(10);
        if (header.size() < 10)
            return QSize();
        auto word = [&header](int at) { return quint8(header.at(at)) | quint8(header.at(at + 1)) << 8; };
        screenPixels = qint64(word(6)) * word(8);
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    if (qMax(qint64(size.width()) * qint64(size.height()), screenPixels) > maxPixels())
        return QSize();
    return size;
}

QImage KivUntrustedPicturePolicy::readFile(const QString &path)
{
    if (isRemoteName(path) || !isRegularFile(path))
        return QImage();
    QImageReader reader(path);
    if (!checkedSize(reader).isValid())
        return QImage();
    return reader.read();
}

QImage KivUntrustedPicturePolicy::readData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    if (!checkedSize(reader).isValid())
        return QImage();
    return reader.read();
}
