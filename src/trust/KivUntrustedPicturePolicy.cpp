// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivUntrustedPicturePolicy.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <QUrl>

#include <atomic>
#include <climits>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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

// Files there are made up by the kernel as they are read: /proc/self/pagemap
// says it is an empty regular file and gives gigabytes, /proc/kmsg never ends.
bool isUnderPseudoFolder(const QString &absolutePath)
{
    for (const char *folder : {"/proc", "/sys", "/dev"}) {
        const QLatin1String prefix(folder);
        if (absolutePath == prefix
            || (absolutePath.startsWith(prefix) && absolutePath.at(prefix.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}

bool isPseudoFileSystem(const struct statfs &fs)
{
    static const unsigned long kinds[] = {PROC_SUPER_MAGIC,  SYSFS_MAGIC,        DEBUGFS_MAGIC,
                                          TRACEFS_MAGIC,     SECURITYFS_MAGIC,   CGROUP_SUPER_MAGIC,
                                          CGROUP2_SUPER_MAGIC, DEVPTS_SUPER_MAGIC, BPF_FS_MAGIC,
                                          PSTOREFS_MAGIC,    EFIVARFS_MAGIC,     SELINUX_MAGIC,
                                          NSFS_MAGIC};
    for (const unsigned long kind : kinds) {
        if ((unsigned long)fs.f_type == kind)
            return true;
    }
    return false;
}

quint32 bigEndian32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes.at(at))) << 24 | quint32(quint8(bytes.at(at + 1))) << 16
        | quint32(quint8(bytes.at(at + 2))) << 8 | quint32(quint8(bytes.at(at + 3)));
}

quint32 littleEndian32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes.at(at))) | quint32(quint8(bytes.at(at + 1))) << 8
        | quint32(quint8(bytes.at(at + 2))) << 16 | quint32(quint8(bytes.at(at + 3))) << 24;
}

int littleEndian16(const QByteArray &bytes, int at)
{
    return quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8;
}

// Bytes at an offset of a random-access device, which is left where it was.
QByteArray bytesAt(QIODevice *device, qint64 offset, qint64 count)
{
    const qint64 here = device->pos();
    QByteArray bytes;
    if (offset >= 0 && offset < device->size() && device->seek(offset))
        bytes = device->read(qMin(count, device->size() - offset));
    device->seek(here);
    return bytes;
}

// What one decode takes: the picture's pixels, and the bytes of the images
// Qt makes on the way.
struct DecodeCost
{
    qint64 pixels = 0;
    qint64 bytes = 0;

    void atLeast(const DecodeCost &other)
    {
        pixels = qMax(pixels, other.pixels);
        bytes = qMax(bytes, other.bytes);
    }
};

constexpr int BytesPerPixel = 4;

// Far beyond any limit, and small enough to be multiplied by bytes a pixel.
qint64 bounded(qint64 pixels)
{
    return qMin(pixels, qint64(1) << 40);
}

// A decode straight to the reduced size: JPEG's reduced DCT lands within twice
// the size asked for on each side, a PNG row by row at that size.
DecodeCost reducedCost(const QSize &full, const QSize &scaled)
{
    return {qint64(full.width()) * full.height(),
            bounded(qint64(scaled.width()) * scaled.height()) * BytesPerPixel * 4};
}

// A whole decode of 32-bit pixels; when the result is then scaled smoothly, Qt
// converts it once more (to premultiplied alpha) on the way. A picture that is
// only drawn is converted in place.
DecodeCost wholeCost(qint64 pixels, bool convertedAgain)
{
    return {pixels, bounded(pixels) * BytesPerPixel * (convertedAgain ? 2 : 1)};
}

const char PngSignature[] = "\x89PNG\r\n\x1a\n";

// The decode of a PNG from its header (signature and IHDR, 33 bytes). Qt's
// reader reduces while decoding only 8-bit pictures that are not interlaced;
// 16-bit samples are decoded at 8 bytes a pixel and converted to 4.
bool pngCost(const QByteArray &header, const QSize &scaled, DecodeCost *cost)
{
    if (header.size() < 33 || !header.startsWith(QByteArray::fromRawData(PngSignature, 8))
        || header.mid(12, 4) != "IHDR")
        return false;
    const QSize full(int(qMin<quint32>(bigEndian32(header, 16), INT_MAX)),
                     int(qMin<quint32>(bigEndian32(header, 20), INT_MAX)));
    if (full.isEmpty())
        return false;
    const int bitDepth = quint8(header.at(24));
    const bool interlaced = header.at(28) != 0;
    const qint64 pixels = qint64(full.width()) * full.height();
    if (scaled.isValid() && bitDepth <= 8 && !interlaced) {
        *cost = reducedCost(full, scaled);
        return true;
    }
    *cost = wholeCost(pixels, scaled.isValid());
    if (bitDepth == 16)
        cost->bytes += bounded(pixels) * 8;
    return true;
}

// An icon file's directory declares each picture's size (a byte, 0 for 256),
// but a picture inside may be a PNG of any size, which the icon reader decodes
// whole: every entry is measured by its own header, as that reader reads it.
bool iconCost(QIODevice *device, qint64 start, const QSize &scaled, DecodeCost *cost)
{
    const QByteArray head = bytesAt(device, start, 6);
    if (head.size() < 6)
        return false;
    const int count = littleEndian16(head, 4);
    const QByteArray directory = bytesAt(device, start + 6, qint64(count) * 16);
    if (count == 0 || directory.size() < count * 16)
        return false;
    *cost = DecodeCost();
    for (int i = 0; i < count; ++i) {
        const QByteArray entry = directory.mid(i * 16, 16);
        const quint32 length = littleEndian32(entry, 8);
        const quint32 offset = littleEndian32(entry, 12);
        if (qint64(offset) + length > device->size())
            return false;
        const QByteArray header = bytesAt(device, offset, 33);
        DecodeCost picture;
        if (header.startsWith(QByteArray::fromRawData(PngSignature, 8))) {
            // Decoded at full size, then scaled when a size is asked for.
            if (!pngCost(header, QSize(), &picture))
                return false;
            if (scaled.isValid())
                picture.bytes += bounded(picture.pixels) * BytesPerPixel;
        } else {
            if (header.size() < 12)
                return false;
            const qint64 headerWidth = qint32(littleEndian32(header, 4));
            const qint64 headerHeight = qint32(littleEndian32(header, 8)) / 2;
            const qint64 width = quint8(entry.at(0)) ? quint8(entry.at(0)) : headerWidth;
            const qint64 height = quint8(entry.at(1)) ? quint8(entry.at(1)) : headerHeight;
            if (width <= 0 || height <= 0)
                return false;
            // The picture, its mask, and the picture with the mask as alpha.
            picture = wholeCost(width * height, true);
        }
        cost->atLeast(picture);
    }
    return true;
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

qint64 KivUntrustedPicturePolicy::maxDecodeBytes()
{
    return maxPixels() * BytesPerPixel;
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

bool KivUntrustedPicturePolicy::openLocalFile(const QString &name, QFile *file)
{
    file->close();
    if (name.isEmpty() || isRemoteName(name))
        return false;
    // Compiled into the program: no file system behind them.
    if (name.startsWith(QLatin1String(":/"))) {
        file->setFileName(name);
        return file->open(QIODevice::ReadOnly);
    }
    if (isUnderPseudoFolder(QDir::cleanPath(QDir::current().absoluteFilePath(name))))
        return false;
    const QByteArray native = QFile::encodeName(name);
    // Special files are not even opened where a look tells them apart; the
    // look decides nothing, the descriptor below does.
    struct stat seen;
    if (::stat(native.constData(), &seen) != 0 || !S_ISREG(seen.st_mode))
        return false;
    // Without O_NONBLOCK a FIFO put in the file's place meanwhile would block
    // the open until some writer comes.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    struct statfs fs;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || ::fstatfs(fd, &fs) != 0
        || isPseudoFileSystem(fs)) {
        ::close(fd);
        return false;
    }
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool KivUntrustedPicturePolicy::isRasterFormat(const QByteArray &format)
{
    // No "icns": its pictures may be PNG or JPEG 2000 of any size behind a
    // directory that says nothing of it, and nothing here reads them.
    static const char *const formats[] = {"bmp", "cur", "gif", "ico", "jpeg", "jpg", "pbm", "pgm", "png",
                                          "ppm", "tga", "tif", "tiff", "wbmp", "webp", "xbm", "xpm"};
    const QByteArray lower = format.toLower();
    for (const char *raster : formats) {
        if (lower == raster)
            return true;
    }
    return false;
}

QSize KivUntrustedPicturePolicy::checkedSize(QImageReader &reader, qint64 *decodeBytes)
{
    // The headers below are read from the device's start, where the picture
    // begins; the reader may have read past them already.
    QIODevice *device = reader.device();
    if (!device || device->isSequential())
        return QSize();
    constexpr qint64 start = 0;
    // The suffix says nothing: a file "a.png" may hold SVG. Setting it again
    // would make the reader forget a format it has told already.
    if (!reader.decideFormatFromContent())
        reader.setDecideFormatFromContent(true);
    // The reader asks its handler again, at the device's position: after the
    // size was read an icon file no longer looks like one from there.
    const qint64 here = device->pos();
    device->seek(start);
    const QByteArray format = reader.format();
    device->seek(here);
    if (!isRasterFormat(format))
        return QSize();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    const QSize scaled = reader.scaledSize();
    const qint64 pixels = qint64(size.width()) * size.height();

    DecodeCost cost;
    if (format == "png") {
        if (!pngCost(bytesAt(device, start, 33), scaled, &cost))
            return QSize();
    } else if (format == "jpeg" || format == "jpg") {
        cost = scaled.isValid() ? reducedCost(size, scaled) : wholeCost(pixels, false);
    } else if (format == "ico" || format == "cur") {
        if (!iconCost(device, start, scaled, &cost))
            return QSize();
    } else if (format == "gif") {
        // A GIF's frames are drawn on its logical screen, which the decoder
        // allocates whole, while the reader reports the first frame's size only.
        const QByteArray header = bytesAt(device, start, 10);
        if (header.size() < 10)
            return QSize();
        const qint64 screen = qint64(littleEndian16(header, 6)) * littleEndian16(header, 8);
        cost = wholeCost(qMax(pixels, screen), scaled.isValid());
    } else {
        cost = wholeCost(pixels, scaled.isValid());
    }
    cost.pixels = qMax(cost.pixels, pixels);
    if (cost.pixels > maxPixels() || cost.bytes > maxDecodeBytes())
        return QSize();
    if (decodeBytes)
        *decodeBytes = cost.bytes;
    return size;
}

QImage KivUntrustedPicturePolicy::read(QImageReader &reader)
{
    QImage image;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt's limit is in megabytes, 0 for none. A handler allocates only when the
    // picture it is handed differs in size or format from what it decodes, and
    // only that allocation passes the limit; the picture was measured against
    // our own limit already.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (limit > 0 && !reader.scaledSize().isValid() && !reader.clipRect().isValid() && size.isValid()
        && format != QImage::Format_Invalid) {
        const int depth = QImage(1, 1, format).depth();
        const qint64 bytes = qint64(size.height()) * ((qint64(size.width()) * depth + 31) / 32 * 4);
        if (bytes > limit && bytes <= maxDecodeBytes() * 2)
            image = QImage(size, format);
    }
#endif
    if (!reader.read(&image))
        return QImage();
    return image;
}

QImage KivUntrustedPicturePolicy::readFile(const QString &path)
{
    QFile file;
    if (!openLocalFile(path, &file))
        return QImage();
    return readFrom(&file);
}

QImage KivUntrustedPicturePolicy::readFrom(QIODevice *device)
{
    QImageReader reader(device);
    if (!checkedSize(reader).isValid())
        return QImage();
    return read(reader);
}

QImage KivUntrustedPicturePolicy::readData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return readFrom(&buffer);
}
