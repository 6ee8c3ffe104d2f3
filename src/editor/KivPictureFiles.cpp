/*
 * Finds the picture file behind a text format or a URL, and offers it as mime data or as a copy on
 * disk. An empty string stands for "no such file" throughout. Saving checks the path before the
 * dialog opens and opens the file afresh after it closes.
 */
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

#include "editor/KivSelectionMimeData.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivUntrustedPicturePolicy.h"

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
    // One local file among the URLs is enough; the others may be remote.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return !localFile(url).isEmpty(); });
}

bool KivPictureFiles::isLocalFile(const QString &path)
{
    QFile file;
    return KivUntrustedPicturePolicy::openLocalFile(path, &file);
}

QMimeData *KivPictureFiles::mimeData(const QString &path)
{
    // The caller takes ownership of the returned object.
    auto *data = new KivSelectionMimeData(QTextDocumentFragment(), QString(), nullptr);
    data->setPicture(path, true);
    return data;
}

bool KivPictureFiles::saveAs(QWidget *parent, const QString &path)
{
    if (!isLocalFile(path))
        return false;
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QString target = QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("KivRichTextEditView", "Save picture as"),
        folder.filePath(QFileInfo(path).fileName()));
    if (target.isEmpty())
        return false;
    // The bytes as they are: no decoding, no loss, whatever the format.
    QFile source;
    if (!KivUntrustedPicturePolicy::openLocalFile(path, &source))
        return false;
    // QSaveFile leaves an existing target untouched until commit(), so a failed copy does not
    // destroy it.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 Chunk = 1 << 16;
    while (!source.atEnd()) {
        const QByteArray bytes = source.read(Chunk);
        // An empty read before the end is an error and would otherwise loop forever. A picture of
        // 150000 bytes takes rounds of 65536, 65536 and 18928.
        if (bytes.isEmpty() || copy.write(bytes) != bytes.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    return copy.commit();
}
