// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivImageTempFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include "KivPathHelper.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The folder, opened as it is (not through a link), when it is ours alone and
// its parent lets nobody else replace it. The checks are made on what was
// opened: whatever the name leads to later, the files go into this folder.
int openPrivateFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat folder;
    struct stat parent;
    if (::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid()
        && (folder.st_mode & (S_IRWXG | S_IRWXO)) == 0 && ::fstatat(fd, "..", &parent, 0) == 0
        && ((parent.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (parent.st_mode & S_ISVTX) != 0))
        return fd;
    ::close(fd);
    return -1;
}

QString uniqueName(const QString &pattern)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = pattern;
    const int at = name.lastIndexOf(QLatin1String("XXXXXX"));
    for (int i = 0; i < 6; ++i)
        name[at + i] = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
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
    const QFileInfo info(fileTemplate);
    const QString pattern = info.fileName();
    if (!pattern.contains(QLatin1String("XXXXXX")))
        return;
    const int folder = openPrivateFolder(info.path());
    if (folder < 0)
        return;

    // Created relative to the folder that was checked, exclusively and never
    // through a link planted under the chosen name.
    int fd = -1;
    QString name;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = uniqueName(pattern);
        fd = ::openat(folder, QFile::encodeName(name).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0 || !QFile::open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(folder, QFile::encodeName(name).constData(), 0);
        }
        ::close(folder);
        return;
    }
    writtenName = info.path() + QLatin1Char('/') + name;
    QImageWriter writer(this, QByteArrayLiteral("JPG"));
    const QImage opaque = opaqueImage(image);
    written = writer.write(opaque) && flush();
    if (written) {
        writtenPicture = opaque;
    } else {
        close();
        ::unlinkat(folder, QFile::encodeName(name).constData(), 0);
        writtenName.clear();
    }
    ::close(folder);
}

KivImageTempFile::~KivImageTempFile()
{
    close();
}

QString KivImageTempFile::fileName() const
{
    return writtenName;
}
