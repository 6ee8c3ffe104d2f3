// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

#include "KivJpegDecodeCounter.h"
#include "KivRichTextBase.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"

namespace {

// Checks that picture thumbnails match a full decode followed by a smooth scale, and that
// inserting or pasting a picture costs no needless decode. The tests hand over a picture as a
// file, as cached bytes or as a paste, then compare the handler's result with a reference in size
// and PSNR, or watch KivJpeg::decodeCount() around the operation. A new text edit and document are
// made for each test and data row, so nothing cached in a document carries over. PasteTarget makes
// the protected insertFromMimeData callable, so a paste can be tested without the clipboard.
class PasteTarget : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::insertFromMimeData;
};

// Whether the process holds @p path open.
bool isOpen(const QString &path)
{
    // The links in /proc/self/fd name the real file, so a path through a symbolic link has to be
    // resolved before it can match. The file must exist, since canonicalFilePath() is empty
    // otherwise.
    const QString target = QFileInfo(path).canonicalFilePath();
    // QDir::System also lists descriptors whose link leads to no regular file, such as sockets.
    // They do no harm, as their targets never equal a file's path.
    QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::Files | QDir::System);
    while (it.hasNext()) {
        if (QFileInfo(it.next()).symLinkTarget() == target)
            return true;
    }
    return false;
}

// Paints @p doc into an image of @p size, at the pixel ratio of the screen its
// text edit is on, as the view paints it.
QImage painted(QTextDocument *doc, const QSize &size)
{
    // The view that shows it, a parent or further up.
    const QAbstractScrollArea *edit = nullptr;
    // The loop stops at the nearest scroll area. A document without one is painted at ratio 1.
    for (const QObject *o = doc->parent(); o && !edit; o = o->parent())
        edit = qobject_cast<const QAbstractScrollArea *>(o);
    const qreal ratio = edit ? edit->viewport()->devicePixelRatioF() : 1.0;
    // The image has size * ratio pixels but is painted in logical coordinates: 100 x 100 at ratio
    // 2 gives 200 x 200 pixels. Callers must therefore multiply a logical position by the ratio
    // before they read a pixel.
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc->drawContents(&painter);
    return image;
}

// A photograph-like picture: smooth colour fields, hard edges and sensor noise,
// the content on which a reduced decode and a full one can differ most.
QImage photoLike(const QSize &size, bool alpha)
{
    QImage picture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The seed depends on the size alone, so the same size gives the same noise and shapes in
    // every run. It must not be 0, because the xorshift below would then return 0 forever.
    quint32 state = quint32(size.width() * 7919 + size.height());
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width();
            const double v = double(y) / size.height();
            const int noise = int(next() % 9) - 4;
            const int r = int(128 + 100 * std::sin(6.0 * u + 2.0 * v)) + noise;
            const int g = int(128 + 90 * std::cos(4.0 * v - 3.0 * u)) + noise;
            const int b = int(128 + 80 * std::sin(9.0 * u * v + 1.0)) + noise;
            // Alpha rises from 63 in the top row to nearly 255 at the bottom, so a picture with
            // alpha covers a wide range of translucency.
            const int a = alpha ? int(255 * (0.25 + 0.75 * v)) : 255;
            line[x] = qRgba(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255), a);
        }
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        // The ellipses are opaque even in a picture with alpha, which puts hard edges into the
        // alpha channel as well.
        painter.setBrush(QColor::fromRgb(next() | 0xff000000u));
        painter.setPen(Qt::NoPen);
        // qMax keeps the divisor of % above 0 for tiny pictures: a height of 1 gives 1 / 5 = 0,
        // which becomes 1.
        const int w = size.width() / 6 + int(next() % quint32(qMax(1, size.width() / 5)));
        const int h = size.height() / 6 + int(next() % quint32(qMax(1, size.height() / 5)));
        painter.drawEllipse(int(next() % quint32(size.width())) - w / 2, int(next() % quint32(size.height())) - h / 2, w, h);
    }
    return picture;
}

// Peak signal-to-noise ratio over the colour channels (and alpha), premultiplied so
// that transparent pixels count as what they show.
double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d[4] = {qRed(p[col]) - qRed(q[col]), qGreen(p[col]) - qGreen(q[col]),
                              qBlue(p[col]) - qBlue(q[col]), qAlpha(p[col]) - qAlpha(q[col])};
            for (int c : d)
                sum += double(c) * c;
        }
    }
    const double mse = sum / (4.0 * x.width() * x.height());
    // Equal images would divide by zero, so they get a fixed 99 dB. Otherwise a higher value means
    // a closer match: a mean squared error of about 20.6, or 4.5 levels of 255, gives 35 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Fits a size into 64 x 64 with its aspect ratio kept, and never enlarges it. For 100 x 30 the
// scale is min(1, 2.13, 0.64) = 0.64, giving 64 x 19.2, which rounds to 64 x 19. 40 x 30 stays as
// it is.
QSize scaleRule(const QSize &size)
{
    const double scale = qMin(1.0, qMin(64.0 / size.height(), 64.0 / size.width()));
    return QSizeF(size.width() * scale, size.height() * scale).toSize();
}

// What a thumbnail is when the whole picture is decoded and then scaled, in the
// pixels of a screen of ratio (thumbnails are made for the screen's pixels).
QImage naiveThumbnail(const QString &path, qreal ratio = 1.0)
{
    QImage picture;
    if (!picture.load(path))
        return QImage();
    // The size is rounded at ratio 1 first and multiplied afterwards. 1234 x 567 gives 64 x 29, so
    // 128 x 58 at ratio 2; multiplying the unrounded 29.4 would give 59 rows. The order matters
    // because the tests compare sizes exactly.
    const QSize size = (QSizeF(scaleRule(picture.size())) * ratio).toSize();
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Qt Test runs the private slots as tests, and calls a test once per row of the slot with the same
// name plus _data. init() and cleanup() surround each of these calls.
class tst_KivThumbFastPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sameThumbnailAsTheFullDecode_data();
    void sameThumbnailAsTheFullDecode();
    void cachedBytesGiveTheSameThumbnail();
    void emptyThumbnailStaysEmpty();
    void insertionStoresTheFullPicturesZoomScale_data();
    void insertionStoresTheFullPicturesZoomScale();
    void insertedPictureIsDecodedOnce();
    void pastedPictureIsNotDecodedAgain();
    void pastedPhotoThumbnailMatchesTheFullScale();

private:
    QString save(const QImage &picture, const QString &fileName, const char *format, int quality = -1,
                 bool progressive = false);

    // Shared by all tests and removed with the test object. Rows of one format reuse a file name,
    // so a later row overwrites the earlier picture.
    QTemporaryDir dir;
    QTextEdit *edit = nullptr;
    // A child of edit, which deletes it.
    KivTextDocument *doc = nullptr;
};

// Returns the path written, or an empty string if writing failed. A quality of -1 leaves the
// choice to the format's writer.
QString tst_KivThumbFastPath::save(const QImage &picture, const QString &fileName, const char *format, int quality,
                                   bool progressive)
{
    const QString path = dir.filePath(fileName);
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(picture) ? path : QString();
}

void tst_KivThumbFastPath::initTestCase()
{
    // When this fails, Qt Test skips all the tests, none of which could save a picture without the
    // directory.
    QVERIFY(dir.isValid());
}

void tst_KivThumbFastPath::init()
{
    // A document of a text edit, as in the views: its parent answers resource loads.
    edit = new QTextEdit;
    doc = new KivTextDocument(edit, false);
}

void tst_KivThumbFastPath::cleanup()
{
    // Deleting the edit takes its child document along, so doc is only reset and must not be
    // deleted as well.
    delete edit;
    edit = nullptr;
    doc = nullptr;
}

// The rows vary what can change the route to a thumbnail: format, progressive scans, alpha, sizes
// that divide unevenly, and pictures that already fit 64 x 64.
void tst_KivThumbFastPath::sameThumbnailAsTheFullDecode_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("alpha");

    QTest::newRow("4000x3000 JPEG q75 decodes at 1/8") << QSize(4000, 3000) << QByteArray("jpeg") << 75 << false << false;
    QTest::newRow("4000x3000 JPEG q90") << QSize(4000, 3000) << QByteArray("jpeg") << 90 << false << false;
    QTest::newRow("3000x4000 progressive JPEG") << QSize(3000, 4000) << QByteArray("jpeg") << 90 << true << false;
    QTest::newRow("1234x567 JPEG, no exact DCT factor") << QSize(1234, 567) << QByteArray("jpeg") << 85 << false << false;
    QTest::newRow("200x150 JPEG decodes at 1/2") << QSize(200, 150) << QByteArray("jpeg") << 90 << false << false;
    QTest::newRow("2400x1800 PNG reduced row by row") << QSize(2400, 1800) << QByteArray("png") << -1 << false << false;
    QTest::newRow("1000x700 PNG with alpha") << QSize(1000, 700) << QByteArray("png") << -1 << false << true;
    QTest::newRow("100x30 PNG, 19.2 rounds to 19") << QSize(100, 30) << QByteArray("png") << -1 << false << false;
    QTest::newRow("640x480 BMP, reader scales by itself") << QSize(640, 480) << QByteArray("bmp") << -1 << false << false;
    QTest::newRow("64x64 PNG fits and is read as it is") << QSize(64, 64) << QByteArray("png") << -1 << false << false;
    QTest::newRow("40x30 JPEG fits and is read as it is") << QSize(40, 30) << QByteArray("jpeg") << 90 << false << false;
}

void tst_KivThumbFastPath::sameThumbnailAsTheFullDecode()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(int, quality);
    QFETCH(bool, progressive);
    QFETCH(bool, alpha);

    const QString path = save(photoLike(size, alpha), QStringLiteral("pic.") + QString::fromLatin1(format),
                              format.constData(), quality, progressive);
    QVERIFY(!path.isEmpty());
    // The ratio of the screen the text edit is on: 2 in the run at QT_SCALE_FACTOR=2.
    const qreal ratio = edit->viewport()->devicePixelRatioF();
    const QImage expected = naiveThumbnail(path, ratio);
    // Makes sure the reference itself is sound: a file that failed to load or came back in another
    // size would show here, before the handler is involved.
    QCOMPARE(expected.size(), (QSizeF(scaleRule(size)) * ratio).toSize());

    KivImageThumbFormat imageFormat;
    imageFormat.setName(path);
    const QImage thumbnail = doc->imageHandler()->thumbnailImage(doc, imageFormat);
    QCOMPARE(thumbnail.size(), expected.size());
    // psnr() converts both images to one format with alpha, so it cannot tell an opaque format
    // from an alpha format whose pixels are all opaque. That is compared here.
    QCOMPARE(thumbnail.hasAlphaChannel(), expected.hasAlphaChannel());
    const double db = psnr(thumbnail, expected);
    // Exact equality is not asked for, because a reduced decode averages pixels differently from a
    // full decode with a smooth scale.
    QVERIFY2(db >= 35.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(db)));

    // The cache keeps the thumbnail, which the next fetch returns unchanged; a
    // plain screen's is under the picture's own name.
    if (ratio == 1.0) {
        const QVariant cached = doc->resource(QTextDocument::ImageResource, QUrl(path));
        QCOMPARE(cached.userType(), int(QMetaType::QImage));
        QCOMPARE(cached.value<QImage>(), thumbnail);
    }
    // This holds at every ratio, whatever name the thumbnail is cached under.
    QCOMPARE(doc->imageHandler()->thumbnailImage(doc, imageFormat), thumbnail);
}

void tst_KivThumbFastPath::cachedBytesGiveTheSameThumbnail()
{
    const QString path = save(photoLike(QSize(1600, 1200), false), QStringLiteral("bytes.jpg"), "jpeg", 90);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The picture comes from the cache's bytes; the file named is another one.
    const QString other = save(photoLike(QSize(300, 300), true), QStringLiteral("other.png"), "png");
    doc->addResource(QTextDocument::ImageResource, QUrl(other), bytes);

    KivImageThumbFormat imageFormat;
    imageFormat.setName(other);
    const QImage thumbnail = doc->imageHandler()->thumbnailImage(doc, imageFormat);
    const qreal ratio = edit->viewport()->devicePixelRatioF();
    const QImage expected = naiveThumbnail(path, ratio);
    QCOMPARE(thumbnail.size(), (QSizeF(64, 48) * ratio).toSize());
    QCOMPARE(thumbnail.size(), expected.size());
    QVERIFY(psnr(thumbnail, expected) >= 35.0);
}

void tst_KivThumbFastPath::emptyThumbnailStaysEmpty()
{
    // 64 x 0: the full decode scales to a null image, and so does the fast path.
    const QString path = save(photoLike(QSize(1000, 1), false), QStringLiteral("line.png"), "png");
    QVERIFY(!path.isEmpty());
    KivImageThumbFormat imageFormat;
    imageFormat.setName(path);
    const QImage thumbnail = doc->imageHandler()->thumbnailImage(doc, imageFormat);
    QVERIFY(thumbnail.isNull());
    // The reported size is 0 x 0, not the 64 x 0 that the scale rule gives.
    QCOMPARE(doc->imageHandler()->intrinsicSize(doc, 0, imageFormat), QSizeF(0, 0));
}

void tst_KivThumbFastPath::insertionStoresTheFullPicturesZoomScale_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("4000x3000 JPEG: 64/4000") << QSize(4000, 3000) << QByteArray("jpeg");
    QTest::newRow("500x1000 PNG: 64/1000") << QSize(500, 1000) << QByteArray("png");
    // The thumbnail of this picture is empty, yet the stored scale must be 0.064. It has to come
    // from the full size, as the rounded height of 0 would give 0.
    QTest::newRow("1000x1 PNG: still readable") << QSize(1000, 1) << QByteArray("png");
    QTest::newRow("40x30 BMP: 1") << QSize(40, 30) << QByteArray("bmp");
}

void tst_KivThumbFastPath::insertionStoresTheFullPicturesZoomScale()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);

    const QString path = save(photoLike(size, false), QStringLiteral("insert.") + QString::fromLatin1(format), format.constData());
    QVERIFY(!path.isEmpty());
    QTextCursor cursor(doc);
    KivImageThumbHandler::insertImageThumb(&cursor, path);
    // One character stands for the picture and one is the closing paragraph separator, which an
    // empty document has too.
    QCOMPARE(doc->characterCount(), 2);

    const QTextBlock block = doc->firstBlock();
    const KivImageThumbFormat inserted(block.begin().fragment().charFormat());
    QVERIFY(inserted.isValid());
    QCOMPARE(inserted.name(), path);
    QCOMPARE(inserted.zoomScale(), qMin(1.0, qMin(64.0 / size.height(), 64.0 / size.width())));
}

void tst_KivThumbFastPath::insertedPictureIsDecodedOnce()
{
    QImage red(4000, 3000, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = save(red, QStringLiteral("once.jpg"), "jpeg");
    QVERIFY(!path.isEmpty());

    // The counter keeps running across tests, so only the difference counts.
    const int before = KivJpeg::decodeCount();
    QTextCursor cursor(doc);
    KivImageThumbHandler::insertImageThumb(&cursor, path);
    QCOMPARE(KivJpeg::decodeCount() - before, 1);
    // The layout and the paint take the insertion's decode: the file is not read
    // again, even when it changed since.
    QImage blue(red.size(), QImage::Format_RGB32);
    // With another colour in the same file, a second read would show in the painted pixel even if
    // the counter missed it.
    blue.fill(Qt::blue);
    QVERIFY(QImageWriter(path, "jpeg").write(blue));
    const QImage image = painted(doc, QSize(100, 100));
    QCOMPARE(KivJpeg::decodeCount() - before, 1);
    QCOMPARE(doc->documentLayout()->documentSize().toSize().width(), 64);
    // The thumbnail is 64 x 48, so (32, 24) is its middle, away from edges blended with the white
    // background. The limits leave room for JPEG's small colour errors.
    const QColor shown = image.pixelColor(QPoint(32, 24) * image.devicePixelRatio());
    QVERIFY2(shown.red() > 200 && shown.blue() < 60, qPrintable(shown.name()));
}

void tst_KivThumbFastPath::pastedPictureIsNotDecodedAgain()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Must be set before the paste, so that the picture's file lands in a directory of its own
    // where it can be found and counted.
    qputenv("KIV_TEMP_DIR", temp.path().toUtf8());
    PasteTarget target;
    target.resize(200, 120);
    QImage red(4000, 3000, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0, 255));
    QMimeData source;
    source.setImageData(red);

    const int before = KivJpeg::decodeCount();
    target.insertFromMimeData(&source);
    const QList<QString> files = [&] {
        QList<QString> found;
        QDirIterator it(temp.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }();
    // Also guards the calls of files.first() below, which need a non-empty list.
    QCOMPARE(files.size(), 1);
    // Complete and closed when the paste returns.
    QVERIFY(!isOpen(files.first()));
    const QImage image = painted(target.document(), QSize(100, 100));
    // Neither the paste nor the paint may decode: the thumbnail has to come from the pixels that
    // were pasted.
    QCOMPARE(KivJpeg::decodeCount() - before, 0);
    const QColor shown = image.pixelColor(QPoint(32, 24) * image.devicePixelRatio());
    QVERIFY2(shown.red() > 200 && shown.green() < 60, qPrintable(shown.name()));
    // The file must hold the full 4000 x 3000 picture, not the thumbnail. It is read only after
    // the count has been compared, so this read cannot affect it.
    QCOMPARE(QImageReader(files.first()).read().size(), red.size());
    qunsetenv("KIV_TEMP_DIR");
}

void tst_KivThumbFastPath::pastedPhotoThumbnailMatchesTheFullScale()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    qputenv("KIV_TEMP_DIR", temp.path().toUtf8());
    PasteTarget target;
    const QImage photo = photoLike(QSize(4000, 3000), false);
    QMimeData source;
    source.setImageData(photo);
    target.insertFromMimeData(&source);
    // Unset right after the paste, before a failing check can leave the function and let the
    // variable reach later tests. The directory itself lasts until the end of the test, after
    // target is gone.
    qunsetenv("KIV_TEMP_DIR");

    auto *pasteDoc = qobject_cast<KivTextDocument *>(target.document());
    QVERIFY(pasteDoc && pasteDoc->imageHandler());
    // The document held nothing before the paste, so its first fragment is the picture.
    const QTextImageFormat format = pasteDoc->firstBlock().begin().fragment().charFormat().toImageFormat();
    const QImage thumbnail = pasteDoc->imageHandler()->thumbnailImage(pasteDoc, format);
    // 64 x 48 as laid out, with the pixels of the screen's ratio.
    QCOMPARE((QSizeF(thumbnail.size()) / thumbnail.devicePixelRatio()).toSize(), QSize(64, 48));
    // The reference is scaled from the pixels in memory to the thumbnail's own size, so psnr()
    // gets equal sizes at any screen ratio.
    const QImage expected = photo.scaled(thumbnail.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double quality = psnr(thumbnail, expected);
    QVERIFY2(quality > 35.0, QByteArray::number(quality).constData());
}

// Creates the application object that the widgets need. The moc output is included below because
// classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(tst_KivThumbFastPath)
#include "tst_kivthumbfastpath.moc"
