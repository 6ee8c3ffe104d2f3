// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTESTBYTES_H
#define KIVTESTBYTES_H

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// File bytes the tests and the fuzz seeds build by hand. Header only, Qt Core
// and Gui alone, so the fuzz targets can use it without the QtTest helpers.
namespace KivTest {

inline QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
    return out;
}

// An icon file (type 1) or cursor file (type 2) of one entry whose directory
// declares width x height (0 for 256) around the picture bytes.
inline QByteArray iconFile(int type, int width, int height, const QByteArray &picture)
{
    return littleEndian(0, 2) + littleEndian(quint32(type), 2) + littleEndian(1, 2) + char(width) + char(height)
        + char(0) + char(0) + littleEndian(1, 2) + littleEndian(32, 2) + littleEndian(quint32(picture.size()), 4)
        + littleEndian(6 + 16, 4) + picture;
}

// The BMP picture of an icon entry: its header (twice the height, for the
// mask), then its pixels when they are given.
inline QByteArray bmpEntry(qint32 width, qint32 height, const QByteArray &pixels = QByteArray())
{
    return littleEndian(40, 4) + littleEndian(quint32(width), 4) + littleEndian(quint32(height) * 2, 4)
        + littleEndian(1, 2) + littleEndian(32, 2) + QByteArray(24, '\0') + pixels;
}

// The image saved in the format ("png", "jpg", ...).
inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace KivTest

#endif
