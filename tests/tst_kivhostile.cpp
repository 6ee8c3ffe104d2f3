// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Hostile inputs: what a chat client gets from strangers (pasted and received
// HTML, pictures, links, names), each with the safe result it must have.

#include <QtTest>

#include <QAbstractButton>
#include <QBuffer>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QTimer>

#include "KivFileAccessRecorder.h"
#include "KivRichTextBase.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestBytes.h"
#include "KivTestSupport.h"
#include "ObjBase.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbHandler.h"
#include "trust/KivUntrustedPicturePolicy.h"
#include "registry/KivComponentRegistry.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using KivTest::imageNames;
using KivTest::UrlRecorder;

namespace {

const QString InternalType = QString::fromLatin1(KivRichTextBase::MessageEditMimeType);
const QChar ObjectChar = QChar::ObjectReplacementCharacter;

class HostileView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::insertFromMimeData;
    using KivRichTextBase::removeHtmlStyleAttributes;
    KivTextDocument *ownDocument() const { return textDocument; }
};

class HostileBrowser : public KivRichTextBrowserView
{
    Q_OBJECT
public:
    using KivRichTextBrowserView::KivRichTextBrowserView;
    using KivRichTextBase::createMimeDataFromSelection;
    using KivRichTextBase::insertFromMimeData;
    KivTextDocument *ownDocument() const { return textDocument; }
};

QImage placeholder()
{
    return QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
}

// Peak resident memory since the last startPeakMemory(), in bytes; -1 where
// /proc gives no figure.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts the peak over at what is resident now, and returns that figure.
qint64 startPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return peakMemory();
}

quint32 crc(const QByteArray &bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc(body));
}

// A complete, valid PNG of width x height black pixels: a few MB on disk for a
// picture of gigabytes once decoded. Colour type 2 is RGB, 6 RGBA.
QByteArray blackPng(quint32 width, quint32 height, int bitDepth = 8, int colorType = 2, bool interlaced = false)
{
    const QByteArray header = bigEndian(width) + bigEndian(height) + char(bitDepth) + char(colorType) + '\0'
        + '\0' + char(interlaced ? 1 : 0);
    const quint64 bitsPerPixel = quint64(bitDepth) * (colorType == 6 ? 4 : 3);
    // Every row is a filter byte and its samples; interlaced pictures have the
    // rows of Adam7's seven passes.
    auto rowsBytes = [bitsPerPixel](quint64 w, quint64 h) { return w && h ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0; };
    quint64 total = 0;
    if (interlaced) {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &pass : passes) {
            const quint64 w = width > quint32(pass[0]) ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
            const quint64 h = height > quint32(pass[1]) ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
            total += rowsBytes(w, h);
        }
    } else {
        total = rowsBytes(width, height);
    }

    QByteArray compressed;
    z_stream z = {};
    deflateInit(&z, 9);
    const QByteArray zeros(1 << 20, '\0');
    char buffer[1 << 16];
    for (quint64 left = total;;) {
        const uInt piece = uInt(qMin<quint64>(left, quint64(zeros.size())));
        left -= piece;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = piece;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (left == 0)
            break;
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", QByteArray());
}

using KivTest::bmpEntry;
using KivTest::iconFile;
using KivTest::littleEndian;

// A baseline JPEG of 8 x 8 pixels whose frame header says width x height:
// libjpeg decodes the whole declared picture and greys what is missing.
QByteArray headerOnlyJpeg(int width, int height)
{
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPG");
    const int frame = jpeg.indexOf("\xff\xc0");
    if (frame < 0)
        return QByteArray();
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

QString dataUrl(const char *mimeType, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(mimeType), QString::fromLatin1(bytes.toBase64()));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Watches a FIFO for a reader: a writer's non-blocking open succeeds only
// while someone has it open for reading, and unblocks that reader.
class FifoWatch
{
public:
    explicit FifoWatch(const QByteArray &path)
        : m_path(path)
        , m_thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool wasOpened() const { return m_opened; }

private:
    const QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};


// Another process's move, made at the moment a name is opened: the name that
// was checked as a picture is a FIFO by then. Records whether a FIFO is ever
// opened so that the open would block (and lets it go on without blocking).
struct FlipAtOpen
{
    static std::atomic<bool> watching;
    static std::atomic<bool> flipped;
    static std::atomic<bool> blockingFifoOpen;
    static QByteArray target;
    static QByteArray fifo;
};
std::atomic<bool> FlipAtOpen::watching{false};
std::atomic<bool> FlipAtOpen::flipped{false};
std::atomic<bool> FlipAtOpen::blockingFifoOpen{false};
QByteArray FlipAtOpen::target;
QByteArray FlipAtOpen::fifo;

using OpenFunction = int (*)(const char *, int, ...);

int flipAndOpen(OpenFunction real, const char *path, int flags, mode_t mode)
{
    if (FlipAtOpen::watching && path) {
        if (!FlipAtOpen::flipped && FlipAtOpen::target == path) {
            FlipAtOpen::flipped = ::rename(FlipAtOpen::fifo.constData(), path) == 0;
        }
        struct stat st;
        if (!(flags & O_NONBLOCK) && ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode)) {
            FlipAtOpen::blockingFifoOpen = true;
            flags |= O_NONBLOCK;
        }
    }
    return real(path, flags, mode);
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : mode_t(0);
}

} // namespace

extern "C" int kivInterposedOpen(const char *path, int flags, ...) __asm__("open");
extern "C" int kivInterposedOpen64(const char *path, int flags, ...) __asm__("open64");

extern "C" int kivInterposedOpen(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    return flipAndOpen(real, path, flags, mode);
}

extern "C" int kivInterposedOpen64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open64"));
    return flipAndOpen(real, path, flags, mode);
}

// Picture bytes that note Qt 6's process-wide image allocation limit at each
// read, which happens while a decode runs.
class LimitWatchingBuffer : public QBuffer
{
    Q_OBJECT
public:
    QList<int> limits;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        limits << QImageReader::allocationLimit();
#endif
        return QBuffer::readData(data, maxSize);
    }
};

class tst_KivHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Measured first, while the process's peak memory is still small.
    void hugePictureRefusedFromHeader_data();
    void hugePictureRefusedFromHeader();

    void iconContainersMeasureEveryPicture_data();
    void iconContainersMeasureEveryPicture();
    void iconBmpEntriesMeasured_data();
    void iconBmpEntriesMeasured();
    void wholeDecodesCountInBytes_data();
    void wholeDecodesCountInBytes();
    void resourceBudgetPerDocument_data();
    void resourceBudgetPerDocument();
    void resourceBudgetIsSettable();
    void resourcesFollowTheDocument_data();
    void resourcesFollowTheDocument();
    void resourcesStillNamedStay();
    void backgroundsQtHoldsStayCounted();
    void oversizedClipboardImage_data();
    void oversizedClipboardImage();

    void processImageLimitNeverChanged_data();
    void processImageLimitNeverChanged();
    void gifScreenCountsForTheLimit_data();
    void gifScreenCountsForTheLimit();
    void networkImageNames_data();
    void networkImageNames();
    void networkResourcesInHtml_data();
    void networkResourcesInHtml();
    void localResourcesStillLoad();
    void nonRasterContentNotDecoded_data();
    void nonRasterContentNotDecoded();
    void specialFilesAsImageNames_data();
    void specialFilesAsImageNames();
    void styleSheetsFromSpecialPlaces_data();
    void styleSheetsFromSpecialPlaces();
    void pastedImageNamesChecked_data();
    void pastedImageNamesChecked();
    void flippedToFifoAtOpen_data();
    void flippedToFifoAtOpen();
    void linkClicks_data();
    void linkClicks();
    void loadErrorBoxIsPlainText();
    void deepHtml_data();
    void deepHtml();
    void hugePlainTextPaste();
    void invalidUtf8InternalType_data();
    void invalidUtf8InternalType();
    void nulEndsPastedHtml_data();
    void nulEndsPastedHtml();
    void styleRemovalLeavesNoAttribute_data();
    void styleRemovalLeavesNoAttribute();
    void manyImagePastes();
    void privateFolderChecks_data();
    void privateFolderChecks();

private:
    QImage thumbnail(const QString &name);
    QImage thumbnailInserted(const QString &path);
    void pasteHtml(const QString &html, bool internal);

    HostileView *view = nullptr;
    KivFileAccessRecorder *recorder = nullptr;
    QTemporaryDir temp;
    QByteArray savedTempRoot;
    QMimeData *savedClipboard = nullptr;
    UrlRecorder urls;
};

void tst_KivHostile::initTestCase()
{
    QVERIFY(temp.isValid());
    savedTempRoot = qgetenv("KIV_TEMP_DIR");
    qputenv("KIV_TEMP_DIR", QFile::encodeName(temp.filePath(QStringLiteral("root"))));
    // Saved as data, not as the clipboard's own object, which the next set deletes.
    savedClipboard = new QMimeData;
    if (const QMimeData *current = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : current->formats())
            savedClipboard->setData(format, current->data(format));
    }
    recorder = new KivFileAccessRecorder;
}

void tst_KivHostile::cleanupTestCase()
{
    delete recorder;
    recorder = nullptr;
    QGuiApplication::clipboard()->setMimeData(savedClipboard);
    savedClipboard = nullptr;
    if (savedTempRoot.isNull())
        qunsetenv("KIV_TEMP_DIR");
    else
        qputenv("KIV_TEMP_DIR", savedTempRoot);
}

void tst_KivHostile::init()
{
    view = new HostileView;
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    recorder->clear();
}

void tst_KivHostile::cleanup()
{
    delete view;
    view = nullptr;
    KivUntrustedPicturePolicy::setMaxPixels(0);
}

QImage tst_KivHostile::thumbnail(const QString &name)
{
    KivTextDocument *doc = view->ownDocument();
    QTextImageFormat format;
    format.setName(name);
    return doc->imageHandler()->thumbnailImage(doc, format);
}

// The thumbnail made of the picture at path, then the picture inserted at the
// start of the view's document.
QImage tst_KivHostile::thumbnailInserted(const QString &path)
{
    const QImage thumb = thumbnail(path);
    QTextCursor cursor(view->document());
    view->ownDocument()->insertImageThumb(&cursor, path);
    return thumb;
}

// Pastes html into the view, as our own rich text or as a stranger's HTML.
void tst_KivHostile::pasteHtml(const QString &html, bool internal)
{
    QMimeData mime;
    if (internal)
        mime.setData(InternalType, html.toUtf8());
    else
        mime.setHtml(html);
    view->insertFromMimeData(&mime);
}

void tst_KivHostile::hugePictureRefusedFromHeader_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refused");
    QTest::newRow("default limit of 100 megapixels refuses 400 megapixels") << qint64(0) << true;
    // The measurement itself: with the limit raised the same file is decoded.
    QTest::newRow("limit raised to 500 megapixels decodes it") << qint64(500) * 1000 * 1000 << false;
}

void tst_KivHostile::hugePictureRefusedFromHeader()
{
    QFETCH(qint64, limit);
    QFETCH(bool, refused);
    const QString path = temp.filePath(QStringLiteral("huge.png"));
    if (!QFileInfo::exists(path))
        QVERIFY(writeFile(path, blackPng(20000, 20000)));
    QVERIFY(QFileInfo(path).size() < 16 * 1024 * 1024);
    QCOMPARE(QImageReader(path).size(), QSize(20000, 20000));
    QCOMPARE(KivUntrustedPicturePolicy::maxPixels(), KivUntrustedPicturePolicy::DefaultMaxPixels);
    KivUntrustedPicturePolicy::setMaxPixels(limit);
    // The whole decode of the resource must fit the document's budget too.
    if (!refused)
        view->ownDocument()->setResourceBudget(qint64(4) << 30);

    const qint64 before = startPeakMemory();
    if (before < 0)
        QSKIP("no peak memory figure from /proc on this system");
    const QImage thumb = thumbnailInserted(path);
    // The document's own loader, which style sheets and backgrounds go through:
    // Qt's standard one decodes the whole picture.
    const QVariant resource = view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path));
    const qint64 grown = peakMemory() - before;

    if (refused) {
        QCOMPARE(thumb, placeholder());
        QVERIFY(imageNames(view->document()).isEmpty());
        QVERIFY(!resource.isValid());
        QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
    } else {
        QCOMPARE(thumb.size(), QSize(64, 64));
        QCOMPARE(imageNames(view->document()), QStringList(path));
        QVERIFY(resource.isValid());
        QVERIFY2(grown > 1024 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
    }
}

void tst_KivHostile::iconContainersMeasureEveryPicture_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("refused");
    QTest::newRow("an icon saying 1 x 1 around a 20000 x 20000 PNG") << 1 << 20000 << true;
    QTest::newRow("a cursor saying 1 x 1 around a 20000 x 20000 PNG") << 2 << 20000 << true;
    QTest::newRow("an icon saying 1 x 1 around a 48 x 48 PNG is shown") << 1 << 48 << false;
}

void tst_KivHostile::iconContainersMeasureEveryPicture()
{
    QFETCH(int, type);
    QFETCH(int, side);
    QFETCH(bool, refused);
    const QByteArray icon = iconFile(type, 1, 1, blackPng(quint32(side), quint32(side)));
    QVERIFY(icon.size() < 2 * 1024 * 1024);
    const QString path = temp.filePath(type == 1 ? QStringLiteral("picture.ico") : QStringLiteral("picture.cur"));
    QVERIFY(writeFile(path, icon));
    // Qt's reader answers with the directory's size.
    QCOMPARE(QImageReader(path).size(), QSize(1, 1));
    const QUrl background(dataUrl("image/x-icon", icon));

    const qint64 before = startPeakMemory();
    if (before < 0)
        QSKIP("no peak memory figure from /proc on this system");
    const QImage thumb = thumbnailInserted(path);
    const QVariant resource = view->document()->resource(QTextDocument::ImageResource, background);
    const qint64 grown = peakMemory() - before;

    QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
    if (refused) {
        QCOMPARE(thumb, placeholder());
        QVERIFY(imageNames(view->document()).isEmpty());
        QVERIFY(!resource.isValid());
    } else {
        QCOMPARE(thumb.size(), QSize(side, side));
        QCOMPARE(imageNames(view->document()), QStringList(path));
        QVERIFY(resource.isValid());
    }
}

void tst_KivHostile::iconBmpEntriesMeasured_data()
{
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<bool>("refused");
    // A directory size of 0 stands for 256: the reader takes the BMP header's then.
    QTest::newRow("a BMP entry of 30000 x 30000 behind a directory of 0 x 0")
        << iconFile(1, 0, 0, bmpEntry(30000, 30000)) << true;
    QTest::newRow("a BMP entry of 2147483647 x 1073741823")
        << iconFile(1, 0, 0, bmpEntry(0x7fffffff, 0x3fffffff)) << true;
    QTest::newRow("a BMP entry of 8 x 8 with its pixels and mask is shown")
        << iconFile(1, 8, 8, bmpEntry(8, 8, QByteArray(8 * 8 * 4 + 8 * 4, '\x7f'))) << false;
}

void tst_KivHostile::iconBmpEntriesMeasured()
{
    QFETCH(QByteArray, icon);
    QFETCH(bool, refused);
    QCOMPARE(KivUntrustedPicturePolicy::readData(icon).isNull(), refused);
    view->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("entry.ico")), icon);
    QCOMPARE(thumbnail(QStringLiteral("entry.ico")) == placeholder(), refused);
}

void tst_KivHostile::wholeDecodesCountInBytes_data()
{
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<bool>("refused");
    // 99.99 megapixels, under the pixel limit, each.
    QTest::newRow("a 10000 x 9999 RGBA PNG of 16 bits a sample") << 16 << false << true;
    QTest::newRow("a 10000 x 9999 RGBA PNG, interlaced") << 8 << true << true;
    QTest::newRow("a 10000 x 9999 RGBA PNG of 8 bits, not interlaced, is reduced while decoded") << 8 << false
                                                                                                  << false;
}

void tst_KivHostile::wholeDecodesCountInBytes()
{
    QFETCH(int, bitDepth);
    QFETCH(bool, interlaced);
    QFETCH(bool, refused);
    const QString path = temp.filePath(QStringLiteral("deep-%1-%2.png").arg(bitDepth).arg(interlaced));
    QVERIFY(writeFile(path, blackPng(10000, 9999, bitDepth, 6, interlaced)));
    QCOMPARE(QImageReader(path).size(), QSize(10000, 9999));

    const qint64 before = startPeakMemory();
    if (before < 0)
        QSKIP("no peak memory figure from /proc on this system");
    const QImage thumb = thumbnailInserted(path);
    const qint64 grown = peakMemory() - before;

    QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
    if (refused) {
        QCOMPARE(thumb, placeholder());
        QVERIFY(imageNames(view->document()).isEmpty());
    } else {
        QCOMPARE(thumb.size(), QSize(64, 64));
        QCOMPARE(imageNames(view->document()), QStringList(path));
    }
    QFile::remove(path);
}

void tst_KivHostile::resourceBudgetPerDocument_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("set in the history") << QStringLiteral("browser");
    QTest::newRow("set in the compose view") << QStringLiteral("set");
    QTest::newRow("pasted as the internal type") << QStringLiteral("internal");
    QTest::newRow("pasted as HTML from another program") << QStringLiteral("html");
}

void tst_KivHostile::resourceBudgetPerDocument()
{
    QFETCH(QString, how);
    // Eight header-only JPEGs of 10000 x 9999 (400 MB each once decoded) in 7 KB of HTML.
    const QByteArray jpeg = headerOnlyJpeg(10000, 9999);
    QBuffer probe(const_cast<QByteArray *>(&jpeg));
    QCOMPARE(QImageReader(&probe).size(), QSize(10000, 9999));
    QString html;
    for (int i = 0; i < 8; ++i) {
        // Distinct bytes after the end marker make eight resources of one picture.
        html += QStringLiteral("<p style=\"background-image:url(%1)\">line %2</p>")
                    .arg(dataUrl("image/jpeg", jpeg + QByteArray(i + 1, '\0')))
                    .arg(i);
    }
    QVERIFY(html.size() < 12 * 1024);

    HostileBrowser browser;
    browser.resize(400, 300);
    KivTextDocument *doc = how == QLatin1String("browser") ? browser.ownDocument() : view->ownDocument();
    const qint64 before = startPeakMemory();
    if (before < 0)
        QSKIP("no peak memory figure from /proc on this system");
    if (how == QLatin1String("browser")) {
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.setHtml(html);
        browser.grab();
    } else if (how == QLatin1String("set")) {
        view->setHtml(html);
    } else {
        pasteHtml(html, how == QLatin1String("internal"));
    }
    view->grab();
    const qint64 grown = peakMemory() - before;

    QVERIFY(doc->toPlainText().contains(QStringLiteral("line 7")));
    QVERIFY(doc->keptResourceBytes() <= doc->resourceBudget());
    QCOMPARE(doc->resourceBudget(), KivDocumentResources::DefaultBudget);
    // None of them fits the budget, so none is decoded.
    QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
}

void tst_KivHostile::resourceBudgetIsSettable()
{
    // Five 300 x 300 backgrounds of 360 KB each once decoded, under a budget of 1 MB.
    QString html;
    for (int i = 0; i < 5; ++i) {
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 60, 255, 255));
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        html += QStringLiteral("<p style=\"background-image:url(%1)\">line %2</p>").arg(dataUrl("image/png", png)).arg(i);
    }
    auto textures = [this] {
        int count = 0;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            if (!block.begin().atEnd() && block.begin().fragment().charFormat().background().style() == Qt::TexturePattern)
                ++count;
        }
        return count;
    };
    QCOMPARE(view->resourceMemoryBudget(), KivDocumentResources::DefaultBudget);
    view->setResourceMemoryBudget(1024 * 1024);
    QCOMPARE(view->resourceMemoryBudget(), qint64(1024 * 1024));

    view->setHtml(html);
    QCOMPARE(textures(), 2);
    QCOMPARE(view->ownDocument()->keptResourceBytes(), qint64(2 * 300 * 300 * 4));
    // What the cleared content named goes with it.
    view->clear();
    QCOMPARE(view->ownDocument()->keptResourceBytes(), qint64(0));
    view->setHtml(html);
    QCOMPARE(textures(), 2);
    // A foreign paste that becomes plain text keeps nothing.
    view->clear();
    QMimeData mime;
    mime.setHtml(html);
    view->insertFromMimeData(&mime);
    QVERIFY(view->toPlainText().contains(QStringLiteral("line 4")));
    QCOMPARE(view->ownDocument()->keptResourceBytes(), qint64(0));
    view->setResourceMemoryBudget(0);
    QCOMPARE(view->resourceMemoryBudget(), KivDocumentResources::DefaultBudget);
}

// Appends one message of @p html to @p doc; with @p deleteOld, keeps only the
// last two messages after the first @p pinned blocks, as a client that drops
// old messages with a cursor does.
static void appendMessage(QTextDocument *doc, const QString &html, bool deleteOld, int pinned = 0)
{
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    if (!doc->isEmpty())
        cursor.insertBlock();
    cursor.insertHtml(html);
    if (deleteOld && doc->blockCount() > pinned + 2) {
        QTextCursor old(doc->findBlockByNumber(pinned));
        old.setPosition(doc->findBlockByNumber(doc->blockCount() - 2).position(), QTextCursor::KeepAnchor);
        old.removeSelectedText();
    }
}

// A style sheet of about 1 MB that colours paragraphs in @p color.
static bool writeStyleSheet(const QString &path, const QColor &color)
{
    QFile sheet(path);
    if (!sheet.open(QIODevice::WriteOnly))
        return false;
    sheet.write(QStringLiteral("p { color: %1 }\n/*").arg(color.name()).toLatin1());
    sheet.write(QByteArray(1000 * 1000, 'x'));
    return sheet.write("*/\n") == 3;
}

static QString styledMessage(const QString &sheet, int i)
{
    return QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                          "<body><p>message %2</p></body></html>")
        .arg(sheet)
        .arg(i);
}

void tst_KivHostile::resourcesFollowTheDocument_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("deleteOld");
    QTest::newRow("history with a block limit") << true << false;
    QTest::newRow("history that deletes old messages") << true << true;
    QTest::newRow("compose view that deletes old text") << false << true;
}

void tst_KivHostile::resourcesFollowTheDocument()
{
    QFETCH(bool, history);
    QFETCH(bool, deleteOld);
    // Twenty messages, each with a style sheet of its own of 1 MB, under a
    // budget of 4 MB; never more than two messages in the document.
    HostileBrowser browser;
    KivRichTextBase *widget = history ? static_cast<KivRichTextBase *>(&browser) : view;
    KivTextDocument *doc = history ? browser.ownDocument() : view->ownDocument();
    widget->setResourceMemoryBudget(4 << 20);
    if (!deleteOld)
        doc->setMaximumBlockCount(2);
    for (int i = 0; i < 20; ++i) {
        const QString sheet = temp.filePath(QStringLiteral("follow%1.css").arg(i));
        const QColor color = QColor::fromHsv(i * 17, 255, 200);
        QVERIFY(writeStyleSheet(sheet, color));
        appendMessage(doc, styledMessage(sheet, i), deleteOld);
        const QTextBlock last = doc->lastBlock();
        QCOMPARE(last.text(), QStringLiteral("message %1").arg(i));
        QCOMPARE(last.begin().fragment().charFormat().foreground().color().rgb(), color.rgb());
        QVERIFY(doc->blockCount() <= 2);
        QVERIFY(doc->keptResourceBytes() <= doc->resourceBudget());
    }
}

void tst_KivHostile::resourcesStillNamedStay()
{
    // A pinned first message with a background of 1 MB stays while twenty
    // style sheets of 1 MB each come and go under a budget of 3 MB.
    QImage picture(512, 512, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    const QString path = temp.filePath(QStringLiteral("pinned.png"));
    QVERIFY(picture.save(path));
    view->setResourceMemoryBudget(3 << 20);
    KivTextDocument *doc = view->ownDocument();
    view->setHtml(QStringLiteral("<p style=\"background-image:url(%1)\">pinned</p>").arg(path));
    auto texture = [doc] { return doc->begin().begin().fragment().charFormat().background(); };
    QCOMPARE(texture().style(), Qt::TexturePattern);
    const qint64 key = texture().texture().cacheKey();
    recorder->clear();
    for (int i = 0; i < 20; ++i) {
        const QString sheet = temp.filePath(QStringLiteral("pinned%1.css").arg(i));
        const QColor color = QColor::fromHsv(i * 17, 255, 200);
        QVERIFY(writeStyleSheet(sheet, color));
        appendMessage(doc, styledMessage(sheet, i), true, 1);
        QCOMPARE(doc->lastBlock().begin().fragment().charFormat().foreground().color().rgb(), color.rgb());
        view->grab();
        QVERIFY(doc->keptResourceBytes() <= doc->resourceBudget());
    }
    QCOMPARE(doc->begin().text(), QStringLiteral("pinned"));
    QCOMPARE(texture().texture().cacheKey(), key);
    // Still kept, and never read again.
    const QVariant kept = doc->cachedResource(QTextDocument::ImageResource, QUrl(path));
    QCOMPARE(kept.userType(), int(QMetaType::QPixmap));
    QCOMPARE(kept.value<QPixmap>().cacheKey(), key);
    QVERIFY2(!recorder->fileRequests().contains(path), qPrintable(recorder->fileRequests().join(QLatin1Char(' '))));
}

void tst_KivHostile::backgroundsQtHoldsStayCounted()
{
    // Qt keeps every format of a document until it is cleared, a background's
    // picture in the format's brush: gone from the text, it is still memory
    // held, which the budget goes on counting.
    HostileBrowser browser;
    KivTextDocument *doc = browser.ownDocument();
    browser.setResourceMemoryBudget(3 << 20);
    doc->setMaximumBlockCount(2);
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        QImage picture(512, 512, QImage::Format_ARGB32);
        picture.fill(QColor::fromHsv(i * 50, 255, 255));
        paths << temp.filePath(QStringLiteral("held%1.png").arg(i));
        QVERIFY(picture.save(paths.last()));
    }
    auto textured = [doc] {
        return doc->lastBlock().begin().fragment().charFormat().background().style() == Qt::TexturePattern;
    };
    for (int i = 0; i < 6; ++i) {
        appendMessage(doc, QStringLiteral("<p style=\"background-image:url(%1)\">line %2</p>").arg(paths.at(i)).arg(i),
                      false);
        QCOMPARE(textured(), i < 3);
        QCOMPARE(doc->keptResourceBytes(), qint64(qMin(i + 1, 3)) * 512 * 512 * 4);
    }
    QSet<qint64> held;
    for (const QTextFormat &format : doc->allFormats()) {
        if (format.background().style() == Qt::TexturePattern)
            held.insert(format.background().texture().cacheKey());
    }
    QCOMPARE(held.size(), 3);
    // A clear lets go of Qt's formats too, and the budget comes back.
    browser.clear();
    QCOMPARE(doc->keptResourceBytes(), qint64(0));
    appendMessage(doc, QStringLiteral("<p style=\"background-image:url(%1)\">again</p>").arg(paths.last()), false);
    QVERIFY(textured());
}

void tst_KivHostile::oversizedClipboardImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("12000 x 9000 (108 megapixels) over the default limit") << QSize(12000, 9000) << qint64(0)
                                                                           << false;
    QTest::newRow("2000 x 2000 over a limit of 1 megapixel") << QSize(2000, 2000) << qint64(1000000) << false;
    QTest::newRow("2000 x 2000 within the default limit") << QSize(2000, 2000) << qint64(0) << true;
}

void tst_KivHostile::oversizedClipboardImage()
{
    QFETCH(QSize, size);
    QFETCH(qint64, limit);
    QFETCH(bool, inserted);
    KivUntrustedPicturePolicy::setMaxPixels(limit);
    const QDir folder(temp.filePath(QStringLiteral("root/ChatEdit")));
    const int filesBefore = folder.entryList(QDir::Files).size();
    // One bit a pixel: 13 MB for 108 megapixels, which the JPEG writer would
    // turn into 32 bits a pixel before encoding.
    QImage image(size, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    QMimeData mime;
    mime.setImageData(image);

    const qint64 before = startPeakMemory();
    if (before < 0)
        QSKIP("no peak memory figure from /proc on this system");
    view->insertFromMimeData(&mime);
    const qint64 grown = peakMemory() - before;

    QCOMPARE(imageNames(view->document()).size(), inserted ? 1 : 0);
    QCOMPARE(folder.entryList(QDir::Files).size(), filesBefore + (inserted ? 1 : 0));
    if (!inserted)
        QVERIFY2(grown < 50 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
    for (const QString &name : imageNames(view->document()))
        QFile::remove(name);
}

void tst_KivHostile::processImageLimitNeverChanged_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("scaled");

    // The client's limit of 1 MB is below each whole decode: our own limit decides.
    QTest::newRow("a whole 1000 x 1000 PNG") << QByteArray("PNG") << QSize(1000, 1000) << QSize();
    QTest::newRow("a whole 1200 x 900 PNG with alpha") << QByteArray("PNG") << QSize(1200, 900) << QSize();
    QTest::newRow("a whole 800 x 700 BMP") << QByteArray("BMP") << QSize(800, 700) << QSize();
    QTest::newRow("a 16 x 16 PNG") << QByteArray("PNG") << QSize(16, 16) << QSize();
    QTest::newRow("a 2000 x 1500 PNG reduced to 256 x 192") << QByteArray("PNG") << QSize(2000, 1500)
                                                            << QSize(256, 192);
}

void tst_KivHostile::processImageLimitNeverChanged()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QSKIP("Qt 5's reader has no process-wide allocation limit");
#else
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QSize, scaled);

    // Noise, so that the file is long and read on while the pixels are decoded.
    QImage picture(size, QTest::currentDataTag() == QByteArray("a whole 1200 x 900 PNG with alpha")
                             ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = picture.hasAlphaChannel() ? noise.generate() : 0xff000000 | noise.generate();
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    QVERIFY(out.open(QIODevice::WriteOnly) && picture.save(&out, format.constData()));

    const int clientLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    LimitWatchingBuffer in;
    in.setData(bytes);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QImageReader reader(&in);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    QVERIFY(KivUntrustedPicturePolicy::checkedSize(reader).isValid());
    in.limits.clear();
    const QImage decoded = KivUntrustedPicturePolicy::read(reader);
    const int after = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(clientLimit);

    QCOMPARE(decoded.size(), scaled.isValid() ? scaled : size);
    QVERIFY(!in.limits.isEmpty());
    // Never raised while the decode ran, where another thread's decodes
    // would have been let through too, and the client's value kept.
    for (const int seen : qAsConst(in.limits))
        QCOMPARE(seen, 1);
    QCOMPARE(after, 1);
#endif
}

void tst_KivHostile::gifScreenCountsForTheLimit_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QSize>("reported");
    // Qt's reader reports the 1 x 1 frame here; its decoder allocates the whole screen.
    QTest::newRow("a 7681 x 34226 screen around a 1 x 1 frame")
        << 7681 << 34226 << qint64(0) << true << QSize(1, 1);
    QTest::newRow("a 2000 x 2000 screen over a limit of 1 megapixel")
        << 2000 << 2000 << qint64(1000000) << true << QSize(2000, 2000);
    QTest::newRow("a 2000 x 2000 screen within the default limit")
        << 2000 << 2000 << qint64(0) << false << QSize(2000, 2000);
}

void tst_KivHostile::gifScreenCountsForTheLimit()
{
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    QFETCH(qint64, limit);
    QFETCH(bool, refused);
    QFETCH(QSize, reported);
    QByteArray gif = QByteArray::fromHex("474946383961"); // GIF89a
    gif += char(screenWidth & 0xff);
    gif += char(screenWidth >> 8);
    gif += char(screenHeight & 0xff);
    gif += char(screenHeight >> 8);
    gif += QByteArray::fromHex("800000000000ffffff21f90401000000002c00000000010001000002024401003b");
    QBuffer buffer(&gif);
    QCOMPARE(QImageReader(&buffer).size(), reported);
    KivUntrustedPicturePolicy::setMaxPixels(limit);

    QCOMPARE(KivUntrustedPicturePolicy::readData(gif).isNull(), refused);
    view->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("screen.gif")), gif);
    if (refused)
        QCOMPARE(thumbnail(QStringLiteral("screen.gif")), placeholder());
    else
        QCOMPARE(thumbnail(QStringLiteral("screen.gif")).size(), QSize(64, 64));
}

void tst_KivHostile::networkImageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("two slashes") << QStringLiteral("//h/s/a.png");
    QTest::newRow("two backslashes") << QStringLiteral("\\\\h\\s\\a.png");
    QTest::newRow("slash and backslash") << QStringLiteral("/\\h\\s\\a.png");
    QTest::newRow("file URL with a host") << QStringLiteral("file://h/s/a.png");
    QTest::newRow("file URL with an empty host and a share path") << QStringLiteral("file:////h/x");
    QTest::newRow("upper-case file URL") << QStringLiteral("FILE://h/x");
    QTest::newRow("percent-encoded backslashes") << QStringLiteral("%5C%5Ch\\x");
    QTest::newRow("percent-encoded slashes") << QStringLiteral("%2F%2Fh/x");
    QTest::newRow("web address") << QStringLiteral("http://h/a.png");
    QTest::newRow("share URL") << QStringLiteral("smb://h/s/a.png");
}

void tst_KivHostile::networkImageNames()
{
    QFETCH(QString, name);
    KivTextDocument *doc = view->ownDocument();

    QCOMPARE(thumbnail(name), placeholder());
    QTextImageFormat format;
    format.setName(name);
    QCOMPARE(doc->imageHandler()->intrinsicSize(doc, 0, format), QSizeF(16, 16));
    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, name);
    QVERIFY(imageNames(doc).isEmpty());
    QCOMPARE(KivUntrustedPicturePolicy::readFile(name), QImage());
    QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl(name, QUrl::TolerantMode)).isValid());
    // Not even a test for existence: no file name reached Qt's file system.
    QCOMPARE(recorder->fileRequests(), QStringList());
    QCOMPARE(recorder->networkAccesses(), QStringList());

    // An image object of that name, laid out and painted like pasted content.
    cursor.insertImage(format);
    view->grab();
    QCOMPARE(recorder->networkAccesses(), QStringList());
}

void tst_KivHostile::networkResourcesInHtml_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("set in the compose view") << QStringLiteral("set");
    QTest::newRow("set in the browser view") << QStringLiteral("browser");
    QTest::newRow("pasted as the internal type") << QStringLiteral("internal");
    QTest::newRow("pasted as HTML from another program") << QStringLiteral("html");
    QTest::newRow("parsed as a fragment with the document as provider") << QStringLiteral("fragment");
}

void tst_KivHostile::networkResourcesInHtml()
{
    QFETCH(QString, how);
    const QStringList names = {QStringLiteral("//h/s/a.png"), QStringLiteral("\\\\h\\s\\a.png"),
                               QStringLiteral("file://h/s/a.png"), QStringLiteral("file:////h/x"),
                               QStringLiteral("FILE://h/x"), QStringLiteral("%5C%5Ch\\x")};
    QString html = QStringLiteral("<html><head>");
    for (const QString &name : names)
        html += QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(name);
    html += QStringLiteral("<style>@import url(%1);</style></head><body>").arg(names.first());
    for (const QString &name : names) {
        html += QStringLiteral("<p style=\"background-image:url(%1)\">x<img src=\"%1\"><a href=\"%1\">link</a></p>"
                               "<table background=\"%1\"><tr><td background=\"%1\">t</td></tr></table>")
                    .arg(name);
    }
    html += QStringLiteral("</body></html>");

    HostileBrowser browser;
    browser.resize(400, 300);
    if (how == QLatin1String("set")) {
        view->setHtml(html);
    } else if (how == QLatin1String("browser")) {
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.setHtml(html);
        browser.grab();
    } else if (how == QLatin1String("internal")) {
        QMimeData mime;
        mime.setData(InternalType, html.toUtf8());
        view->insertFromMimeData(&mime);
    } else if (how == QLatin1String("html")) {
        QMimeData mime;
        mime.setHtml(html);
        view->insertFromMimeData(&mime);
        QCOMPARE(imageNames(view->document()), QStringList());
    } else {
        QTextDocumentFragment::fromHtml(html, view->ownDocument());
    }
    view->grab();
    QCOMPARE(recorder->networkAccesses(), QStringList());
}

void tst_KivHostile::localResourcesStillLoad()
{
    // The other half of the rule: local files keep Qt's standard behaviour.
    const QString background = temp.filePath(QStringLiteral("background.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(background));
    const QString sheet = temp.filePath(QStringLiteral("sheet.css"));
    QVERIFY(writeFile(sheet, "p { color: #ff0000 }"));

    view->setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                                 "<body><p style=\"background-image:url(%2)\">x</p></body></html>")
                      .arg(QUrl::fromLocalFile(sheet).toString(), QUrl::fromLocalFile(background).toString()));
    const QTextCharFormat format = view->document()->begin().begin().fragment().charFormat();
    QCOMPARE(format.foreground().color(), QColor(Qt::red));
    QCOMPARE(format.background().textureImage().pixelColor(0, 0), QColor(Qt::green));
    QVERIFY(recorder->fileRequests().contains(background));
}

void tst_KivHostile::nonRasterContentNotDecoded_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("SVG named .png") << QStringLiteral(".png");
    QTest::newRow("SVG named .jpg") << QStringLiteral(".jpg");
    QTest::newRow("SVG named .svg") << QStringLiteral(".svg");
    QTest::newRow("SVG without suffix") << QString();
}

void tst_KivHostile::nonRasterContentNotDecoded()
{
    QFETCH(QString, suffix);
    QVERIFY2(QImageReader::supportedImageFormats().contains("svg"),
             "the SVG image plugin (package libqt5svg5) is needed for this test to mean anything");
    const QString probe = temp.filePath(QStringLiteral("probe.png"));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(probe));
    const QString path = temp.filePath(QStringLiteral("drawing") + suffix);
    QVERIFY(writeFile(path, QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
                                           "height=\"100\"><image xlink:href=\"%1\" width=\"100\" "
                                           "height=\"100\"/></svg>")
                                .arg(probe)
                                .toUtf8()));
    // Qt itself would decode it and read the file it names.
    QVERIFY(!QImage(path).isNull());
    QVERIFY(recorder->fileRequests().contains(probe));
    recorder->clear();

    QCOMPARE(thumbnail(path), placeholder());
    QTextCursor cursor(view->document());
    view->ownDocument()->insertImageThumb(&cursor, path);
    QVERIFY(imageNames(view->document()).isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    view->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cached.png")), file.readAll());
    QCOMPARE(thumbnail(QStringLiteral("cached.png")), placeholder());
    QVERIFY(!view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).isValid());
    QVERIFY(!recorder->fileRequests().contains(probe));
}

void tst_KivHostile::specialFilesAsImageNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("resourceRefused");
    QTest::newRow("a directory") << QStringLiteral("directory") << false << true;
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false << true;
    QTest::newRow("a symbolic link to a FIFO") << QStringLiteral("fifo-link") << false << true;
    QTest::newRow("/dev/zero") << QStringLiteral("zero") << false << true;
    QTest::newRow("an empty file") << QStringLiteral("empty") << false << true;
    // libjpeg fills what is missing with grey: a picture, partly grey.
    QTest::newRow("a truncated JPEG") << QStringLiteral("truncated") << true << false;
    // Its header is sound, so Qt's own loader keeps the bytes it could not decode.
    QTest::newRow("a PNG with a bad checksum") << QStringLiteral("badcrc") << false << false;
}

void tst_KivHostile::specialFilesAsImageNames()
{
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QFETCH(bool, resourceRefused);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QString path = temp.filePath(kind);
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind.startsWith(QLatin1String("fifo"))) {
        const QString fifo = temp.filePath(QStringLiteral("fifo"));
        QVERIFY(QFileInfo::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        if (kind == QLatin1String("fifo-link"))
            QVERIFY(QFileInfo::exists(path) || QFile::link(fifo, path));
    } else if (kind == QLatin1String("zero")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeFile(path, QByteArray()));
    } else if (kind == QLatin1String("truncated")) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPG"));
        QVERIFY(writeFile(path, jpeg.left(jpeg.size() / 2)));
    } else {
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        png[png.size() - 20] = char(png.at(png.size() - 20) ^ 0x55); // inside the last IDAT, before its CRC
        QVERIFY(writeFile(path, png));
    }

    FifoWatch watch(QFile::encodeName(temp.filePath(QStringLiteral("fifo"))));
    const QImage thumb = thumbnailInserted(path);
    const QVariant resource = view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path));
    view->grab();

    QVERIFY2(!watch.wasOpened(), "the FIFO was opened for reading");
    if (shown) {
        QCOMPARE(thumb.size(), QSize(64, 43));
        QCOMPARE(imageNames(view->document()), QStringList(path));
    } else {
        QCOMPARE(thumb, placeholder());
        QVERIFY(imageNames(view->document()).isEmpty());
    }
    if (resourceRefused)
        QVERIFY(!resource.isValid());
}

void tst_KivHostile::styleSheetsFromSpecialPlaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("applied");
    const struct {
        const char *kind;
        const char *name;
        bool applied;
    } sheets[] = {
        {"pagemap", "/proc/self/pagemap", false},
        {"sys", "a file under /sys", false},
        {"zero", "/dev/zero", false},
        {"fifo", "a FIFO", false},
        {"oversized", "a 2 MB sheet", false},
        {"small", "a 1 KB sheet", true},
    };
    for (const auto &sheet : sheets) {
        for (const char *spelling : {"link", "import"}) {
            for (const char *how : {"set", "internal"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 by %2, %3").arg(QLatin1String(sheet.name),
                                                                            QLatin1String(spelling),
                                                                            QLatin1String(how))))
                    << QString::fromLatin1(sheet.kind) << QString::fromLatin1(spelling) << QString::fromLatin1(how)
                    << sheet.applied;
            }
        }
    }
}

void tst_KivHostile::styleSheetsFromSpecialPlaces()
{
    QFETCH(QString, kind);
    QFETCH(QString, spelling);
    QFETCH(QString, how);
    QFETCH(bool, applied);
    const QByteArray rule = "p { color: #ff0000 }\n";
    QString path;
    if (kind == QLatin1String("pagemap")) {
        path = QStringLiteral("/proc/self/pagemap");
    } else if (kind == QLatin1String("sys")) {
        for (const char *candidate : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                                      "/sys/kernel/uevent_seqnum"}) {
            if (QFileInfo(QLatin1String(candidate)).isFile())
                path = QLatin1String(candidate);
        }
        if (path.isEmpty())
            QSKIP("no readable file under /sys here");
    } else if (kind == QLatin1String("zero")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("fifo")) {
        path = temp.filePath(QStringLiteral("fifo"));
        QVERIFY(QFileInfo::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        path = temp.filePath(kind + QLatin1String(".css"));
        QByteArray sheet = rule;
        if (kind == QLatin1String("oversized"))
            sheet += "/*" + QByteArray(2 * 1024 * 1024, 'x') + "*/\n";
        QVERIFY(writeFile(path, sheet));
    }
    const QString url = QUrl::fromLocalFile(path).toString();
    const QString head = spelling == QLatin1String("link")
        ? QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(url)
        : QStringLiteral("<style>@import url(%1);</style>").arg(url);
    const QString html = QStringLiteral("<html><head>%1</head><body><p>styled</p></body></html>").arg(head);

    FifoWatch watch(QFile::encodeName(temp.filePath(QStringLiteral("fifo"))));
    const qint64 before = startPeakMemory();
    if (how == QLatin1String("set")) {
        view->setHtml(html);
    } else {
        QMimeData mime;
        mime.setData(InternalType, html.toUtf8());
        view->insertFromMimeData(&mime);
    }
    view->grab();
    const qint64 grown = peakMemory() - before;

    QVERIFY2(!watch.wasOpened(), "the FIFO was opened for reading");
    const QTextCharFormat format = view->document()->begin().begin().fragment().charFormat();
    QCOMPARE(format.foreground().color() == QColor(Qt::red), applied);
    QVERIFY(view->ownDocument()->keptResourceBytes() <= KivDocumentResources::MaxTextResourceBytes);
    // Nothing kept, and nothing read when asked again.
    if (!applied)
        QVERIFY(!view->document()->resource(QTextDocument::StyleSheetResource, QUrl(url)).isValid());
    if (before >= 0)
        QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
}

void tst_KivHostile::pastedImageNamesChecked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("kept");
    QTest::newRow("/etc/shadow") << QStringLiteral("shadow") << false;
    QTest::newRow("a private key") << QStringLiteral("key") << false;
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
    QTest::newRow("a missing file") << QStringLiteral("missing") << false;
    QTest::newRow("a network name") << QStringLiteral("network") << false;
    QTest::newRow("a PNG over the pixel limit") << QStringLiteral("huge") << false;
    QTest::newRow("a readable picture is kept") << QStringLiteral("picture") << true;
}

void tst_KivHostile::pastedImageNamesChecked()
{
    QFETCH(QString, kind);
    QFETCH(bool, kept);
    QString name;
    if (kind == QLatin1String("shadow")) {
        name = QStringLiteral("/etc/shadow");
    } else if (kind == QLatin1String("key")) {
        name = temp.filePath(QStringLiteral("id_rsa"));
        QVERIFY(writeFile(name, "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"));
    } else if (kind == QLatin1String("fifo")) {
        name = temp.filePath(QStringLiteral("fifo"));
        QVERIFY(QFileInfo::exists(name) || ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        name = temp.path();
    } else if (kind == QLatin1String("missing")) {
        name = temp.filePath(QStringLiteral("not-there.png"));
    } else if (kind == QLatin1String("network")) {
        name = QStringLiteral("//h/s/a.png");
    } else if (kind == QLatin1String("huge")) {
        name = temp.filePath(QStringLiteral("huge.png"));
        if (!QFileInfo::exists(name))
            QVERIFY(writeFile(name, blackPng(20000, 20000)));
    } else {
        name = temp.filePath(QStringLiteral("pasted-picture.png"));
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(name));
    }

    // An invisible picture in a message of the history, selected with the rest,
    // copied and pasted into the compose view.
    HostileBrowser history;
    history.setHtml(QStringLiteral("<p>hello <img src=\"%1\" width=\"0\" height=\"0\"> there</p>").arg(name.toHtmlEscaped()));
    QCOMPARE(imageNames(history.document()), QStringList(name));
    history.selectAll();
    const std::unique_ptr<QMimeData> copied(history.createMimeDataFromSelection());
    QVERIFY(copied->hasFormat(InternalType));

    FifoWatch watch(QFile::encodeName(temp.filePath(QStringLiteral("fifo"))));
    view->insertFromMimeData(copied.get());
    view->grab();

    QVERIFY2(!watch.wasOpened(), "the FIFO was opened for reading");
    QCOMPARE(imageNames(view->document()), kept ? QStringList(name) : QStringList());
    QVERIFY(view->toPlainText().startsWith(QStringLiteral("hello ")));
    QVERIFY(view->toPlainText().endsWith(QStringLiteral(" there")));
    QCOMPARE(recorder->networkAccesses(), QStringList());
    // One step to undo, as any paste.
    view->document()->undo();
    QCOMPARE(view->toPlainText(), QString());
}

void tst_KivHostile::flippedToFifoAtOpen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a thumbnail is fetched") << QStringLiteral("thumbnail");
    QTest::newRow("a thumbnail is inserted") << QStringLiteral("insertion");
    QTest::newRow("a picture resource is loaded") << QStringLiteral("resource");
    QTest::newRow("a CSS background is loaded") << QStringLiteral("background");
    QTest::newRow("a style sheet is loaded") << QStringLiteral("sheet");
}

void tst_KivHostile::flippedToFifoAtOpen()
{
    QFETCH(QString, how);
    const bool sheet = how == QLatin1String("sheet");
    const QString path = temp.filePath(sheet ? QStringLiteral("flip.css") : QStringLiteral("flip.png"));
    const QString fifo = temp.filePath(QStringLiteral("flip.fifo"));
    QFile::remove(path);
    QFile::remove(fifo);
    if (sheet) {
        QVERIFY(writeFile(path, "p { color: #ff0000 }"));
    } else {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path));
    }
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString url = QUrl::fromLocalFile(path).toString();

    FlipAtOpen::target = QFile::encodeName(path);
    FlipAtOpen::fifo = QFile::encodeName(fifo);
    FlipAtOpen::flipped = false;
    FlipAtOpen::blockingFifoOpen = false;
    FlipAtOpen::watching = true;
    QImage thumb;
    QVariant resource;
    if (how == QLatin1String("thumbnail")) {
        thumb = thumbnail(path);
    } else if (how == QLatin1String("insertion")) {
        QTextCursor cursor(view->document());
        view->ownDocument()->insertImageThumb(&cursor, path);
    } else if (how == QLatin1String("resource")) {
        resource = view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path));
    } else if (how == QLatin1String("background")) {
        view->setHtml(QStringLiteral("<p style=\"background-image:url(%1)\">x</p>").arg(url));
    } else {
        view->setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                                     "<body><p>x</p></body></html>")
                          .arg(url));
    }
    FlipAtOpen::watching = false;

    // The name was a picture (or a sheet) when it was checked, a FIFO when opened.
    QVERIFY(FlipAtOpen::flipped);
    QVERIFY2(!FlipAtOpen::blockingFifoOpen, "the FIFO was opened so that the open would wait for a writer");
    QVERIFY(imageNames(view->document()).isEmpty());
    QVERIFY(!resource.isValid());
    if (how == QLatin1String("thumbnail"))
        QCOMPARE(thumb, placeholder());
    // An empty document has no fragment: its end iterator must not be read.
    const QTextBlock first = view->document()->begin();
    const QTextCharFormat format = first.begin().atEnd() ? first.charFormat() : first.begin().fragment().charFormat();
    QVERIFY(format.background().style() != Qt::TexturePattern);
    QVERIFY(format.foreground().color() != QColor(Qt::red));
    QFile::remove(path);
}

void tst_KivHostile::linkClicks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https is opened") << QStringLiteral("https://example.org/a?b=1") << true;
    QTest::newRow("http is opened") << QStringLiteral("http://example.org/") << true;
    QTest::newRow("mailto is opened") << QStringLiteral("mailto:ann@example.org") << true;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("javascript in capitals") << QStringLiteral("JavaScript:alert(1)") << false;
    QTest::newRow("vbscript") << QStringLiteral("vbscript:msgbox(1)") << false;
    QTest::newRow("data") << QStringLiteral("data:text/html,<script>alert(1)</script>") << false;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("file on another host") << QStringLiteral("file://h/s/a.exe") << false;
    QTest::newRow("share URL") << QStringLiteral("smb://h/s/a.exe") << false;
    QTest::newRow("custom scheme") << QStringLiteral("x-custom:run") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://h/a") << false;
    QTest::newRow("network path, backslashes") << QStringLiteral("\\\\h\\s\\a.exe") << false;
    QTest::newRow("network path, slashes") << QStringLiteral("//h/s/a.exe") << false;
    QTest::newRow("https without a host") << QStringLiteral("https:///a") << false;
}

void tst_KivHostile::linkClicks()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    const QStringList schemes = {QString(), QStringLiteral("http"), QStringLiteral("https"),
                                 QStringLiteral("mailto"), QStringLiteral("javascript"), QStringLiteral("vbscript"),
                                 QStringLiteral("data"), QStringLiteral("file"), QStringLiteral("smb"),
                                 QStringLiteral("x-custom"), QStringLiteral("ftp")};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &urls, "handle");
    urls.opened.clear();

    HostileBrowser browser;
    browser.resize(400, 200);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QTextCursor cursor(browser.document());
    cursor.insertText(QStringLiteral("see "));
    QString address = href;
    QString text = QStringLiteral("this link");
    browser.insertHyperLink(&cursor, address, text);
    const QPoint point = KivTest::pointOnCharacter(&browser, 6);
    QSignalSpy clicked(&browser, &KivRichTextBrowserView::linkClicked);
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), href);
    // The helper opens inside the click: nothing arrives later.
    if (opened)
        QCOMPARE(urls.opened.size(), 1);
    else
        QCOMPARE(urls.opened, QList<QUrl>());
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void tst_KivHostile::loadErrorBoxIsPlainText()
{
    // A library name that would load a picture if the box took it as rich text.
    const QString probe = temp.filePath(QStringLiteral("box-probe.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(probe));
    const std::wstring name = QStringLiteral("<img src=\"%1\"><b>x</b>@Component").arg(probe).toStdWString();

    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool seen = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        format = box->textFormat();
        text = box->text();
        box->grab();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    closer.start(10);
    recorder->clear();
    KivComponentRegistry registry(*Framework::GetObjBase());
    QVERIFY(!registry.GetComponent<void>(name));
    closer.stop();

    QVERIFY(seen);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(text.contains(QStringLiteral("<img src=\"%1\">").arg(probe)));
    QVERIFY(!recorder->fileRequests().contains(probe));
}

void tst_KivHostile::deepHtml_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("keepsTables");
    const struct {
        const char *open;
        int depth;
        const char *name;
    } shapes[] = {
        {"<div>", 100000, "100000 nested div"},
        {"<b>", 100000, "100000 nested b"},
        {"<blockquote>", 20000, "20000 nested blockquote"},
        {"<ul><li>", 20000, "20000 nested lists"},
        {"<table><tr><td>", 1000, "1000 nested tables"},
        {"<table><tr><td>", 30, "30 nested tables"},
        // The same tables as Qt's parser reads them, where a scan for "<table" misses them.
        {"< \"table\"><tr><td>", 30, "30 nested tables named in quotes"},
        {"<tab&#108;e><tr><td>", 30, "30 nested tables named with an entity"},
        {"<ta\"le><table><tr><td>", 30, "30 nested tables after a quote inside a tag name"},
    };
    for (const auto &shape : shapes) {
        for (const char *how : {"internal", "html"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 pasted as %2").arg(QLatin1String(shape.name),
                                                                           QLatin1String(how))))
                << QString::fromLatin1(shape.open) << shape.depth << QString::fromLatin1(how) << false;
        }
    }
    QTest::newRow("4 nested tables keep their tables") << QStringLiteral("<table><tr><td>") << 4
                                                       << QStringLiteral("internal") << true;
}

void tst_KivHostile::deepHtml()
{
    QFETCH(QString, open);
    QFETCH(int, depth);
    QFETCH(QString, how);
    QFETCH(bool, keepsTables);
    const QString html = open.repeated(depth) + QStringLiteral("deep &amp; inside");
    pasteHtml(html, how == QLatin1String("internal"));
    view->grab();
    QVERIFY(view->toPlainText().contains(QStringLiteral("deep & inside")));
    QCOMPARE(!view->document()->rootFrame()->childFrames().isEmpty(), keepsTables);
}

void tst_KivHostile::hugePlainTextPaste()
{
    QString text;
    const QString line = QStringLiteral("A line of a long paste, with some words to wrap in it: %1\n");
    text.reserve(20 * 1024 * 1024 + line.size() + 16);
    for (int i = 0; text.size() < 20 * 1024 * 1024; ++i)
        text += line.arg(i);
    text += QStringLiteral("the end");
    QMimeData mime;
    mime.setText(text);

    view->insertFromMimeData(&mime);
    view->grab();
    QCOMPARE(view->document()->characterCount(), text.size() + 1);
    QVERIFY(view->toPlainText().endsWith(QStringLiteral("the end")));
    QCOMPARE(view->textCursor().position(), text.size());
}

void tst_KivHostile::invalidUtf8InternalType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keepsTail");
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\xbf\x80") << true;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf\xe0\x80\xaf") << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80\xed\xbf\xbf") << true;
    QTest::newRow("truncated four-byte sequence") << QByteArray("\xf0\x9f\x98") << true;
    QTest::newRow("bytes never in UTF-8") << QByteArray("\xfe\xff\xf8\x88\x80\x80\x80") << true;
    QTest::newRow("inside a tag and an attribute") << QByteArray("<b\xff><a href=\"\xc3\x28\">x</a></b>") << true;
    // Qt's HTML parser ends the text at a NUL character.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0", 4) << false;
}

void tst_KivHostile::invalidUtf8InternalType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keepsTail);
    QMimeData mime;
    mime.setData(InternalType, QByteArray("<p>before ") + bytes + QByteArray(" after</p>"));
    view->insertFromMimeData(&mime);
    view->grab();
    const QString text = view->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("before")));
    QCOMPARE(text.endsWith(QStringLiteral("after")), keepsTail);
    QVERIFY(!text.contains(ObjectChar));
}

void tst_KivHostile::nulEndsPastedHtml_data()
{
    QTest::addColumn<bool>("internal");
    QTest::newRow("internal type") << true;
    QTest::newRow("HTML of another application") << false;
}

void tst_KivHostile::nulEndsPastedHtml()
{
    // Qt 5's HTML parser ends the text at a NUL character, Qt 6's reads on:
    // the same bytes paste the same text with either.
    QFETCH(bool, internal);
    const QByteArray html = QByteArray("<p>before a") + QByteArray(1, '\0') + QByteArray("b after</p>");
    QMimeData mime;
    if (internal)
        mime.setData(InternalType, html);
    else
        mime.setHtml(QString::fromUtf8(html));
    view->insertFromMimeData(&mime);
    QCOMPARE(view->toPlainText(), QStringLiteral("before a"));
}

void tst_KivHostile::styleRemovalLeavesNoAttribute_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("a removal joins a new attribute") << QStringLiteral("<p stystyle=\"a\"le=\"b\">x</p>")
                                                     << QStringLiteral("<p >x</p>");
    QTest::newRow("three levels") << QStringLiteral("<p ststystyle=\"a\"le=\"b\"yle=\"c\">x</p>")
                                  << QStringLiteral("<p >x</p>");
    QTest::newRow("single-quoted values stay") << QStringLiteral("<p style='a'>x</p>")
                                               << QStringLiteral("<p style='a'>x</p>");
}

void tst_KivHostile::styleRemovalLeavesNoAttribute()
{
    QFETCH(QString, html);
    QFETCH(QString, cleaned);
    view->removeHtmlStyleAttributes(html);
    QCOMPARE(html, cleaned);
}

void tst_KivHostile::manyImagePastes()
{
    constexpr int Pastes = 200;
    const QString folder = temp.filePath(QStringLiteral("root/ChatEdit"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Links planted beside the pictures: to a file of someone else's and to nowhere.
    const QString target = temp.filePath(QStringLiteral("not-yours.txt"));
    QVERIFY(writeFile(target, "keep me"));
    QVERIFY(QFile::link(target, folder + QLatin1String("/aaaaaa.jpg")));
    QVERIFY(QFile::link(temp.filePath(QStringLiteral("nowhere")), folder + QLatin1String("/bbbbbb.jpg")));

    QVector<QColor> colors;
    for (int i = 0; i < Pastes; ++i) {
        const QColor color = QColor::fromHsv(i * 359 / Pastes, 255, 80 + (i % 3) * 80);
        colors << color;
        QImage image(16 + i % 7, 12 + i % 5, QImage::Format_RGB32);
        image.fill(color);
        QGuiApplication::clipboard()->setImage(image);
        view->paste();
    }

    const QStringList names = imageNames(view->document());
    QCOMPARE(names.size(), Pastes);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), Pastes);
    for (int i = 0; i < Pastes; ++i) {
        const QString &name = names.at(i);
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY(name.endsWith(QLatin1String(".jpg")));
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &st), 0);
        QVERIFY2(S_ISREG(st.st_mode) && st.st_nlink == 1, qPrintable(name));
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // Complete, and still the picture of its own paste.
        const QImage written(name);
        QCOMPARE(written.size(), QSize(16 + i % 7, 12 + i % 5));
        const QColor pixel = written.pixelColor(written.width() / 2, written.height() / 2);
        QVERIFY2(qAbs(pixel.red() - colors.at(i).red()) < 24 && qAbs(pixel.green() - colors.at(i).green()) < 24
                     && qAbs(pixel.blue() - colors.at(i).blue()) < 24,
                 qPrintable(name));
    }
    struct stat folderStat;
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &folderStat), 0);
    QCOMPARE(folderStat.st_mode & 0777, mode_t(0700));
    QCOMPARE(QFileInfo(folder + QLatin1String("/aaaaaa.jpg")).symLinkTarget(), target);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(temp.filePath(QStringLiteral("nowhere"))));
    // The pictures and the two links, nothing else.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), Pastes + 2);
    view->clear();
    QDir(folder).removeRecursively();
}

void tst_KivHostile::privateFolderChecks_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the root is shared without the sticky bit") << QStringLiteral("shared") << false;
    QTest::newRow("ChatEdit is a symbolic link to a folder of ours") << QStringLiteral("link") << false;
    QTest::newRow("ChatEdit is open to others to read") << QStringLiteral("0755") << false;
    QTest::newRow("the root is shared with the sticky bit") << QStringLiteral("sticky") << true;
    QTest::newRow("the root and ChatEdit are ours alone") << QStringLiteral("private") << true;
}

void tst_KivHostile::privateFolderChecks()
{
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.filePath(QStringLiteral("root"));
    const QString folder = root + QLatin1String("/ChatEdit");
    const QString ours = scratch.filePath(QStringLiteral("ours"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(ours));
    auto mode = [](const QString &path, mode_t bits) { return ::chmod(QFile::encodeName(path).constData(), bits) == 0; };
    QVERIFY(mode(ours, 0700));
    if (setup == QLatin1String("link")) {
        QVERIFY(mode(root, 0700));
        QVERIFY(QFile::link(ours, folder));
    } else {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(mode(folder, setup == QLatin1String("0755") ? 0755 : 0700));
        const mode_t rootMode = setup == QLatin1String("shared") ? 0777 : setup == QLatin1String("sticky") ? 01777 : 0700;
        QVERIFY(mode(root, rootMode));
    }
    const QByteArray saved = qgetenv("KIV_TEMP_DIR");
    qputenv("KIV_TEMP_DIR", QFile::encodeName(root));

    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QMimeData mime;
    mime.setImageData(image);
    view->insertFromMimeData(&mime);
    qputenv("KIV_TEMP_DIR", saved);

    const QStringList names = imageNames(view->document());
    QCOMPARE(names.size(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(QFileInfo(names.first()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // Nothing written through the link, nor into a folder that was refused.
    QCOMPARE(QDir(ours).entryList(QDir::Files).size(), 0);
    if (!accepted && setup != QLatin1String("link"))
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);
    mode(root, 0700);
}

QTEST_MAIN(tst_KivHostile)
#include "tst_kivhostile.moc"
