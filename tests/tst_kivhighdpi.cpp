// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>

#include <cmath>

#include "KivRichTextEditView.h"
#include "KivTestSupport.h"
#include "objects/KivFragmentFormat.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"

using namespace KivTest;

namespace {

// Fine detail in both directions: doubling the pixels of a 64-pixel thumbnail
// shows at once next to a picture made at 128.
QImage detailed(const QSize &size)
{
    // RGB32 stores each pixel as one 32-bit QRgb, so a scan line can be filled in place as an
    // array of size.width() entries.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The waves swing 120 around 127, so a channel stays within 7 to 247 and fits the byte
            // qRgb keeps of it. The pixel at (0, 0), for example, is (127, 247, 127).
            const int r = int(127 + 120 * std::sin(x * 0.09));
            const int g = int(127 + 120 * std::cos(y * 0.11));
            const int b = int(127 + 120 * std::sin((x + y) * 0.05));
            line[x] = qRgb(r, g, b);
        }
    }
    return picture;
}

// Peak signal-to-noise ratio over the three colour channels, in decibels: the higher, the closer
// the pictures. The loops take their bounds from a alone, so b must be at least as large; the
// callers scale their reference to the size of a first.
double psnr(const QImage &a, const QImage &b)
{
    // Both go to one format, so that alpha plays no part. The device pixel ratio plays none
    // either, as pixel() addresses raw pixels.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            for (int c : d)
                sum += double(c) * c;
        }
    }
    // The mean is over width times height times three channels. If every channel were off by 4,
    // mse would be 16 and the result about 36.1 dB, which passes the tests' limit of 35; off by 5
    // it would be 25 and about 34.2 dB, which fails.
    const double mse = sum / (3.0 * x.width() * x.height());
    // Equal pictures give an mse of 0, which cannot be divided by; 99 stands in for infinity and
    // passes every lower limit.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// How many neighbouring column pairs (0 and 1, 2 and 3, ...) are the same: all of
// them in a picture whose pixels were doubled.
int doubledColumnPairs(const QImage &image)
{
    // The pairs do not overlap, so a width of 128 gives at most 64. The last column of an odd
    // width has no partner and is left out.
    int same = 0;
    for (int x = 0; x + 1 < image.width(); x += 2) {
        bool equal = true;
        // The first differing row settles a pair, so the rest of its rows are skipped.
        for (int y = 0; y < image.height() && equal; ++y)
            equal = image.pixel(x, y) == image.pixel(x + 1, y);
        same += equal;
    }
    return same;
}

} // namespace

// Checks that thumbnails gain pixels with the device pixel ratio while their size in the layout
// stays the same. One picture on disk serves the whole run; init() and cleanup() give each test,
// and each data row, a new document with that picture at position 0, so no thumbnail kept by a
// document carries over. The tests ask the image handler directly, paint the document on an image,
// or grab a shown view, and mostly judge the pixels by psnr() against the full picture scaled
// smoothly.
class tst_KivHighDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void drawnWithTheDevicesPixels_data();
    void drawnWithTheDevicesPixels();
    void reducedDecodeKeepsItsQuality_data();
    void reducedDecodeKeepsItsQuality();
    void eachRatioKeepsItsOwnThumbnail();
    void highDpiFileStillWins();
    void placeholderIsCrisp_data();
    void placeholderIsCrisp();
    void viewOnTheScreenDrawsItsPixels();
    void smallPictureKeepsItsSize_data();
    void smallPictureKeepsItsSize();
    void smallPictureOnTheScreenKeepsItsSize_data();
    void smallPictureOnTheScreenKeepsItsSize();

private:
    // Paints the whole document on an image of @p ratio; the thumbnail at
    // position 0 comes back in device pixels, where the layout put it.
    QImage paintedThumbnail(double ratio, QSizeF *laidOut);

    // Lives as long as the test object and takes its files along when destroyed. The tests share
    // it, so a file name used by several data rows is removed at the end of each.
    QTemporaryDir dir;
    QString picture;
    QTextEdit *edit = nullptr;
    KivTextDocument *doc = nullptr;
};

void tst_KivHighDpi::initTestCase()
{
    QVERIFY(dir.isValid());
    // Twice as wide as high, and larger than 64 pixels: the scale is 64 / 1000 = 0.064, which
    // gives the 64x32 that the tests below expect.
    picture = dir.filePath(QStringLiteral("detail.png"));
    QVERIFY(detailed(QSize(1000, 500)).save(picture));
}

void tst_KivHighDpi::init()
{
    edit = new QTextEdit;
    doc = new KivTextDocument(edit, false);
    QFont font = edit->font();
    // A font much lower than the pictures leaves the line's ascent to the picture. The tests read
    // lineAscent as the picture's height, which would be wrong if the text were the taller of the
    // two.
    font.setPixelSize(6);
    doc->setDefaultFont(font);
    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, picture);
    // One character for the picture and one for the block separator that even an empty document
    // has.
    QCOMPARE(doc->characterCount(), 2);
}

void tst_KivHighDpi::cleanup()
{
    // Only the editor is deleted here, the document having been created with it; both pointers are
    // cleared so that neither outlives its object.
    delete edit;
    edit = nullptr;
    doc = nullptr;
}

QImage tst_KivHighDpi::paintedThumbnail(double ratio, QSizeF *laidOut)
{
    const QSizeF page(200, 100);
    doc->setPageSize(page);
    // The canvas has page times ratio pixels, 300x150 at 1.5. With the ratio set on it, the
    // painter still works in logical coordinates, so the same drawing code covers the larger
    // image.
    QImage canvas((page * ratio).toSize(), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is copied from.
        QPainter painter(&canvas);
        doc->drawContents(&painter);
    }
    const ObjectBox box = objectBox(doc, 0);
    *laidOut = QSizeF(box.width, box.lineAscent);
    // The baseline is the picture's lower left corner; going up by the ascent gives the upper left
    // one.
    const QPointF topLeft = box.baseline - QPointF(0, box.lineAscent);
    // From logical to device pixels: 64x32 at ratio 1.5 is cut out as 96x48. Each value is rounded
    // by itself, as a baseline need not fall on a whole pixel.
    const QRect device(qRound(topLeft.x() * ratio), qRound(topLeft.y() * ratio), qRound(box.width * ratio),
                       qRound(box.lineAscent * ratio));
    return canvas.copy(device);
}

void tst_KivHighDpi::drawnWithTheDevicesPixels_data()
{
    QTest::addColumn<double>("ratio");

    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 1.5") << 1.5;
    QTest::newRow("ratio 2") << 2.0;
    QTest::newRow("ratio 3") << 3.0;
}

void tst_KivHighDpi::drawnWithTheDevicesPixels()
{
    QFETCH(double, ratio);

    QSizeF laidOut;
    const QImage drawn = paintedThumbnail(ratio, &laidOut);
    // The layout is the same on every screen.
    QCOMPARE(laidOut, QSizeF(64, 32));
    QCOMPARE(drawn.size(), (QSizeF(64, 32) * ratio).toSize());

    // The whole picture, smoothly scaled to the device pixels: what the
    // thumbnail must show, the reduced decode included.
    QImage full(picture);
    // The reference is made straight from the file, without the handler, so an error in the
    // handler's scaling cannot hide in both pictures.
    const QImage expected = full.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double db = psnr(drawn, expected);
    qInfo("ratio %.1f: %dx%d device pixels, %.1f dB against the full picture scaled smoothly", ratio, drawn.width(),
          drawn.height(), db);
    QVERIFY2(db >= 35.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(db)));
    // The doubling checks need at least two device pixels for each logical one. At ratio 2 the
    // thumbnail is 128 wide and fewer than 16 of its 64 column pairs may be equal.
    if (ratio >= 2.0) {
        // Not a plain screen's thumbnail with its pixels doubled.
        QVERIFY2(doubledColumnPairs(drawn) < drawn.width() / 8,
                 qPrintable(QStringLiteral("%1 doubled columns").arg(doubledColumnPairs(drawn))));
        const QImage plain = full.scaled(64, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // scaled() without a mode takes the nearest pixel, which repeats pixels as plain enlarging
        // does.
        const QImage doubled = plain.scaled(drawn.size());
        qInfo("  a plain thumbnail with its pixels doubled would be %.1f dB", psnr(drawn, doubled));
        // A relative check beside the fixed limit: the drawing must be nearer to the full picture
        // than to the enlarged plain thumbnail.
        QVERIFY(psnr(drawn, doubled) < db);
    }
}

void tst_KivHighDpi::reducedDecodeKeepsItsQuality_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");

    // The sizes cover both orientations and the rounding. 3000x4000 has scale 0.016, so 48x64
    // logical and 144x192 pixels at ratio 3; 100x30 has scale 0.64, so 64x19.2, which becomes
    // 64x19.
    QTest::newRow("4000x2000 JPEG at ratio 2 decodes reduced") << QByteArray("jpeg") << QSize(4000, 2000) << 2.0;
    QTest::newRow("4000x2000 JPEG at ratio 1.5") << QByteArray("jpeg") << QSize(4000, 2000) << 1.5;
    QTest::newRow("3000x4000 JPEG at ratio 3") << QByteArray("jpeg") << QSize(3000, 4000) << 3.0;
    QTest::newRow("2400x1200 PNG at ratio 2") << QByteArray("png") << QSize(2400, 1200) << 2.0;
    QTest::newRow("100x30 PNG at ratio 2, 19.2 rounds to 19") << QByteArray("png") << QSize(100, 30) << 2.0;
}

void tst_KivHighDpi::reducedDecodeKeepsItsQuality()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(double, ratio);

    const QString path = dir.filePath(QStringLiteral("large.") + QString::fromLatin1(format));
    QVERIFY(detailed(size).save(path, format.constData(), 90));
    KivImageThumbFormat imageFormat;
    imageFormat.setName(path);
    const QImage thumb = doc->imageHandler()->thumbnailImage(doc, imageFormat, ratio);
    // The logical size is the scale rule's, the pixels are ratio times that.
    const double scale = qMin(1.0, qMin(64.0 / size.width(), 64.0 / size.height()));
    const QSize logical = QSizeF(size.width() * scale, size.height() * scale).toSize();
    // The logical size is rounded to whole pixels before the ratio is applied, so 100x30 at ratio
    // 2 must give exactly 128x38.
    QCOMPARE(thumb.size(), (QSizeF(logical) * ratio).toSize());
    QCOMPARE(thumb.devicePixelRatio(), ratio);
    QCOMPARE(doc->imageHandler()->intrinsicSize(doc, 0, imageFormat).toSize(), logical);
    const QImage expected = QImage(path).scaled(thumb.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double db = psnr(thumb, expected);
    qInfo("%s: %.1f dB", QTest::currentDataTag(), db);
    QVERIFY2(db >= 35.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(db)));
    QFile::remove(path);
}

void tst_KivHighDpi::eachRatioKeepsItsOwnThumbnail()
{
    KivImageThumbHandler *handler = doc->imageHandler();
    // The format is read back from the document, so the handler is asked for the very picture that
    // init() inserted.
    const KivImageThumbFormat format(KivFragmentFormat::at(doc, 0));
    const QImage plain = handler->thumbnailImage(doc, format, 1.0);
    const QImage dense = handler->thumbnailImage(doc, format, 2.0);
    QCOMPARE(plain.size(), QSize(64, 32));
    QCOMPARE(plain.devicePixelRatio(), 1.0);
    QCOMPARE(dense.size(), QSize(128, 64));
    QCOMPARE(dense.devicePixelRatio(), 2.0);

    // A window that moves back to the plain screen finds its thumbnail again:
    // neither rendering replaced the other, and the file is not read again.
    QVERIFY(QFile::rename(picture, picture + QStringLiteral(".moved")));
    const QImage plainAgain = handler->thumbnailImage(doc, format, 1.0);
    const QImage denseAgain = handler->thumbnailImage(doc, format, 2.0);
    // The file gets its name back before the comparisons: a failing QCOMPARE leaves the function
    // at once, and later tests still need the picture.
    QVERIFY(QFile::rename(picture + QStringLiteral(".moved"), picture));
    QCOMPARE(plainAgain, plain);
    // Checked apart from the pixels, which are what comparing two QImages is about.
    QCOMPARE(plainAgain.devicePixelRatio(), 1.0);
    QCOMPARE(denseAgain, dense);
    QCOMPARE(denseAgain.devicePixelRatio(), 2.0);
    // The plain name holds what a plain screen shows, as it always did.
    QCOMPARE(doc->cachedResource(QTextDocument::ImageResource, QUrl(picture)).value<QImage>(), plain);

    // Painting on a denser device next renders for it.
    QSizeF laidOut;
    QCOMPARE(paintedThumbnail(2.0, &laidOut).size(), QSize(128, 64));
    QCOMPARE(laidOut, QSizeF(64, 32));
}

void tst_KivHighDpi::highDpiFileStillWins()
{
    const QString name = dir.filePath(QStringLiteral("art.png"));
    // The two files differ in size on purpose. The expected 64x64 follows from the 400-pixel one,
    // with scale 0.16, while the 128 pixels follow from the ratio of 2; the screen's 1.5 would
    // give 96.
    QVERIFY(detailed(QSize(400, 400)).save(name));
    QVERIFY(detailed(QSize(20, 20)).save(dir.filePath(QStringLiteral("art@2x.png"))));
    KivImageThumbFormat format;
    format.setName(name);

    // On a screen of 1.5 the "@2x" rule still decides: twice the pixels, the
    // "@2x" name as the key.
    const QImage thumb = doc->imageHandler()->thumbnailImage(doc, format, 1.5);
    QCOMPARE(thumb.devicePixelRatio(), 2.0);
    QCOMPARE(thumb.size(), QSize(128, 128));
    QCOMPARE(doc->imageHandler()->intrinsicSize(doc, 0, format), QSizeF(64, 64));
    const QVariant cached
        = doc->cachedResource(QTextDocument::ImageResource, QUrl(dir.filePath(QStringLiteral("art@2x.png"))));
    QCOMPARE(cached.value<QImage>(), thumb);
}

void tst_KivHighDpi::placeholderIsCrisp_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("source");

    // The icon is 16 logical pixels wide, so the sides are 16, 32 and 48. No row enlarges its
    // source: 48 is scaled down from 128.
    QTest::newRow("ratio 1 is Qt's 16-pixel icon") << 1.0 << QStringLiteral("file-16");
    QTest::newRow("ratio 2 is the 32-pixel icon") << 2.0 << QStringLiteral("file-32");
    QTest::newRow("ratio 3 comes from the 128-pixel icon") << 3.0 << QStringLiteral("file-128");
}

void tst_KivHighDpi::placeholderIsCrisp()
{
    QFETCH(double, ratio);
    QFETCH(QString, source);

    KivImageThumbFormat format;
    // No test writes a file of this name, so the handler has to fall back to the placeholder.
    format.setName(dir.filePath(QStringLiteral("missing.png")));
    const QImage icon = doc->imageHandler()->thumbnailImage(doc, format, ratio);
    const int side = qRound(16 * ratio);
    QCOMPARE(icon.size(), QSize(side, side));
    QCOMPARE(icon.devicePixelRatio(), ratio);
    const QImage qtIcon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1.png").arg(source));
    QVERIFY(!qtIcon.isNull());
    // Here the pixels must match exactly, so the reference takes the same smooth scaling, and both
    // sides are brought to ARGB32 because images of different formats compare as unequal.
    QImage expected = qtIcon.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32);
    expected.setDevicePixelRatio(ratio);
    QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), expected);

    KivTextDocument plainDoc(edit, false);
    // Nothing is drawn on this one pixel; the image only carries the ratio to the layout.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    plainDoc.documentLayout()->setPaintDevice(&device);
    QCOMPARE(plainDoc.imageHandler()->intrinsicSize(&plainDoc, 0, format), QSizeF(16, 16));
    // The layout holds a plain pointer to the device, and the device, declared later, is destroyed
    // before the document. Clearing the pointer keeps the layout from using a dead device.
    plainDoc.documentLayout()->setPaintDevice(nullptr);
}

void tst_KivHighDpi::viewOnTheScreenDrawsItsPixels()
{
    // Run by CTest on the offscreen platform as it is and with QT_SCALE_FACTOR=2:
    // the view draws for the ratio of the screen it is on.
    KivRichTextEditView view;
    QFont font = view.font();
    font.setPixelSize(6);
    view.document()->setDefaultFont(font);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QString path = picture;
    QVERIFY(view.insertImageThumb(path));

    const double ratio = view.viewport()->devicePixelRatioF();
    // Retries while events are processed, as the layout of a shown view may settle only after the
    // insertion returns.
    QTRY_COMPARE(objectBox(view.document(), 0).width, 64.0);
    QCOMPARE(objectBox(view.document(), 0).lineAscent, 32.0);
    const QImage shot = view.viewport()->grab().toImage();
    QCOMPARE(shot.devicePixelRatio(), ratio);
    const ObjectBox box = objectBox(view.document(), 0);
    const QPointF topLeft = box.baseline - QPointF(0, box.lineAscent);
    // The box is in document coordinates, which serve as viewport coordinates here because the
    // short document is not scrolled. Both corner and size are multiplied by the ratio, since
    // copy() counts in device pixels.
    const QImage drawn = shot.copy(QRect((topLeft * ratio).toPoint(), (QSizeF(64, 32) * ratio).toSize()));
    const QImage expected = QImage(picture).scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double db = psnr(drawn, expected);
    qInfo("view at ratio %.1f: %.1f dB", ratio, db);
    QVERIFY2(db >= 35.0, qPrintable(QStringLiteral("ratio %1: PSNR %2 dB").arg(ratio).arg(db)));
    // Guards against a run in which the scale factor had no effect: the quality check above would
    // pass at ratio 1 as well.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        QCOMPARE(ratio, 2.0);
        QVERIFY(doubledColumnPairs(drawn) < drawn.width() / 8);
    }
}

void tst_KivHighDpi::smallPictureKeepsItsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("logical");

    // The first six rows are no larger than 64 on either side and keep their size at every ratio;
    // 64x64 sits right on the limit. Only 200x100 shrinks, by 0.32.
    QTest::newRow("24x24 at ratio 2 lays out as 24x24") << QSize(24, 24) << 2.0 << QSize(24, 24);
    QTest::newRow("40x20 at ratio 2 lays out as 40x20") << QSize(40, 20) << 2.0 << QSize(40, 20);
    QTest::newRow("40x20 at ratio 1.5 lays out as 40x20") << QSize(40, 20) << 1.5 << QSize(40, 20);
    QTest::newRow("24x24 at ratio 3 lays out as 24x24") << QSize(24, 24) << 3.0 << QSize(24, 24);
    QTest::newRow("24x24 at ratio 1 lays out as 24x24") << QSize(24, 24) << 1.0 << QSize(24, 24);
    QTest::newRow("64x64 at ratio 2 lays out as 64x64") << QSize(64, 64) << 2.0 << QSize(64, 64);
    QTest::newRow("200x100 at ratio 2 lays out as 64x32") << QSize(200, 100) << 2.0 << QSize(64, 32);
}

void tst_KivHighDpi::smallPictureKeepsItsSize()
{
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(QSize, logical);

    const QString path = dir.filePath(QStringLiteral("small.png"));
    QVERIFY(detailed(size).save(path));
    // Inserted while the document paints on a device of the ratio, as a view on
    // a dense screen does.
    KivTextDocument dense(edit, false);
    QFont font = edit->font();
    font.setPixelSize(6);
    dense.setDefaultFont(font);
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    // Must come before the insertion, as the test is about a size worked out while the denser
    // device is already in place.
    dense.documentLayout()->setPaintDevice(&device);
    QTextCursor cursor(&dense);
    QVERIFY(dense.insertImageThumb(&cursor, path));

    const ObjectBox box = objectBox(&dense, 0);
    QCOMPARE(QSizeF(box.width, box.lineAscent), QSizeF(logical));
    // Only the pixels get denser.
    const QImage thumb = dense.imageHandler()->thumbnailImage(&dense, KivImageThumbFormat(KivFragmentFormat::at(&dense, 0)), ratio);
    QCOMPARE(thumb.devicePixelRatio(), ratio);
    // 40x20 at ratio 1.5 must have 60x30 pixels, though it still takes up 40x20 in the layout.
    QCOMPARE(thumb.size(), (QSizeF(logical) * ratio).toSize());
    dense.documentLayout()->setPaintDevice(nullptr);
    QFile::remove(path);
}

void tst_KivHighDpi::smallPictureOnTheScreenKeepsItsSize_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("a 24x24 smiley") << QSize(24, 24);
    QTest::newRow("a 40x20 badge") << QSize(40, 20);
    QTest::newRow("a 64x64 picture") << QSize(64, 64);
}

void tst_KivHighDpi::smallPictureOnTheScreenKeepsItsSize()
{
    QFETCH(QSize, size);

    // Run by CTest as it is and with QT_SCALE_FACTOR=2.
    const QString path = dir.filePath(QStringLiteral("smiley.png"));
    QVERIFY(detailed(size).save(path));
    KivRichTextEditView view;
    QFont font = view.font();
    font.setPixelSize(6);
    view.document()->setDefaultFont(font);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QString name = path;
    QVERIFY(view.insertImageThumb(name));
    const ObjectBox box = objectBox(view.document(), 0);
    // No size here exceeds 64, so the layout must show the file's own pixel size, whatever the
    // ratio of the screen.
    QCOMPARE(QSizeF(box.width, box.lineAscent), QSizeF(size));
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(view.viewport()->devicePixelRatioF(), 2.0);
    QFile::remove(path);
}

// The tests need widgets, so the macro's main() has to set up a QApplication. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_KivHighDpi)
#include "tst_kivhighdpi.moc"
