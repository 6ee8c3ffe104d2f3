// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVUNTRUSTEDPICTUREPOLICY_H
#define KIVUNTRUSTEDPICTUREPOLICY_H

#include <QImage>
#include <QSize>
#include <QString>

class QByteArray;
class QFile;
class QImageReader;
class QIODevice;
class QUrl;

/**
 * What may be done with pictures and files that may come from anyone (pasted
 * HTML, images received from peers, names typed by a user), so that none of
 * them can reach another host, block the GUI thread or exhaust memory:
 *
 * - names that lead to another host are never opened: UNC paths in either
 *   slash spelling, also percent-encoded, and URLs with a host;
 * - only regular files on real file systems are read, through the descriptor
 *   that was checked: a FIFO would block the open, a device or a file of /proc
 *   would never end;
 * - only raster formats are decoded, whatever the file name says: SVG and
 *   the like can make the decoder read further files;
 * - a picture is refused before anything of it is decoded when its header
 *   (for icon files: the header of every picture inside) declares more than
 *   maxPixels() pixels, or when the decode Qt will make of it takes more than
 *   maxDecodeBytes().
 *
 * setMaxPixels(), readFile() and readData() are internal: the tests and the
 * fuzz targets use them.
 */
class KivUntrustedPicturePolicy
{
public:
    KivUntrustedPicturePolicy() = delete;

    /** The default of maxPixels(): 100 megapixels, some 400 MB once decoded. */
    static constexpr qint64 DefaultMaxPixels = 100 * 1000 * 1000;

    /** The largest picture, in pixels (width times height), that is decoded. */
    static qint64 maxPixels();
    /** Sets maxPixels() for the whole process; 0 or less puts the default back. */
    static void setMaxPixels(qint64 pixels);
    /** The most memory one decode may take: maxPixels() pixels of four bytes. */
    static qint64 maxDecodeBytes();

    /**
     * Whether @p name (a file name or a URL) leads to another host: it begins
     * with two slashes or backslashes in any mix, also once percent-decoded,
     * or it is a URL with a host, or a file URL whose file is such a name.
     */
    static bool isRemoteName(const QString &name);
    /** Whether @p url leads to another host; see isRemoteName(). */
    static bool isRemoteUrl(const QUrl &url);

    /**
     * Opens the file @p name for reading as @p file when it is a local regular
     * file on a real file system; false, with @p file closed, for names of
     * another host, folders, FIFOs, devices, sockets and whatever lies under
     * /proc, /sys or /dev. The open never blocks, and the decision is made on
     * the opened descriptor, so a name changed meanwhile cannot slip in. Qt
     * resource names (":/...") are opened as they are.
     */
    static bool openLocalFile(const QString &name, QFile *file);

    /** Whether @p format (as QImageReader names it) is a raster format that references no other file. */
    static bool isRasterFormat(const QByteArray &format);

    /**
     * Checks the picture that @p reader, whose device is set and holds the
     * picture from its start on, is about to
     * decode, at the reader's scaled size when one is set: the content decides
     * the format, which must be a raster format, and the size its header
     * declares must be known and within the limits. Returns that size, or an
     * invalid size when the picture must not be decoded; @p decodeBytes, when
     * given, receives the memory the decode takes. Only headers are read, and
     * the device is left where it was.
     */
    static QSize checkedSize(QImageReader &reader, qint64 *decodeBytes = nullptr);

    /**
     * Decodes the picture of @p reader, checked with checkedSize(): within
     * maxPixels() it decodes on Qt 5 and Qt 6 alike. Qt 6's reader also refuses
     * pictures above a process-wide allocation limit of its own (128 MB by
     * default), which is the client's and never changed here: a whole decode
     * above it is made into a picture allocated here, at the size and in the
     * format the reader reports, which the handler fills without allocating.
     * Where a handler allocates otherwise (a reduced read of a format that
     * cannot reduce while decoding, a GIF's logical screen), Qt's limit still
     * refuses the picture: a null image.
     */
    static QImage read(QImageReader &reader);

    /**
     * The picture in the file @p path, or a null image when the name leads to
     * another host, the file is no regular file, no raster picture, too large
     * or unreadable.
     */
    static QImage readFile(const QString &path);

    /** The picture in @p device, open, random-access and holding the picture from its start; a null image as for readFile(). */
    static QImage readFrom(QIODevice *device);

    /** The picture in @p data, or a null image as for readFile(). */
    static QImage readData(const QByteArray &data);
};

#endif // KIVUNTRUSTEDPICTUREPOLICY_H
