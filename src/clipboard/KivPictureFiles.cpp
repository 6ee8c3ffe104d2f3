// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivPictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextFormat>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

#include "clipboard/KivSelectionMimeData.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "trust/KivUntrustedPicturePolicy.h"

QString KivPictureFiles::pictureOf(const QTextFormat &format)
{
    if (KivImageThumbFormat(format).isValid())
        return format.toImageFormat().name();
    if (KivOleControlFormat(format).isValid())
        return format.stringProperty(QTextFormat::ImageName);
    return QString();
}

QString KivPictureFiles::localFile(const QUrl &url)
{
    if (!url.isLocalFile() || KivUntrustedPicturePolicy::isRemoteUrl(url))
        return QString();
    const QString path = url.toLocalFile();
    return KivUntrustedPicturePolicy::isRemoteName(path) ? QString() : path;
}

bool KivPictureFiles::namesLocalFile(const QMimeData *source)
{
    if (!source || !source->hasUrls())
        return false;
    const QList<QUrl> urls = source->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return !localFile(url).isEmpty(); });
}

QMimeData *KivPictureFiles::mimeData(const QString &path)
{
    auto *data = new KivSelectionMimeData(QTextDocumentFragment(), QString(), nullptr);
    if (KivImageThumbHandler::isInsertablePicture(path))
        data->setPicture(path, true);
    return data;
}

bool KivPictureFiles::saveAs(QWidget *parent, const QString &path)
{
    // Opened and checked once, before the dialog: the copy is made of what was
    // checked, whatever the name holds by the time the user has chosen.
    QFile source;
    if (!KivImageThumbHandler::openPicture(path, &source))
        return false;
    // A picture compiled into the program (":/...") has no descriptor and no owner.
    mode_t allowed = S_IRWXU | S_IRWXG | S_IRWXO;
    struct stat original;
    if (source.handle() >= 0) {
        if (::fstat(source.handle(), &original) != 0)
            return false;
        allowed &= original.st_mode;
    }
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QString target = QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("KivRichTextEditView", "Save picture as"),
        folder.filePath(QFileInfo(path).fileName()));
    if (target.isEmpty())
        return false;
    // The bytes as they are: no decoding, no loss, whatever the format.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    // Narrowed before the first byte is written: a private picture (0600) would
    // otherwise become a 0644 file that anyone on the machine may read.
    struct stat made;
    if (::fstat(copy.handle(), &made) != 0
        || ::fchmod(copy.handle(), made.st_mode & allowed) != 0) {
        copy.cancelWriting();
        return false;
    }
    constexpr qint64 Chunk = 1 << 16;
    while (!source.atEnd()) {
        const QByteArray bytes = source.read(Chunk);
        if (bytes.isEmpty() || copy.write(bytes) != bytes.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    return copy.commit();
}
