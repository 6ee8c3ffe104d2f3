// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Paste of arbitrary bytes into the compose view: as the internal type, as
// HTML, as text and as an image, the first byte choosing the mix. The view is
// painted after each paste, so thumbnails of pasted images are fetched too.

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include "KivFuzzEnvironment.h"
#include "KivRichTextBase.h"
#include "KivRichTextEditView.h"
#include "KivTestSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

class PasteView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::insertFromMimeData;
};

PasteView *view = nullptr;

enum Mix : std::uint8_t {
    Internal = 0x01,
    Html = 0x02,
    Text = 0x04,
    Image = 0x08,
    RawPixels = 0x10, // the image is made of the bytes instead of decoded from them
    ReadOnly = 0x20,
};

// What a clipboard would hand over: a picture it could decode, kept small so
// that the run measures the library, not the decoders.
QImage imageOf(const QByteArray &bytes, bool raw)
{
    if (!raw) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > 512 || size.height() > 512)
            return QImage();
        return reader.read();
    }
    if (bytes.size() < 3)
        return QImage();
    static const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Mono,
                                             QImage::Format_Indexed8, QImage::Format_Grayscale8,
                                             QImage::Format_RGB16, QImage::Format_ARGB32_Premultiplied,
                                             QImage::Format_RGBA64, QImage::Format_Alpha8};
    const int width = 1 + std::uint8_t(bytes.at(0)) % 64;
    const int height = 1 + std::uint8_t(bytes.at(1)) % 64;
    QImage image(width, height, formats[std::uint8_t(bytes.at(2)) % (sizeof formats / sizeof formats[0])]);
    if (image.format() == QImage::Format_Indexed8) {
        QVector<QRgb> colors;
        for (int i = 0; i < 256; ++i)
            colors << qRgba(i, 255 - i, i / 2, i);
        image.setColorTable(colors);
    } else if (image.format() == QImage::Format_Mono) {
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    const QByteArray pixels = bytes.mid(3);
    uchar *bits = image.bits();
    for (qsizetype i = 0; i < image.sizeInBytes(); ++i)
        bits[i] = pixels.isEmpty() ? uchar(i) : uchar(pixels.at(int(i % pixels.size())));
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    view = new PasteView;
    view->resize(320, 240);
    view->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mix = data[0];
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), int(size - 1));

    QMimeData mime;
    if (mix & Internal)
        mime.setData(QString::fromLatin1(KivRichTextBase::MessageEditMimeType), payload);
    if (mix & Html)
        mime.setHtml(QString::fromUtf8(payload));
    if (mix & Text)
        mime.setText(QString::fromUtf8(payload));
    QImage image;
    if (mix & Image) {
        image = imageOf(payload, mix & RawPixels);
        mime.setImageData(image);
    }

    view->clear();
    view->setReadOnly(mix & ReadOnly);
    view->insertFromMimeData(&mime);
    // Lays the pasted content out and paints it: thumbnails are fetched here.
    view->grab();
    QCoreApplication::processEvents();

    const QString text = view->toPlainText();
    if (mix & ReadOnly) {
        KIV_FUZZ_CHECK(view->document()->isEmpty(), "a read-only view took a paste");
    } else if (!(mix & Internal) && (mix & Image)) {
        const QStringList names = KivTest::imageNames(view->document());
        if (image.isNull()) {
            KIV_FUZZ_CHECK(names.isEmpty(), "a null image was inserted");
        } else {
            // Nothing lost: the picture is complete on disk before its name goes in.
            KIV_FUZZ_CHECK(names.size() == 1, "a pasted image is not one image object");
            QImageReader written(names.first());
            KIV_FUZZ_CHECK(QFileInfo(names.first()).isFile(), "the pasted image has no file");
            KIV_FUZZ_CHECK(written.size() == image.size(), "the pasted image's file is not the image");
        }
    } else if (!(mix & Internal) && (mix & (Html | Text))) {
        KIV_FUZZ_CHECK(!text.contains(QChar(QChar::ObjectReplacementCharacter)),
                       "foreign HTML or text left an object character");
        KIV_FUZZ_CHECK(KivTest::imageNames(view->document()).isEmpty(), "foreign HTML or text inserted an image");
    }

    view->clear();
    KivFuzzEnvironment::removePastedFiles();
    return 0;
}

#include "fuzz_paste.moc"
