// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "DemoPictures.h"

#include <QConicalGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Paints a set of pictures with QPainter during construction and saves them as image files in a
// temporary folder. The constructor passes each Picture value to write(), which takes the file
// name and pixel size from a table indexed by the enum, hands a painter to the matching draw
// function and saves the result. The draw functions place their shapes mostly by fractions of the
// size they are given. path() reads the same table both for saving and for later lookups, so
// callers get the names that write() used. One failed save leaves the object invalid, though the
// remaining pictures are still attempted.
struct PictureInfo
{
    // The suffix also decides the image format, because write() saves without naming one.
    const char *fileName;
    int width;
    int height;
};

// Indexed by the Picture value, so the rows must keep the order of the enum. A missing last row
// would still compile and leave a null name and a zero size.
const PictureInfo pictureInfo[DemoPictures::PictureCount] = {
    {"sunset.jpg", 1600, 900},
    {"launch-banner.png", 1800, 300},
    {"portrait.jpg", 600, 1200},
    {"tiles.png", 512, 512},
    {"chart.png", 800, 500},
    {"smile.png", 24, 24},
};

void drawSunset(QPainter &p, const QSize &size)
{
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(0x2b, 0x1e, 0x5c));
    sky.setColorAt(0.55, QColor(0xe8, 0x5d, 0x3a));
    sky.setColorAt(1.0, QColor(0xf7, 0xc2, 0x5e));
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    // The glow fades to zero alpha exactly at the edge of the ellipse drawn below, so centre and
    // radius must agree in both places. At 1600 x 900 the centre is (992, 612) and the radius 198.
    QRadialGradient sun(size.width() * 0.62, size.height() * 0.68, size.height() * 0.22);
    sun.setColorAt(0.0, QColor(0xff, 0xf4, 0xc8));
    sun.setColorAt(1.0, QColor(0xff, 0xb3, 0x47, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.62, size.height() * 0.68), size.height() * 0.22, size.height() * 0.22);
    // Hills in front of the sun.
    QPainterPath hills;
    hills.moveTo(0, size.height());
    hills.cubicTo(size.width() * 0.25, size.height() * 0.62, size.width() * 0.55, size.height() * 0.95,
                  size.width(), size.height() * 0.72);
    hills.lineTo(size.width(), size.height());
    hills.closeSubpath();
    p.setBrush(QColor(0x3a, 0x22, 0x3f));
    p.drawPath(hills);
}

void drawBanner(QPainter &p, const QSize &size)
{
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0.0, QColor(0x0f, 0x4c, 0x81));
    band.setColorAt(0.5, QColor(0x2a, 0x9d, 0x8f));
    band.setColorAt(1.0, QColor(0xe9, 0xc4, 0x6a));
    p.fillRect(QRect(QPoint(0, 0), size), band);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(size.height() / 2);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("LAUNCH WEEK"));
}

void drawPortrait(QPainter &p, const QSize &size)
{
    QLinearGradient back(0, 0, 0, size.height());
    back.setColorAt(0.0, QColor(0x9a, 0xd1, 0xd4));
    back.setColorAt(1.0, QColor(0x1b, 0x5e, 0x6b));
    p.fillRect(QRect(QPoint(0, 0), size), back);
    p.setPen(Qt::NoPen);
    // A figure: head and shoulders.
    p.setBrush(QColor(0xf1, 0xd1, 0xb5));
    // Both radii derive from the width, which keeps the head's proportions: 120 by 144 pixels at a
    // width of 600.
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() * 0.36), size.width() * 0.2, size.width() * 0.24);
    p.setBrush(QColor(0x22, 0x33, 0x55));
    // The body runs from 55 % to 105 % of the height, so the image edge cuts off its bottom.
    p.drawRoundedRect(QRectF(size.width() * 0.15, size.height() * 0.55, size.width() * 0.7, size.height() * 0.5),
                      size.width() * 0.2, size.width() * 0.2);
}

void drawSquare(QPainter &p, const QSize &size)
{
    QConicalGradient wheel(size.width() / 2.0, size.height() / 2.0, 0);
    wheel.setColorAt(0.0, QColor(0xe6, 0x39, 0x46));
    wheel.setColorAt(0.33, QColor(0xf4, 0xa2, 0x61));
    wheel.setColorAt(0.66, QColor(0x45, 0x7b, 0x9d));
    // Repeats the colour at 0.0, since both ends of a conical gradient meet at the same angle and
    // a difference would show as a seam.
    wheel.setColorAt(1.0, QColor(0xe6, 0x39, 0x46));
    p.fillRect(QRect(QPoint(0, 0), size), wheel);
    p.setPen(QPen(QColor(255, 255, 255, 170), size.width() / 64.0));
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(size.width() * i / 4.0, 0), QPointF(size.width() * i / 4.0, size.height()));
        p.drawLine(QPointF(0, size.height() * i / 4.0), QPointF(size.width(), size.height() * i / 4.0));
    }
}

void drawChart(QPainter &p, const QSize &size)
{
    p.fillRect(QRect(QPoint(0, 0), size), QColor(0xfa, 0xfa, 0xf7));
    const int values[] = {42, 55, 48, 71, 66, 88, 93};
    const int count = int(sizeof(values) / sizeof(values[0]));
    // One slot more than there are bars leaves the side margins. At a width of 800 a slot is 100;
    // the first bar spans 75 to 135, the last 675 to 735.
    const qreal slot = size.width() / qreal(count + 1);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // A value of 100 would fill 80 % of the height. At a height of 500, the value 42 gives h =
        // 168, and the bar's top lies at 450 - 168 = 282.
        const qreal h = size.height() * 0.8 * values[i] / 100.0;
        p.setBrush(QColor::fromHsv(200 + i * 8, 170, 200));
        p.drawRect(QRectF(slot * (i + 0.75), size.height() * 0.9 - h, slot * 0.6, h));
    }
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 3));
    p.drawLine(QPointF(slot * 0.5, size.height() * 0.9), QPointF(size.width() - slot * 0.5, size.height() * 0.9));
}

void drawIcon(QPainter &p, const QSize &size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by a pixel so that the outline is not clipped at the image edge.
    const QRectF face(1, 1, size.width() - 2, size.height() - 2);
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1));
    p.setBrush(QColor(0xff, 0xcc, 0x33));
    p.drawEllipse(face);
    p.setBrush(QColor(0x40, 0x2a, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.35, size.height() * 0.38), 1.6, 2.0);
    p.drawEllipse(QPointF(size.width() * 0.65, size.height() * 0.38), 1.6, 2.0);
    p.setPen(QPen(QColor(0x40, 0x2a, 0x00), 1.6));
    p.setBrush(Qt::NoBrush);
    // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc from 200 to 340 degrees passes the lowest point at 270, which makes the smile.
    p.drawArc(QRectF(size.width() * 0.27, size.height() * 0.3, size.width() * 0.46, size.height() * 0.46), 200 * 16,
              140 * 16);
}

} // namespace

DemoPictures::DemoPictures()
{
    if (!m_dir.isValid())
        return;
    m_valid = true;
    // write() stands before the && so that it runs for each picture even after a failure; swapped,
    // the first failure would skip the rest.
    for (int i = 0; i < PictureCount; ++i)
        m_valid = write(Picture(i)) && m_valid;
}

DemoPictures::~DemoPictures() = default;

QString DemoPictures::path(Picture picture) const
{
    // PictureCount is a valid enum value but has no table row, so it is turned away too.
    if (picture < 0 || picture >= PictureCount)
        return QString();
    return m_dir.filePath(QLatin1String(pictureInfo[picture].fileName));
}

bool DemoPictures::write(Picture picture)
{
    const PictureInfo &info = pictureInfo[picture];
    const QSize size(info.width, info.height);
    // The icon keeps its transparent corners; the rest are opaque like photos.
    QImage image(size, picture == Icon ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and the icon leaves its corners unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case Sunset: drawSunset(painter, size); break;
    case Banner: drawBanner(painter, size); break;
    case Portrait: drawPortrait(painter, size); break;
    case Square: drawSquare(painter, size); break;
    case Chart: drawChart(painter, size); break;
    case Icon: drawIcon(painter, size); break;
    case PictureCount: break;
    }
    painter.end();
    return image.save(path(picture), nullptr, 90);
}
