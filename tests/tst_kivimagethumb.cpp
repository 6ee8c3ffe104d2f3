// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>

#include "KivRichTextBase.h"
#include "KivTestControl.h"
#include "KivTestSupport.h"
#include "document/KivTextDocument.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"

#include <sys/inotify.h>
#include <unistd.h>

using namespace KivTest;

namespace {

// Counts how often a file is opened, whoever opens it and however: the kernel
// queues an event for each open, read here after the fact.
class OpenCounter
{
public:
    // The watch starts here and follows the file that exists at this moment, so create the file
    // first: opens made while writing it are then not counted. IN_NONBLOCK lets opened() drain the
    // queue and return instead of waiting for the next event.
    explicit OpenCounter(const QString &path)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCounter() { ::close(fd); }
    // Returns the running total since construction, not the opens since the last call: each call
    // adds the newly queued events to count. Two calls that both give 1 therefore mean that
    // nothing opened the file in between.
    int opened()
    {
        // The bytes are read in place as inotify_event structures, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        // With the queue empty, a non-blocking read fails with -1, which ends the loop.
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // The kernel can queue events that were not asked for, such as the one telling
                // that a watch is gone, so the mask is tested before counting.
                count += (event->mask & IN_OPEN) ? 1 : 0;
                // Events vary in length: a fixed header and then len bytes of name. Stepping by
                // the header's size alone would land inside a name whenever len is not 0.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    const int fd;
    int count = 0;
};

// The icon the tests expect wherever no picture can be had. It comes from Qt's own resources and
// measures 16x16, a size that none of the pictures made here shrinks to.
const QString PlaceholderPath = QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png");

// Where an object of this size should be painted: it stands on the baseline, so its top is the
// baseline less its height. A baseline at (4, 36) and a size of 64x32 give a rectangle from (4,
// 4), 64 wide and 32 high.
QRect expectedRect(const ObjectBox &box, const QSize &size)
{
    return QRect(qRound(box.baseline.x()), qRound(box.baseline.y()) - size.height(), size.width(), size.height());
}

// Compares colours with a tolerance of 2 in each channel, so that rounding while blending does not
// fail a test: 200 against 202 passes, 200 against 203 does not. Alpha is ignored, and images of
// different sizes never match.
bool closeImages(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2)
                return false;
        }
    }
    return true;
}

// Puts an image into the text through Qt's cursor, going around insertImageThumb(), which inserts
// nothing for a name it cannot read. Tests of the placeholder need such names in the document.
void insertImageFormat(QTextDocument *doc, const QString &name)
{
    KivImageThumbFormat format;
    format.setName(name);
    QTextCursor(doc).insertImage(format);
}

// Restores the working directory when it goes out of scope.
class CurrentDirGuard
{
public:
    // The directory is saved on construction, so create the guard before calling
    // QDir::setCurrent(). The destructor also runs when a failed check returns early from a test.
    CurrentDirGuard() : saved(QDir::currentPath()) {}
    ~CurrentDirGuard() { QDir::setCurrent(saved); }
private:
    QString saved;
};

} // namespace

// A client's text edit that supplies pictures of its own, by name.
class SupplyingEdit : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::KivRichTextBase;
    // Answers names with the scheme "db" with a red 1000x500 picture and counts each such request.
    // Everything else goes to the base class, so ordinary loading still works.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String("db")) {
            ++supplied;
            QImage picture(1000, 500, QImage::Format_RGB32);
            picture.fill(Qt::red);
            return picture;
        }
        return KivRichTextBase::loadResource(type, name);
    }
    // Number of pictures handed out. Above 1 for a single image, it would show that the thumbnail
    // was not kept.
    int supplied = 0;
};

// Qt Test calls init() and cleanup() around each data row, so every row starts with a new view and
// an empty document cache. The _data() functions run before init(), while view and doc are still
// null, and may use only dir. That folder lasts for the whole run, so a file name shared by two
// tests would let one overwrite the other's picture.
class tst_KivImageThumb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void formatValidity_data();
    void formatValidity();
    void zoomScaleReading_data();
    void zoomScaleReading();
    void setZoomScaleStoresDouble();

    void thumbnailSizes_data();
    void thumbnailSizes();
    void placeholder_data();
    void placeholder();
    void placeholderIsNotCached();
    void corruptCacheBytesAreReplaced();
    void imageBytesInTheCacheAreDecoded();
    void missIsReadOnceAndKeptOnlyAsThumbnail();
    void textEditCanSupplyPictures();
    void oneFileReadPerDocumentAndUrl();
    void imageWidthAndHeightAreIgnored();
    void qrcNamesUseTheQrcCacheKey();
    void highDpiNames_data();
    void highDpiNames();

    void insertionNormalisesThePath_data();
    void insertionNormalisesThePath();
    void insertionRestoresTheCursorFormat();
    void insertionReplacesTheSelection();
    void insertionNextToAControlInsertsAnImage();
    void nothingInsertedForUnreadableNames_data();
    void nothingInsertedForUnreadableNames();

private:
    // Writes a picture of one colour into dir and returns its path, which is empty on failure. An
    // existing file of that name is replaced, which oneFileReadPerDocumentAndUrl() relies on.
    QString makeImage(const QString &fileName, const QSize &size, const QColor &color, const char *format = "PNG");
    QImage grabViewport() const { return KivTest::grabViewport(view); }
    void waitForLayout();

    QTemporaryDir dir;
    KivRichTextBase *view = nullptr;
    // Borrowed from view and valid only as long as view is, so it is never deleted on its own.
    KivTextDocument *doc = nullptr;
};

QString tst_KivImageThumb::makeImage(const QString &fileName, const QSize &size, const QColor &color,
                                     const char *format)
{
    return KivTest::makeImage(dir, fileName, size, color, format);
}

void tst_KivImageThumb::waitForLayout()
{
    // Asking for the size makes the layout finish the whole document, including parts it would
    // otherwise lay out later. The events it posted are then delivered, so positions and painting
    // are settled before a test measures them.
    doc->documentLayout()->documentSize();
    QCoreApplication::processEvents();
}

void tst_KivImageThumb::initTestCase()
{
    QVERIFY(dir.isValid());
    // Without this check a missing icon would surface later as confusing failures in the
    // placeholder tests, which compare against it.
    QVERIFY(!QImage(PlaceholderPath).isNull());
}

void tst_KivImageThumb::init()
{
    view = new KivRichTextBase;
    doc = qobject_cast<KivTextDocument *>(view->document());
    QVERIFY(doc);
    // A font smaller than every object, so that a line's ascent is its object's height.
    QFont font = view->font();
    font.setPixelSize(6);
    doc->setDefaultFont(font);
    view->resize(400, 300);
    view->show();
    // Tests compare grabbed pixels with computed positions, so the window must be on screen and at
    // its final size first.
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void tst_KivImageThumb::cleanup()
{
    // view may already be null here, since insertionNextToAControlInsertsAnImage() deletes it
    // early. Deleting null does nothing.
    delete view;
    view = nullptr;
    doc = nullptr;
}

// A valid format needs both properties at once: it must be a character format and its object type
// must be ImageObject. The last three rows each break one of the two.
void tst_KivImageThumb::formatValidity_data()
{
    QTest::addColumn<QTextFormat>("format");
    QTest::addColumn<bool>("valid");

    QTest::newRow("a default thumbnail format is valid") << QTextFormat(KivImageThumbFormat()) << true;
    QTextImageFormat named;
    named.setName(QStringLiteral("x.png"));
    QTest::newRow("a named image format is valid") << QTextFormat(named) << true;
    QTest::newRow("a plain character format is not") << QTextFormat(QTextCharFormat()) << false;
    QTextCharFormat control;
    control.setObjectType(QTextFormat::UserObject + 2);
    QTest::newRow("a hosted control format is not") << QTextFormat(control) << false;
    QTextBlockFormat block;
    // The object type alone would pass. The format is refused because it is a block format.
    block.setObjectType(QTextFormat::ImageObject);
    QTest::newRow("a block format with the image type is not") << QTextFormat(block) << false;
}

void tst_KivImageThumb::formatValidity()
{
    QFETCH(QTextFormat, format);
    QFETCH(bool, valid);
    QCOMPARE(KivImageThumbFormat(format).isValid(), valid);
}

void tst_KivImageThumb::zoomScaleReading_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("scale");

    // An invalid QVariant stands for a format on which the property was never set, see
    // zoomScaleReading().
    QTest::newRow("absent reads 0") << QVariant() << 0.0;
    QTest::newRow("a double reads unchanged") << QVariant(0.25) << 0.25;
    QTest::newRow("an int is converted") << QVariant(1) << 1.0;
    QTest::newRow("a numeric string is converted") << QVariant(QStringLiteral("0.5")) << 0.5;
    // Text that is no number falls back to 0, the same result as an absent property, so a caller
    // cannot tell the two apart.
    QTest::newRow("a word reads 0") << QVariant(QStringLiteral("half")) << 0.0;
}

void tst_KivImageThumb::zoomScaleReading()
{
    QFETCH(QVariant, stored);
    QFETCH(double, scale);
    KivImageThumbFormat format;
    if (stored.isValid())
        format.setProperty(KivImageThumbFormat::ImageZoomScale, stored);
    QCOMPARE(format.zoomScale(), scale);
}

// Reads the property by its raw number rather than by ImageZoomScale, which pins the number
// itself: giving the property another id fails here even if the setter and getter still agree. The
// last two checks make sure that storing the scale leaves an image format.
void tst_KivImageThumb::setZoomScaleStoresDouble()
{
    KivImageThumbFormat format;
    format.setZoomScale(0.125);
    QCOMPARE(format.property(QTextFormat::UserProperty + 3).userType(), int(QMetaType::Double));
    QCOMPARE(format.property(QTextFormat::UserProperty + 3).toDouble(), 0.125);
    QCOMPARE(format.type(), int(QTextFormat::CharFormat));
    QCOMPARE(format.objectType(), int(QTextFormat::ImageObject));
}

// The longer side is brought down to 64 and the scale is 64 divided by that side, but never above
// 1. For 100x45 that is 0.64, and 45 * 0.64 = 28.8 rounds to 29. Pictures already within 64x64
// keep their size and a scale of 1.
void tst_KivImageThumb::thumbnailSizes_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QByteArray>("fileFormat");
    QTest::addColumn<QSize>("thumbSize");
    QTest::addColumn<double>("zoomScale");

    QTest::newRow("1000x500 png becomes 64x32") << QSize(1000, 500) << QByteArray("PNG") << QSize(64, 32) << 0.064;
    QTest::newRow("1000x500 jpeg becomes 64x32") << QSize(1000, 500) << QByteArray("JPG") << QSize(64, 32) << 0.064;
    QTest::newRow("500x1000 becomes 32x64") << QSize(500, 1000) << QByteArray("PNG") << QSize(32, 64) << 0.064;
    QTest::newRow("100x30 rounds 19.2 down to 19") << QSize(100, 30) << QByteArray("JPG") << QSize(64, 19) << 0.64;
    QTest::newRow("100x45 rounds 28.8 up to 29") << QSize(100, 45) << QByteArray("PNG") << QSize(64, 29) << 0.64;
    QTest::newRow("40x30 keeps its size") << QSize(40, 30) << QByteArray("PNG") << QSize(40, 30) << 1.0;
    QTest::newRow("64x64 keeps its size") << QSize(64, 64) << QByteArray("JPG") << QSize(64, 64) << 1.0;
    // The height is 1 * 0.064, which rounds to 0. The thumbnail then counts as empty in both
    // directions, not as 64x0, while the stored scale stays 0.064.
    QTest::newRow("1000x1 measures 0x0") << QSize(1000, 1) << QByteArray("PNG") << QSize(0, 0) << 0.064;
}

void tst_KivImageThumb::thumbnailSizes()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QByteArray, fileFormat);
    QFETCH(QSize, thumbSize);
    QFETCH(double, zoomScale);

    // The name is built from the size and the format, as in "size-1000x500.png", so the rows do
    // not overwrite each other's files.
    const QString path = makeImage(QStringLiteral("size-%1x%2.%3")
                                       .arg(pictureSize.width())
                                       .arg(pictureSize.height())
                                       .arg(QString::fromLatin1(fileFormat).toLower()),
                                   pictureSize, Qt::red, fileFormat.constData());
    QVERIFY(!path.isEmpty());

    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, path);
    QCOMPARE(doc->toPlainText(), QString(QChar::ObjectReplacementCharacter));
    waitForLayout();

    const ObjectBox box = objectBox(doc, 0);
    QCOMPARE(box.width, qreal(thumbSize.width()));
    // With an empty object the ascent comes from the font instead, so it says nothing about the
    // thumbnail and is not compared.
    if (!thumbSize.isEmpty())
        QCOMPARE(box.lineAscent, qreal(thumbSize.height()));

    const QRect painted = boxOf(grabViewport(), isRed);
    if (thumbSize.isEmpty())
        QVERIFY2(painted.isNull(), "an empty thumbnail draws nothing");
    else
        QCOMPARE(painted, expectedRect(box, thumbSize));

    // The scale is read back from the format in the document, which shows that insertImageThumb()
    // stored it there.
    QCOMPARE(KivImageThumbFormat(KivFragmentFormat::at(doc, 0)).zoomScale(), zoomScale);
}

// Each row is a name that must end in the icon. An empty cachedBytes means that nothing is put
// into the document's cache beforehand.
void tst_KivImageThumb::placeholder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("cachedBytes");

    QTest::newRow("an empty name") << QString() << QByteArray();

    // Both network spellings name a file that can be read locally here: were the
    // name ever opened, a red thumbnail would show instead of the icon.
    const QString local = makeImage(QStringLiteral("net.png"), QSize(100, 100), Qt::red);
#ifdef Q_OS_UNIX
    // An extra slash turns "/a/net.png" into "//a/net.png". Unix opens the same file for both, so
    // only the spelling marks it as a network path.
    QTest::newRow("a network path with slashes") << QString(QLatin1Char('/') + local) << QByteArray();
    {
        // On Unix a backslash is an ordinary character in a file name, so this creates one file
        // with that odd name in the temporary folder. It is found there because placeholder()
        // makes that folder current.
        const QString backslashed = QStringLiteral("\\\\srv\\share\\net.png");
        QVERIFY(!makeImage(backslashed, QSize(100, 100), Qt::red).isEmpty());
        QTest::newRow("a network path with backslashes") << backslashed << QByteArray();
    }
#else
    QTest::newRow("a network path with slashes") << QStringLiteral("//127.0.0.1/share/net.png") << QByteArray();
    QTest::newRow("a network path with backslashes") << QStringLiteral("\\\\127.0.0.1\\share\\net.png") << QByteArray();
#endif
    QTest::newRow("a web address") << QStringLiteral("http://127.0.0.1/net.png") << QByteArray();
    QTest::newRow("a missing file") << dir.filePath(QStringLiteral("missing.png")) << QByteArray();

    const QString text = dir.filePath(QStringLiteral("text.png"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no picture\n");
    file.close();
    QTest::newRow("a text file") << text << QByteArray();

    // Neither source can give a picture: the bytes do not decode and there is no file to fall back
    // on. corruptCacheBytesAreReplaced() covers the same bytes problem with a readable file.
    QTest::newRow("corrupt bytes in the cache and no file")
        << dir.filePath(QStringLiteral("gone.png")) << QByteArray("\x89PNG garbage");
}

// Checks the placeholder at three points: the space it takes in the layout, the image the handler
// returns and the pixels on screen.
void tst_KivImageThumb::placeholder()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, cachedBytes);

    // Relative backslashed names resolve against the temporary folder.
    CurrentDirGuard guard;
    QDir::setCurrent(dir.path());

    // The bytes must be in the cache before the image is inserted, because the layout looks the
    // picture up from then on.
    if (!cachedBytes.isEmpty())
        doc->addResource(QTextDocument::ImageResource, QUrl(name), cachedBytes);
    insertImageFormat(doc, name);
    waitForLayout();

    const QImage icon(PlaceholderPath);
    const ObjectBox box = objectBox(doc, 0);
    QCOMPARE(box.width, 16.0);
    QCOMPARE(box.lineAscent, 16.0);

    const QImage thumb = doc->imageHandler()->thumbnailImage(doc, KivImageThumbFormat(KivFragmentFormat::at(doc, 0)));
    // QImage also compares pixel formats, so both sides are brought to the same one first.
    QCOMPARE(thumb.convertToFormat(QImage::Format_ARGB32), icon.convertToFormat(QImage::Format_ARGB32));

    // What is painted is the icon over the viewport's background.
    const QImage grabbed = grabViewport();
    const QRect rect = expectedRect(box, QSize(16, 16));
    QImage expected(16, 16, QImage::Format_RGB32);
    expected.fill(view->viewport()->palette().color(QPalette::Base));
    // The temporary painter is destroyed at the end of this statement, so drawing is finished
    // before expected is compared.
    QPainter(&expected).drawImage(0, 0, icon);
    QVERIFY(closeImages(grabbed.copy(rect), expected));
    // The network rows point at red pictures, so any red here would mean that the file had been
    // opened.
    QVERIFY(boxOf(grabbed, isRed).isNull());

    // Bytes that fail to decode stay in the cache as they were. The icon must not take their
    // place, or it would pass for the picture itself.
    if (!cachedBytes.isEmpty()) {
        const QVariant cached = doc->resource(QTextDocument::ImageResource, QUrl(name));
        QCOMPARE(cached.userType(), int(QMetaType::QByteArray));
    }
}

// If the icon were kept under the picture's name, the second layout would find it and stay 16
// wide. Only a fresh lookup finds the file that has appeared since and gives 64x32.
void tst_KivImageThumb::placeholderIsNotCached()
{
    const QString path = dir.filePath(QStringLiteral("later.png"));
    QFile::remove(path);
    insertImageFormat(doc, path);
    waitForLayout();
    QCOMPARE(objectBox(doc, 0).width, 16.0);

    QVERIFY(!makeImage(QStringLiteral("later.png"), QSize(1000, 500), Qt::red).isEmpty());
    // A new file on disk does not tell the document anything, so the second lookup has to be asked
    // for.
    doc->requestRelayout();
    waitForLayout();
    QCOMPARE(objectBox(doc, 0).width, 64.0);
    QCOMPARE(objectBox(doc, 0).lineAscent, 32.0);
}

// Bytes that do not decode must not block a readable file: the file is read instead, and its
// thumbnail takes the place of the bytes under the same key.
void tst_KivImageThumb::corruptCacheBytesAreReplaced()
{
    const QString path = makeImage(QStringLiteral("corrupt-cache.png"), QSize(1000, 500), Qt::red);
    doc->addResource(QTextDocument::ImageResource, QUrl(path), QByteArray("not an image at all"));
    insertImageFormat(doc, path);
    waitForLayout();

    QCOMPARE(objectBox(doc, 0).width, 64.0);
    const QVariant cached = doc->resource(QTextDocument::ImageResource, QUrl(path));
    QCOMPARE(cached.userType(), int(QMetaType::QImage));
    QCOMPARE(cached.value<QImage>().size(), QSize(64, 32));
}

void tst_KivImageThumb::imageBytesInTheCacheAreDecoded()
{
    // The file would give another size: the bytes win.
    const QString path = makeImage(QStringLiteral("bytes-cache.png"), QSize(1000, 500), Qt::blue);
    // The scale is 64/120, which gives 64x32. The file is also twice as wide as high and shrinks
    // to the same size, so the colour tells the two sources apart: red for the bytes, blue for the
    // file.
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(picture.save(&buffer, "PNG"));
    doc->addResource(QTextDocument::ImageResource, QUrl(path), bytes);

    insertImageFormat(doc, path);
    waitForLayout();

    const ObjectBox box = objectBox(doc, 0);
    QCOMPARE(box.width, 64.0);
    QCOMPARE(box.lineAscent, 32.0);
    QCOMPARE(boxOf(grabViewport(), isRed), expectedRect(box, QSize(64, 32)));
    const QVariant cached = doc->resource(QTextDocument::ImageResource, QUrl(path));
    // The decoded thumbnail replaces the encoded bytes, so they need not be decoded again for the
    // next layout or paint.
    QCOMPARE(cached.userType(), int(QMetaType::QImage));
    QCOMPARE(cached.value<QImage>().size(), QSize(64, 32));
}

// The name is read as a URL with the scheme "db" and reaches the edit's loadResource() through the
// document. The test uses its own edit because the one from init() does not override that method.
void tst_KivImageThumb::textEditCanSupplyPictures()
{
    SupplyingEdit edit;
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    KivImageThumbFormat format;
    format.setName(QStringLiteral("db:picture-1"));
    QTextCursor cursor(edit.document());
    cursor.insertImage(format);
    edit.document()->documentLayout()->documentSize();
    // Painting needs the picture as well as the layout does, so the count below covers both.
    edit.grab();

    QCOMPARE(objectBox(edit.document(), 0).width, 64.0);
    QCOMPARE(objectBox(edit.document(), 0).lineAscent, 32.0);
    // Asked once: the thumbnail made from it is what the document keeps.
    QCOMPARE(edit.supplied, 1);
    const QVariant held = edit.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("db:picture-1")));
    QCOMPARE(held.value<QImage>().size(), QSize(64, 32));
}

void tst_KivImageThumb::missIsReadOnceAndKeptOnlyAsThumbnail()
{
    const QString path = makeImage(QStringLiteral("read-once-count.jpg"), QSize(1200, 600), Qt::red, "JPG");
    // Created after the picture is written and before it enters the document, so that exactly the
    // opens caused by layout and painting are counted.
    OpenCounter counter(path);
    KivImageThumbFormat format;
    format.setName(path);
    QTextCursor cursor(doc);
    cursor.insertImage(format);
    waitForLayout();
    grabViewport();
    QCOMPARE(objectBox(doc, 0).width, 64.0);
    // One file access in all: the standard resource loader, which would read the
    // picture a second time and keep it at full size, is not asked.
    QCOMPARE(counter.opened(), 1);
    // Looking the resource up must find the thumbnail in the cache. The second count confirms it:
    // a reload from disk would raise the total to 2.
    const QVariant held = doc->resource(QTextDocument::ImageResource, QUrl(path));
    QCOMPARE(held.value<QImage>().size(), QSize(64, 32));
    QCOMPARE(counter.opened(), 1);

    // Other resources still load as usual.
    const QString background = makeImage(QStringLiteral("background.png"), QSize(8, 8), Qt::green);
    // A file URL that belongs to no image in the text goes through the standard loader, which
    // gives a QPixmap and not a QImage thumbnail.
    QCOMPARE(doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(background)).userType(),
             int(QMetaType::QPixmap));
}

void tst_KivImageThumb::oneFileReadPerDocumentAndUrl()
{
    const QString deleted = makeImage(QStringLiteral("read-once-deleted.png"), QSize(1000, 500), Qt::red);
    const QString changed = makeImage(QStringLiteral("read-once-changed.jpg"), QSize(1000, 500), Qt::red, "JPG");
    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, deleted);
    cursor.insertBlock();
    doc->insertImageThumb(&cursor, changed);
    waitForLayout();
    // The first image is at position 0 and the block separator at 1, so the second image is at 2.
    const int second = doc->findBlockByNumber(1).position();
    QCOMPARE(objectBox(doc, 0).width, 64.0);
    QCOMPARE(objectBox(doc, second).width, 64.0);

    // After these two steps a second read could not go unnoticed: the deleted file would give the
    // 16x16 icon, and the changed one a blue 40x30 picture.
    QVERIFY(QFile::remove(deleted));
    QVERIFY(!makeImage(QStringLiteral("read-once-changed.jpg"), QSize(40, 30), Qt::blue, "JPG").isEmpty());
    doc->requestRelayout();
    waitForLayout();

    // Both still show the thumbnail made at the first fetch.
    for (int pos : {0, second}) {
        const ObjectBox box = objectBox(doc, pos);
        QCOMPARE(box.width, 64.0);
        QCOMPARE(box.lineAscent, 32.0);
    }
    const QImage grabbed = grabViewport();
    // Cropping to the expected place moves the origin, so a thumbnail that fills it completely is
    // found at (0, 0) with the full 64x32.
    QCOMPARE(boxOf(grabbed.copy(expectedRect(objectBox(doc, 0), QSize(64, 32))), isRed), QRect(0, 0, 64, 32));
    QCOMPARE(boxOf(grabbed.copy(expectedRect(objectBox(doc, second), QSize(64, 32))), isRed), QRect(0, 0, 64, 32));

    // The cache is the document's: another view reads the files as they are now.
    KivRichTextBase other;
    auto *otherDoc = qobject_cast<KivTextDocument *>(other.document());
    otherDoc->setDefaultFont(doc->defaultFont());
    QTextCursor otherCursor(otherDoc);
    // Inserted as plain formats, because insertImageThumb() would insert nothing for the deleted
    // file.
    KivImageThumbFormat format;
    format.setName(deleted);
    otherCursor.insertImage(format);
    otherCursor.insertBlock();
    format.setName(changed);
    otherCursor.insertImage(format);
    other.resize(400, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    otherDoc->documentLayout()->documentSize();
    // The icon's 16 for the deleted file, and 40 for the new picture, which is small enough to
    // keep its size.
    QCOMPARE(objectBox(otherDoc, 0).width, 16.0);
    QCOMPARE(objectBox(otherDoc, otherDoc->findBlockByNumber(1).position()).width, 40.0);
}

void tst_KivImageThumb::imageWidthAndHeightAreIgnored()
{
    const QString path = makeImage(QStringLiteral("sized.png"), QSize(1000, 500), Qt::red);
    KivImageThumbFormat format;
    format.setName(path);
    // Square on purpose: if either value were used, the box would differ from 64x32, which follows
    // from the picture alone.
    format.setWidth(300);
    format.setHeight(300);
    QTextCursor(doc).insertImage(format);
    waitForLayout();

    const ObjectBox box = objectBox(doc, 0);
    QCOMPARE(box.width, 64.0);
    QCOMPARE(box.lineAscent, 32.0);
    QCOMPARE(boxOf(grabViewport(), isRed), expectedRect(box, QSize(64, 32)));
}

// A name starting with ":/" is cached under the same path with "qrc" in front, so ":/a.png" has
// the key "qrc:/a.png". The test checks both directions: what is stored after a load, and what is
// found when the key is already taken.
void tst_KivImageThumb::qrcNamesUseTheQrcCacheKey()
{
    const QString loaded = QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-128.png");
    const QString seeded = QStringLiteral(":/qt-project.org/styles/commonstyle/images/floppy-128.png");
    QCOMPARE(QImage(loaded).size(), QSize(128, 128));
    QCOMPARE(QImage(seeded).size(), QSize(128, 128));

    // A picture already under the qrc URL is the one shown.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    // The real resource is 128x128 and would show as 64x64, so a red 40x30 box can only come from
    // this entry.
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc") + seeded), small);

    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, loaded);
    cursor.insertBlock();
    KivImageThumbFormat format;
    format.setName(seeded);
    cursor.insertImage(format);
    waitForLayout();

    // Only the cache key gets the prefix. The name in the text keeps the form it was given.
    QCOMPARE(KivImageThumbFormat(KivFragmentFormat::at(doc, 0)).name(), loaded);
    QCOMPARE(objectBox(doc, 0).width, 64.0);
    QCOMPARE(objectBox(doc, 0).lineAscent, 64.0);
    const QVariant cached = doc->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc") + loaded));
    QCOMPARE(cached.userType(), int(QMetaType::QImage));
    QCOMPARE(cached.value<QImage>().size(), QSize(64, 64));

    const ObjectBox seededBox = objectBox(doc, doc->findBlockByNumber(1).position());
    QCOMPARE(seededBox.width, 40.0);
    QCOMPARE(seededBox.lineAscent, 30.0);
    QCOMPARE(boxOf(grabViewport(), isRed), expectedRect(seededBox, QSize(40, 30)));
}

// The "@2x" name is used as the key only when both hold: the device has ratio 2 and such a file
// exists. Each of the other rows takes one of the two away.
void tst_KivImageThumb::highDpiNames_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<bool>("highDpiFile");
    QTest::addColumn<bool>("highDpiKey");

    QTest::newRow("ratio 2 with an @2x file uses the @2x name") << 2 << true << true;
    QTest::newRow("ratio 2 without an @2x file keeps the name") << 2 << false << false;
    QTest::newRow("ratio 1 ignores the @2x file") << 1 << true << false;
}

void tst_KivImageThumb::highDpiNames()
{
    QFETCH(int, ratio);
    QFETCH(bool, highDpiFile);
    QFETCH(bool, highDpiKey);

    // Ratio and flag make the names differ by row, so the "@2x" file of one row is not found by
    // another that expects none.
    const QString base = QStringLiteral("hidpi-%1-%2").arg(ratio).arg(highDpiFile);
    const QString path = makeImage(base + QStringLiteral(".png"), QSize(1000, 500), Qt::red);
    const QString highDpiPath = dir.filePath(base + QStringLiteral("@2x.png"));
    // Square and blue: a thumbnail made from this file would show at once.
    if (highDpiFile)
        QVERIFY(!makeImage(base + QStringLiteral("@2x.png"), QSize(200, 200), Qt::blue).isEmpty());

    // Only the ratio of this device matters to the test, so a single pixel is enough.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    // Set before the insertion, so that pictures fetched for the layout are already made for this
    // ratio.
    doc->documentLayout()->setPaintDevice(&device);
    QCOMPARE(doc->documentLayout()->paintDevice()->devicePixelRatio(), ratio);

    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, path);
    waitForLayout();

    const ObjectBox box = objectBox(doc, 0);
    QCOMPARE(box.width, 64.0);
    QCOMPARE(box.lineAscent, 32.0);
    QCOMPARE(boxOf(grabViewport(), isRed), expectedRect(box, QSize(64, 32)));

    // Made for the screen's pixels, laid out at the same size as on a plain one.
    const QImage thumb = doc->imageHandler()->thumbnailImage(doc, KivImageThumbFormat(KivFragmentFormat::at(doc, 0)));
    // At ratio 2 the thumbnail has 128x64 pixels and carries the ratio 2, which brings it back to
    // 64x32 in the layout. Hence intrinsicSize() is the same in all rows.
    QCOMPARE(thumb.size(), QSize(64, 32) * ratio);
    QCOMPARE(thumb.devicePixelRatio(), double(ratio));
    QCOMPARE(doc->imageHandler()->intrinsicSize(doc, 0, KivFragmentFormat::at(doc, 0)), QSizeF(64, 32));

    // The "@2x" name is the key of the picture made for ratio 2. The plain name
    // keeps the plain screen's thumbnail (the viewport grabbed above is one), and
    // ratio 2 without an "@2x" file keeps its own beside it.
    const QVariant cached = doc->cachedResource(QTextDocument::ImageResource, QUrl(highDpiKey ? highDpiPath : path));
    QCOMPARE(cached.userType(), int(QMetaType::QImage));
    const double cachedRatio = highDpiKey ? 2.0 : 1.0;
    QCOMPARE(cached.value<QImage>().size(), QSize(64, 32) * cachedRatio);
    QCOMPARE(cached.value<QImage>().devicePixelRatio(), cachedRatio);
    // Red, not the blue of the "@2x" file: the picture is still read from its own name.
    QVERIFY(isRed(thumb.pixel(thumb.width() / 2, thumb.height() / 2)));

    // The layout holds a bare pointer to device, which is local to this function, so it must be
    // cleared before device goes away.
    doc->documentLayout()->setPaintDevice(nullptr);
}

// Only separators are changed. Relative paths are not made absolute and dot segments are not
// resolved, so the stored name still reads as the caller wrote it.
void tst_KivImageThumb::insertionNormalisesThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("storedName");

    const QString absolute = makeImage(QStringLiteral("normal.png"), QSize(10, 10), Qt::red);
    QTest::newRow("an absolute path is kept") << absolute << absolute;
    QTest::newRow("native separators become forward slashes") << QDir::toNativeSeparators(absolute) << absolute;
    // Relative to the current directory, which must stay the same until the row runs, or the file
    // would not be found and nothing would be inserted.
    const QString relative = QDir::current().relativeFilePath(absolute);
    QTest::newRow("a relative path stays relative") << relative << relative;
    const QString dotted = dir.path() + QStringLiteral("/./normal.png");
    QTest::newRow("dot segments are kept") << dotted << dotted;
}

void tst_KivImageThumb::insertionNormalisesThePath()
{
    QFETCH(QString, path);
    QFETCH(QString, storedName);

    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, path);
    const QTextCharFormat format = KivFragmentFormat::at(doc, 0);
    QVERIFY(KivImageThumbFormat(format).isValid());
    QCOMPARE(format.toImageFormat().name(), storedName);
    // The result also has to agree with what Qt makes of the path when it goes through a file URL
    // and back.
    QCOMPARE(format.toImageFormat().name(), QUrl::fromLocalFile(path).toLocalFile());
}

// The image takes over the formatting around it, here bold, red and linked, but the cursor must
// not keep the image format. Otherwise text typed next would carry the image's properties.
void tst_KivImageThumb::insertionRestoresTheCursorFormat()
{
    const QString path = makeImage(QStringLiteral("restore.png"), QSize(1000, 500), Qt::red);
    QTextCharFormat boldRed;
    boldRed.setFontWeight(QFont::Bold);
    boldRed.setForeground(QColor(Qt::red));
    boldRed.setAnchorHref(QStringLiteral("https://example.com/"));
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("ab"), boldRed);
    cursor.setPosition(1);
    const QTextCharFormat saved = cursor.charFormat();

    doc->insertImageThumb(&cursor, path);

    // The cursor moves from 1 to 2, behind the inserted character, so that the next input follows
    // the image.
    QCOMPARE(cursor.position(), 2);
    QCOMPARE(cursor.charFormat(), saved);
    const QTextCharFormat inserted = KivFragmentFormat::at(doc, 1);
    QCOMPARE(doc->characterAt(1), QChar(QChar::ObjectReplacementCharacter));
    QVERIFY(KivImageThumbFormat(inserted).isValid());
    QCOMPARE(inserted.toImageFormat().name(), path);
    QCOMPARE(inserted.fontWeight(), int(QFont::Bold));
    QCOMPARE(inserted.foreground().color(), QColor(Qt::red));
    QCOMPARE(inserted.anchorHref(), QStringLiteral("https://example.com/"));

    // Inserted without a format of its own, so it shows which one the cursor really holds.
    cursor.insertText(QStringLiteral("c"));
    const QTextCharFormat typed = KivFragmentFormat::at(doc, 2);
    QCOMPARE(doc->toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("cb"));
    QCOMPARE(typed.objectType(), int(QTextFormat::NoObject));
    QVERIFY(!typed.hasProperty(QTextFormat::ImageName));
    QCOMPARE(typed.fontWeight(), int(QFont::Bold));
    QCOMPARE(typed.foreground().color(), QColor(Qt::red));
}

void tst_KivImageThumb::insertionReplacesTheSelection()
{
    const QString path = makeImage(QStringLiteral("replace.png"), QSize(20, 20), Qt::red);
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("abcd"));
    // Selects positions 1 to 3, the "bc" of "abcd". One object character takes its place.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    doc->insertImageThumb(&cursor, path);
    QCOMPARE(doc->toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("d"));
}

void tst_KivImageThumb::insertionNextToAControlInsertsAnImage()
{
    // Declared here, so it is destroyed when the function returns, before cleanup() runs. That is
    // why the view is deleted at the end of the test.
    KivTestControl control;
    const QString path = makeImage(QStringLiteral("beside-control.png"), QSize(1000, 500), Qt::red);
    QTextCursor cursor(doc);
    doc->insertOleControl(&cursor, &control);
    // A cursor placed after the control takes the control's format.
    QTextCursor after(doc);
    after.setPosition(1);
    QCOMPARE(after.charFormat().objectType(), int(KivOleControlFormat::OleControlObject));

    doc->insertImageThumb(&after, path);
    waitForLayout();

    const QTextCharFormat image = KivFragmentFormat::at(doc, 1);
    QVERIFY(KivImageThumbFormat(image).isValid());
    // The cursor's format carried the control's properties. Were they merged into the image's
    // format, the image would still refer to the control.
    QCOMPARE(KivOleControlFormat(image).control(), nullptr);
    const ObjectBox box = objectBox(doc, 1);
    QCOMPARE(box.width, 64.0);
    QCOMPARE(boxOf(grabViewport(), isRed), expectedRect(box, QSize(64, 32)));
    // The view goes before the control it holds.
    delete view;
    // Cleared so that cleanup() does not delete the view twice. doc must not be used after this
    // point.
    view = nullptr;
}

// Names that insertImageThumb() must refuse. A name that gets into the text by another way shows
// the icon instead, see placeholder().
void tst_KivImageThumb::nothingInsertedForUnreadableNames_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("a missing file") << dir.filePath(QStringLiteral("not-there.png"));

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::WriteOnly));
    textFile.write("plain words\n");
    textFile.close();
    QTest::newRow("a text file") << text;

    const QString corrupt = dir.filePath(QStringLiteral("corrupt.jpg"));
    QFile corruptFile(corrupt);
    QVERIFY(corruptFile.open(QIODevice::WriteOnly));
    corruptFile.write("\xff\xd8\xff\xe0 broken jpeg");
    corruptFile.close();
    QTest::newRow("a corrupt picture") << corrupt;

    QTest::newRow("an empty path") << QString();

    // Readable here through the local file system; still never opened.
    const QString local = makeImage(QStringLiteral("net-insert.png"), QSize(30, 30), Qt::red);
#ifdef Q_OS_UNIX
    QTest::newRow("a network path with slashes") << QString(QLatin1Char('/') + local);
    const QString backslashed = QStringLiteral("\\\\srv\\share\\net-insert.png");
    QVERIFY(!makeImage(backslashed, QSize(30, 30), Qt::red).isEmpty());
    QTest::newRow("a network path with backslashes") << backslashed;
#else
    QTest::newRow("a network path with slashes") << QStringLiteral("//127.0.0.1/share/net-insert.png");
    QTest::newRow("a network path with backslashes") << QStringLiteral("\\\\127.0.0.1\\share\\net-insert.png");
#endif
}

// A refused name must leave no trace: the text, the cursor's position and its format all stay as
// they were.
void tst_KivImageThumb::nothingInsertedForUnreadableNames()
{
    QFETCH(QString, path);
    CurrentDirGuard guard;
    // The name with backslashes is relative on Unix and is found only from this folder. The
    // absolute names do not depend on it.
    QDir::setCurrent(dir.path());
#ifdef Q_OS_UNIX
    // The network spellings do name readable local files here.
    if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\")))
        QVERIFY(!QImage(path).isNull());
#endif

    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("xy"));
    cursor.setPosition(1);
    // With nothing selected this sets only the format for the next input. It differs from that of
    // the text around it, so a cursor reset to its surroundings would be noticed.
    cursor.setCharFormat(italic);
    const QTextCharFormat saved = cursor.charFormat();

    doc->insertImageThumb(&cursor, path);

    QCOMPARE(doc->toPlainText(), QStringLiteral("xy"));
    QCOMPARE(cursor.position(), 1);
    QCOMPARE(cursor.charFormat(), saved);
}

QTEST_MAIN(tst_KivImageThumb)
#include "tst_kivimagethumb.moc"
