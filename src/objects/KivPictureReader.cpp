#include "KivPictureReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <atomic>
#include <limits>

namespace {

std::atomic<qint64> pixelLimit{KivPictureReader::DefaultMaxPixels};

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

qint64 KivPictureReader::maxPixels()
{
    return pixelLimit.load();
}

void KivPictureReader::setMaxPixels(qint64 pixels)
{
    pixelLimit.store(pixels > 0 ? pixels : DefaultMaxPixels);
}

bool KivPictureReader::isRemoteName(const QString &name)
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

bool KivPictureReader::isRemoteUrl(const QUrl &url)
{
    if (!url.host(QUrl::FullyDecoded).isEmpty())
        return true;
    // "file:////host/x" has no host, but its file is "//host/x".
    if (startsWithTwoSeparators(url.path(QUrl::FullyDecoded)))
        return true;
    return url.isLocalFile() && startsWithTwoSeparators(url.toLocalFile());
}

bool KivPictureReader::isRegularFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool KivPictureReader::isRasterFormat(const QByteArray &format)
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

QSize KivPictureReader::checkedSize(QImageReader &reader)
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

KivPictureReader::DecodeScope::DecodeScope()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The limit is the process's, in megabytes; 0 is none. Eight bytes a pixel
    // is the widest format a decoder allocates (16-bit RGBA).
    savedLimit = QImageReader::allocationLimit();
    const qint64 needed = (maxPixels() * 8 + (1 << 20) - 1) >> 20;
    raised = savedLimit > 0 && savedLimit < needed;
    if (raised)
        QImageReader::setAllocationLimit(int(qMin<qint64>(needed, std::numeric_limits<int>::max())));
#endif
}

KivPictureReader::DecodeScope::~DecodeScope()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    if (raised)
        QImageReader::setAllocationLimit(savedLimit);
#endif
}

QImage KivPictureReader::read(QImageReader &reader)
{
    const DecodeScope scope;
    return reader.read();
}

QImage KivPictureReader::readFile(const QString &path)
{
    if (isRemoteName(path) || !isRegularFile(path))
        return QImage();
    QImageReader reader(path);
    if (!checkedSize(reader).isValid())
        return QImage();
    return read(reader);
}

QImage KivPictureReader::readData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    if (!checkedSize(reader).isValid())
        return QImage();
    return read(reader);
}
