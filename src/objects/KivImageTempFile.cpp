#include "KivImageTempFile.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "KivPathHelper.h"

namespace {

// JPEG keeps no alpha channel; the writer would turn transparent pixels black.
QImage opaqueImage(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.setDevicePixelRatio(image.devicePixelRatio());
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
}

bool canWriteJpeg()
{
    return QImageWriter::supportedImageFormats().contains(QByteArrayLiteral("jpeg"));
}

} // namespace

KivImageTempFile::KivImageTempFile(const QImage &image)
    : QTemporaryFile()
{
    const QString fileTemplate =
        QString::fromStdWString(KivFile::KivPathHelper::getTempFileFullPathNameW(L"ChatEdit", L"XXXXXX.jpg"));
    setFileTemplate(fileTemplate);
    setAutoRemove(false);

    // An empty or relative template would make QTemporaryFile fall back to the
    // shared temporary folder, which is no place for a user's pictures.
    if (image.isNull() || fileTemplate.isEmpty() || !QDir::isAbsolutePath(fileTemplate) || !canWriteJpeg())
        return;
    // Opened here rather than by the writer, so a failed write can be told apart
    // and its file removed. QTemporaryFile creates the file with mode 0600.
    if (!open())
        return;
    QImageWriter writer(this, QByteArrayLiteral("JPG"));
    const QImage opaque = opaqueImage(image);
    written = writer.write(opaque) && flush();
    if (written)
        writtenPicture = opaque;
    else
        remove();
}

KivImageTempFile::~KivImageTempFile()
{
    close();
}
