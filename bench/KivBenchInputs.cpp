// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivBenchInputs.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace KivBench {

namespace {

// Makes the synthetic pictures, messages and HTML the benchmarks work on, with helpers to lay out
// a view, measure memory, hover and clean up late. Pictures come from a seeded generator, are
// written to one temporary folder and are then passed around as paths; a file is made on the first
// request and reused afterwards. Messages are computed from their index alone, so the HTML route
// and the cursor route get equal content. Cleanup callbacks gather in a shared list until
// releaseAll() runs them.
QTemporaryDir &tempDir()
{
    // Created on the first call; its destructor removes the folder and the files in it at process
    // exit.
    static QTemporaryDir dir;
    return dir;
}

// Small, fast and the same on every machine.
class Random
{
public:
    // The generator is a xorshift, which can never leave a zero state; the added 1 gives seed 0
    // the state 1.
    explicit Random(quint32 seed)
        : state(seed * 2654435761u + 1)
    {
    }
    quint32 next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Both ends are included: range(-20, 20) adds a remainder of 0 to 40 to -20. high must be at
    // least low, or the modulus is wrong.
    int range(int low, int high) { return low + int(next() % quint32(high - low + 1)); }

private:
    quint32 state;
};

// The channels of a pixel share a base and differ by up to 20 each way, so the field varies more
// in light than in hue. Amplitude 90 gives bases of 38 to 218 and channels of 18 to 238; clamping
// starts to matter at amplitude 108.
QImage noiseField(const QSize &size, Random &random, int amplitude)
{
    QImage field(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(field.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int base = random.range(128 - amplitude, 128 + amplitude);
            line[x] = qRgb(qBound(0, base + random.range(-20, 20), 255), qBound(0, base + random.range(-20, 20), 255),
                           qBound(0, base + random.range(-20, 20), 255));
        }
    }
    return field;
}

// Returns 0 when the file cannot be opened or no line starts with the key, so a caller cannot tell
// these cases from a real zero.
qint64 statusKiB(const char *key)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    qint64 value = 0;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        // The key includes its colon, so the number follows directly; atoll() skips the blanks and
        // stops at the unit, and "VmRSS:   2048 kB" yields 2048.
        if (std::strncmp(line, key, keyLength) == 0) {
            value = std::atoll(line + keyLength);
            break;
        }
    }
    std::fclose(status);
    return value;
}

} // namespace

QString tempPath(const QString &fileName)
{
    return tempDir().filePath(fileName);
}

QImage photoLikeImage(const QSize &size, quint32 seed)
{
    Random random(seed);
    // Colour fields of two sizes, enlarged smoothly: the gradients of sky, skin and walls.
    QImage picture = noiseField(QSize(16, 12), random, 90)
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The detail field scales with the picture: 4000 x 3000 uses 100 x 75 cells, 64 x 48 just 2 x
    // 1. A size that rounds to zero here would leave no detail to enlarge.
    const QImage detail = noiseField(size / 40, random, 40).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    {
        // The inner scope ends the painter before the noise loop writes to the same image through
        // scanLine().
        QPainter painter(&picture);
        painter.setOpacity(0.45);
        painter.drawImage(0, 0, detail);
        // Hard edges: objects in the scene.
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 40; ++i) {
            painter.setOpacity(0.3 + 0.5 * (random.next() % 100) / 100.0);
            painter.setPen(QPen(QColor::fromRgb(random.next() | 0xff000000u), size.width() / 800.0));
            painter.setBrush(QColor::fromRgb(random.next() | 0xff000000u));
            // Sides are at most a quarter of the picture, so the ranges for the corner below stay
            // valid and the shape lies fully inside. At a width of 4000, w runs from 133 to 1000.
            const int w = random.range(size.width() / 30, size.width() / 4);
            const int h = random.range(size.height() / 30, size.height() / 4);
            const QRect box(random.range(0, size.width() - w), random.range(0, size.height() - h), w, h);
            if (i % 2)
                painter.drawEllipse(box);
            else
                painter.drawRoundedRect(box, w / 10.0, h / 10.0);
        }
    }
    // Sensor noise, a few levels per channel.
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // One draw serves all three channels, three bits each; a value of 0 to 7 less 3 shifts
            // a channel by -3 to +4.
            const quint32 n = random.next();
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + int(n & 7) - 3, 255), qBound(0, qGreen(p) + int((n >> 3) & 7) - 3, 255),
                           qBound(0, qBlue(p) + int((n >> 6) & 7) - 3, 255));
        }
    }
    return picture;
}

QString photoFile(const QString &kind)
{
    static QHash<QString, QString> files;
    const auto found = files.constFind(kind);
    if (found != files.cend())
        return *found;

    // Rendered once and shared by the kinds, so the files differ in encoding and not in content.
    static const QImage photo = photoLikeImage(QSize(4000, 3000), 7);
    const bool png = kind == QLatin1String("png");
    const QString path = tempPath(QStringLiteral("photo_%1.%2").arg(kind, png ? QStringLiteral("png") : QStringLiteral("jpg")));
    QImageWriter writer(path, png ? "png" : "jpeg");
    if (kind == QLatin1String("jpeg_q75"))
        writer.setQuality(75);
    else if (kind == QLatin1String("jpeg_q90"))
        writer.setQuality(90);
    else if (kind == QLatin1String("jpeg_progressive")) {
        writer.setQuality(90);
        writer.setProgressiveScanWrite(true);
    }
    if (!writer.write(photo))
        qFatal("cannot write %s", qPrintable(path));
    // Reached only after a successful write, since qFatal() ends the process; a cached path
    // therefore names a file that was written.
    files.insert(kind, path);
    return path;
}

QString smallPictureFile(int index, const QSize &size)
{
    // The file itself is the cache: index and size are both in the name, as in small_0_64x48.jpg,
    // so different requests do not collide.
    const QString path = tempPath(QStringLiteral("small_%1_%2x%3.jpg").arg(index).arg(size.width()).arg(size.height()));
    if (!QFile::exists(path))
        photoLikeImage(size, quint32(index + 100)).save(path, "jpeg", 85);
    return path;
}

// The index must not be negative, as it selects array elements by remainder. Stepping by 3 through
// 16 words never repeats one within ten; message 0 begins "the to please and".
Message message(int index)
{
    static const char *const senders[] = {"Alice", "Bob", "Carol", "Dave"};
    static const char *const words[] = {"the", "meeting", "moved", "to", "Thursday", "afternoon", "please", "bring",
                                        "slides", "and", "numbers", "for", "review", "thanks", "see", "you"};
    Message m;
    m.sender = QString::fromLatin1(senders[index % 4]) + QLatin1String(": ");
    QStringList text;
    for (int i = 0; i < 10; ++i)
        text << QString::fromLatin1(words[(index * 7 + i * 3) % 16]);
    m.text = text.join(QLatin1Char(' ')) + QLatin1Char(' ');
    m.href = QStringLiteral("https://example.com/item/%1").arg(index);
    m.linkText = QStringLiteral("example.com/item/%1").arg(index);
    // Messages 9, 19, 29 and so on share one picture file, since the index passed is 0.
    if (index % 10 == 9)
        m.picture = smallPictureFile(0, QSize(64, 48));
    return m;
}

QString messageHtml(const Message &m)
{
    // The four-argument arg() fills the placeholders in one pass, so a "%1" inside the message
    // text is not replaced.
    QString html = QStringLiteral("<p><b>%1</b>%2<a href=\"%3\">%4</a>")
                       .arg(m.sender.toHtmlEscaped(), m.text.toHtmlEscaped(), m.href, m.linkText.toHtmlEscaped());
    if (!m.picture.isEmpty())
        html += QStringLiteral(" <img src=\"%1\">").arg(m.picture);
    return html + QLatin1String("</p>");
}

void insertStockLink(QTextCursor &cursor, const Message &m)
{
    // Restored after the insertion, so that text typed at the cursor next does not continue the
    // link.
    const QTextCharFormat saved = cursor.charFormat();
    QTextCharFormat link = saved;
    link.setAnchor(true);
    link.setAnchorHref(m.href);
    link.setForeground(QColor(0, 0, 255));
    link.setFontUnderline(true);
    cursor.insertText(m.linkText, link);
    cursor.setCharFormat(saved);
}

void appendMessage(QTextCursor &cursor, const Message &m, bool firstBlock,
                   const std::function<void(QTextCursor &, const Message &)> &insertLink,
                   const std::function<void(QTextCursor &, const QString &)> &insertPicture)
{
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // A new document already has one empty block; inserting another for the first message would
    // leave a blank line on top.
    if (!firstBlock)
        cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(m.sender, bold);
    cursor.insertText(m.text, plain);
    // insertStockLink() derives the link from the cursor's current format, so that must be plain
    // before the call.
    cursor.setCharFormat(plain);
    insertLink(cursor, m);
    if (!m.picture.isEmpty()) {
        cursor.insertText(QStringLiteral(" "), plain);
        insertPicture(cursor, m.picture);
    }
}

QString historyHtml(int first, int count)
{
    QString html;
    html.reserve(count * 160);
    for (int i = first; i < first + count; ++i)
        html += messageHtml(message(i));
    return html;
}

void settle(QWidget *widget, QTextEdit *edit)
{
    // Events run first so that the view has its final size when the layout is completed, and again
    // before maximum() is read, so that the scroll range is up to date.
    widget->show();
    QApplication::processEvents();
    // documentSize() finishes a lazy layout; the scroll bars follow from it.
    edit->document()->documentLayout()->documentSize();
    QApplication::processEvents();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    QApplication::processEvents();
}

double peakRssGrowthMiB(const std::function<void()> &work)
{
    // Writing 5 resets the high-water mark to the present resident size.
    if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    const qint64 before = statusKiB("VmRSS:");
    work();
    // Compares the peak with the resident size before the work: 102400 KiB before and 153600 KiB
    // at the peak give 50 MiB. A peak below the start counts as 0.
    const qint64 peak = statusKiB("VmHWM:");
    return double(qMax<qint64>(0, peak - before)) / 1024.0;
}

namespace {
std::vector<std::function<void()>> &releases()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void releaseAfterRun(const std::function<void()> &release)
{
    releases().push_back(release);
}

void releaseAll()
{
    // Runs in order of registration. A callback must not register another, because growing the
    // vector would invalidate this loop; clearing it afterwards makes a second call do nothing.
    for (const auto &release : releases())
        release();
    releases().clear();
}

void hoverLastLines(benchmark::State &state, QWidget *viewport)
{
    std::vector<QPoint> points;
    // x runs from 10 to 565 and y cycles through 8, 22 and 36 pixels above the bottom edge, so the
    // viewport must be wider than 565 for all points to fall inside.
    for (int i = 0; i < 16; ++i)
        points.emplace_back(10 + 37 * i, viewport->height() - 8 - 14 * (i % 3));
    std::size_t next = 0;
    for (auto _ : state) {
        const QPoint pt = points[next++ % points.size()];
        QMouseEvent move(QEvent::MouseMove, pt, viewport->mapToGlobal(pt), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent() returns after the event has been handled, so the work is counted in this
        // iteration.
        QApplication::sendEvent(viewport, &move);
    }
}

} // namespace KivBench
