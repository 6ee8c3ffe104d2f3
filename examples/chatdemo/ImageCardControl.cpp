// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ImageCardControl.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

#include <KivRichTextEditView.h>

namespace {
// Room between the picture and the card's border.
constexpr int Padding = 3;
}

ImageCardControl::ImageCardControl(const QString &path, QObject *parent)
    : ChatControl(parent)
    , m_path(path)
{
    QFrame *frame = card();
    m_label = new QLabel(frame);
    m_label->setAlignment(Qt::AlignCenter);
    // Only a card squeezed by a narrow window scales, and it keeps the aspect ratio.
    m_label->setScaledContents(true);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(Padding, Padding, Padding, Padding);
    layout->addWidget(m_label);
    renderPicture(qApp->devicePixelRatio());
    m_label->setToolTip(tr("%1. Double click to view it.").arg(describe()));
}

void ImageCardControl::renderPicture(qreal ratio)
{
    // Made in the pixels of the screen the card is on, at the same size in the
    // layout: on a dense screen a picture made at its logical size is blown up.
    QImageReader reader(m_path);
    // Orientation tags matter for photos from phones; the size then follows them.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    QPixmap pixmap;
    if (picture.isNull()) {
        pixmap = QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(QSize(32, 32) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        m_shownSize = QSize(32, 32);
    } else {
        m_pictureSize = picture.size();
        m_shownSize = picture.size();
        if (picture.width() > MaxWidth || picture.height() > MaxHeight)
            m_shownSize = picture.size().scaled(MaxWidth, MaxHeight, Qt::KeepAspectRatio);
        const QSize pixels = (QSizeF(m_shownSize) * ratio).toSize();
        if (pixels != picture.size())
            picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pixmap = QPixmap::fromImage(picture);
        pixmap.setDevicePixelRatio(ratio);
    }
    m_renderedRatio = ratio;
    m_label->setPixmap(pixmap);
}

ImageCardControl::~ImageCardControl() = default;

QString ImageCardControl::describe() const
{
    const QString name = QFileInfo(m_path).fileName();
    if (m_pictureSize.isEmpty())
        return tr("Picture %1 (unreadable)").arg(name);
    return tr("Picture %1, %2 × %3").arg(name).arg(m_pictureSize.width()).arg(m_pictureSize.height());
}

QSize ImageCardControl::preferredSize(qreal availableWidth) const
{
    QSize size = m_shownSize + QSize(2 * Padding, 2 * Padding);
    // A narrow window gets a narrower card rather than a line that runs off.
    const int room = int(availableWidth);
    if (room > 2 * Padding && size.width() > room)
        size = QSize(room, qMax(2 * Padding + 1, size.height() * room / size.width()));
    return size;
}

void ImageCardControl::initFormat(QTextCharFormat &format)
{
    ChatControl::initFormat(format);
    format.setProperty(QTextFormat::ImageName, m_path);
}

bool ImageCardControl::eventFilter(QObject *watched, QEvent *event)
{
    // A window moved to a screen of another density paints the card anew.
    if (watched == m_label && event->type() == QEvent::Paint && m_label->devicePixelRatioF() != m_renderedRatio)
        renderPicture(m_label->devicePixelRatioF());
    if (watched == m_label && event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT openRequested(m_path);
        return true;
    }
    // Dragged out of the history, the card is its picture file.
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton)
            m_pressPoint = press->pos();
    } else if (watched == m_label && event->type() == QEvent::MouseMove && !m_pictureSize.isEmpty()) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if ((move->buttons() & Qt::LeftButton)
            && (move->pos() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            auto *drag = new QDrag(m_label);
            drag->setMimeData(KivRichTextEditView::createPictureMimeData(m_path));
            drag->setPixmap(m_label->grab().scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            drag->exec(Qt::CopyAction);
            return true;
        }
    }
    return ChatControl::eventFilter(watched, event);
}
