// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Thumbnail fetch of arbitrary bytes: placed in the document's resource cache,
// or written to a file that an image object names, or inserted as a file by
// the view's insertion. The view is painted each time.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include "KivFuzzEnvironment.h"
#include "KivRichTextEditView.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbHandler.h"

#include <cstddef>
#include <cstdint>

namespace {

class ThumbView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    KivTextDocument *ownDocument() const { return textDocument; }
};

ThumbView *view = nullptr;

// A suffix says nothing about the content, so any may come with any bytes.
const char *const suffixes[] = {".png", ".jpg", ".gif", ".bmp", ".svg", ".xpm", ".ppm", ".ico", "", ".txt"};

void checkThumbnail(const QImage &thumbnail)
{
    // The thumbnail, or the 16 x 16 file icon; a 1000 x 1 picture gives none.
    KIV_FUZZ_CHECK(thumbnail.width() <= 64 && thumbnail.height() <= 64, "a thumbnail does not fit 64 x 64");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    view = new ThumbView;
    view->resize(320, 240);
    view->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString file = KivFuzzEnvironment::temporaryRoot() + QLatin1String("/picture")
        + QLatin1String(suffixes[(mode >> 2) % (sizeof suffixes / sizeof suffixes[0])]);

    view->clear();
    KivTextDocument *doc = view->ownDocument();
    KivImageThumbHandler *handler = doc->imageHandler();
    QTextCursor cursor(doc);
    QTextImageFormat format;

    switch (mode & 3) {
    case 0: {
        // Bytes in the cache under a name that no file has.
        format.setName(QStringLiteral("cached-picture.png"));
        doc->addResource(QTextDocument::ImageResource, QUrl(format.name()), bytes);
        break;
    }
    case 1:
    case 2: {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(bytes);
        out.close();
        format.setName(file);
        if ((mode & 3) == 2) {
            // Also in the cache, under the same name, as pasted HTML might leave it.
            doc->addResource(QTextDocument::ImageResource, QUrl::fromLocalFile(file), bytes);
        }
        break;
    }
    default: {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(bytes);
        out.close();
        doc->insertImageThumb(&cursor, file);
        break;
    }
    }

    if (!format.name().isEmpty()) {
        checkThumbnail(handler->thumbnailImage(doc, format));
        cursor.insertImage(format);
        // Fetched again: from the cache now, where the first fetch left it.
        checkThumbnail(handler->thumbnailImage(doc, format));
    }
    view->grab();

    view->clear();
    QFile::remove(file);
    return 0;
}

#include "fuzz_thumbnail.moc"
