// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// B8-B12: a chat history as the client guide builds one (bold sender, time, a
// sentence, a link in every 5th message, a hosted picture card in every 10th),
// beside a stock QTextBrowser that append()s the same messages as HTML, the card
// as an image: build, repaint, scroll and paint, copy, hover. B13: a thumbnail
// through the public insertion, laid out and painted, against the reduced decode
// alone. B14: a paste of ten photographs against their JPEG encode alone.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/KivJpegDecodeCounter.h"
#include "KivBenchInputs.h"
#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"

using namespace KivBench;

namespace {

// Times a chat history in the project's view against a stock browser, and picture insertion
// against bare decoding or encoding. Both history sides are built from the same chatLine() data:
// appendOurs() inserts it through a cursor, chatLineHtml() turns it into markup for append(). The
// repaint, scroll, copy and hover cases share one cached History, rebuilt when length or side
// changes, so the order of registration decides how often that happens. Names given at
// registration are what the reporter later uses to pair the sides.
const QSize ViewSize(800, 600);
// Used for the picture file, the label and the reported control size alike, so the card takes the
// same space as the image on the stock side.
const QSize CardSize(160, 120);

// A picture card as a client makes one: a label showing the picture.
class CardControl : public KivOleControlInterface
{
public:
    explicit CardControl(const QPixmap &picture)
        : label(new QLabel)
    {
        label->setPixmap(picture);
        label->resize(CardSize);
    }
    QWidget *widget() override { return label; }
    QSizeF controlSize(qreal, qreal) override { return QSizeF(CardSize); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *) override {}

private:
    // Not freed by this class; after insertion the label belongs to the view, as the History
    // destructor relies on.
    QLabel *label;
};

struct ChatLine
{
    QString sender;
    QString time;
    QString sentence;
    QString href; // every 5th
    bool card = false; // every 10th
};

// Depends on the index alone, so both sides get identical lines. The clock advances a minute per
// message from 08:00 and wraps after twelve hours: message 125 reads 10:05 and message 720 is
// 08:00 again.
ChatLine chatLine(int i)
{
    static const char *const senders[] = {"Ann", "Ben", "Chloe", "Dev"};
    static const char *const words[] = {"we", "could", "move", "the", "review", "to", "Thursday", "if", "the",
                                        "numbers", "are", "ready", "by", "then", "otherwise", "Friday"};
    ChatLine line;
    line.sender = QString::fromLatin1(senders[i % 4]);
    line.time = QStringLiteral("%1:%2").arg(8 + (i / 60) % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
    QStringList text;
    for (int w = 0; w < 12; ++w)
        text << QString::fromLatin1(words[(i * 5 + w * 3) % 16]);
    line.sentence = text.join(QLatin1Char(' '));
    if (i % 5 == 4)
        line.href = QStringLiteral("https://example.org/notes/%1").arg(i);
    // An index ending in 9 also leaves 4 when divided by 5, so every card line carries a link as
    // well.
    line.card = i % 10 == 9;
    return line;
}

// Index 1 keeps this file apart from the one message() uses, which has index 0.
QString cardFile()
{
    return smallPictureFile(1, CardSize);
}

QString chatLineHtml(const ChatLine &line)
{
    // No paragraph margins: the same lines on screen as the cursor-built blocks.
    QString html = QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px\"><b>%1</b> <span style=\"color:#8a9099\">%2</span> %3")
                       .arg(line.sender, line.time, line.sentence.toHtmlEscaped());
    // The address is also the visible text, matching appendOurs(), which passes it for both.
    if (!line.href.isEmpty())
        html += QStringLiteral(" <a href=\"%1\">%1</a>").arg(line.href);
    if (line.card)
        html += QStringLiteral(" <img src=\"%1\">").arg(cardFile());
    return html + QLatin1String("</p>");
}

struct History
{
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child widget, so it dangles once the window is reset.
    QTextEdit *edit = nullptr;
    std::vector<std::unique_ptr<CardControl>> cards;
    // Written out because members are destroyed in reverse order, which would otherwise free the
    // cards before the window.
    ~History()
    {
        // The view holds the cards' widgets; the cards outlive it.
        window.reset();
        cards.clear();
    }
};

// The client guide's append path, one message at a time.
void appendOurs(KivRichTextBrowserView *view, const ChatLine &line, History *history, const QPixmap &picture)
{
    // Has to be read before anything is inserted, since new text moves the end of the document
    // away from the visible part.
    const bool atBottom = view->verticalScrollInBottom(8);
    QTextCursor cursor = view->beginAppend();
    // An empty document already offers a block for the first message.
    if (!view->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat grey;
    grey.setForeground(QColor(0x8a, 0x90, 0x99));
    cursor.insertText(line.sender, bold);
    // The explicit default format stops the bold of the sender from running on into the blank.
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    cursor.insertText(line.time, grey);
    cursor.insertText(QStringLiteral(" ") + line.sentence, QTextCharFormat());
    if (!line.href.isEmpty()) {
        cursor.insertText(QStringLiteral(" "), QTextCharFormat());
        view->appendHyperLink(&cursor, line.href, line.href);
    }
    if (line.card) {
        cursor.insertText(QStringLiteral(" "), QTextCharFormat());
        // The history keeps ownership and the view gets a bare pointer. Growing the vector moves
        // the unique_ptrs and not the controls, so pointers handed out earlier stay valid.
        history->cards.push_back(std::make_unique<CardControl>(picture));
        view->appendOleControl(&cursor, history->cards.back().get());
    }
    view->endAppend(&cursor);
    // Follows the new message only if the end was in view before, so a view scrolled up keeps its
    // place.
    if (atBottom)
        view->setVerticalScrollInBottom();
}

// Shows the window before the first append, so messages arrive in a visible view, as in a running
// client. The result is fully laid out and scrolled to the end by settle(), and that work is part
// of what B8 times.
std::unique_ptr<History> buildHistory(int messages, bool ours)
{
    auto history = std::make_unique<History>();
    history->window = std::make_unique<QWidget>();
    history->window->resize(ViewSize + QSize(100, 100));
    if (ours)
        history->edit = new KivRichTextBrowserView(history->window.get());
    else
        history->edit = new QTextBrowser(history->window.get());
    history->edit->setGeometry(QRect(QPoint(0, 0), ViewSize));
    // A history is not undone; both sides keep no undo stack.
    history->edit->document()->setUndoRedoEnabled(false);
    history->window->show();
    QApplication::processEvents();
    // Loaded once outside the loop and shared by the cards, so the build does not decode the file
    // again for each of them.
    const QPixmap picture(cardFile());
    for (int i = 0; i < messages; ++i) {
        if (ours)
            appendOurs(static_cast<KivRichTextBrowserView *>(history->edit), chatLine(i), history.get(), picture);
        else
            history->edit->append(chatLineHtml(chatLine(i)));
    }
    settle(history->window.get(), history->edit);
    return history;
}

// One history per size and side, kept while the cases that use it run.
History &history(int messages, bool ours)
{
    static std::unique_ptr<History> current;
    static QString currentKey;
    // The static initialiser registers the release exactly once, on the first call; the comma
    // expression only supplies a value. The widgets must go while the application exists, which is
    // too early for the destructor of a static.
    static const bool released = (releaseAfterRun([] { current.reset(); }), true);
    Q_UNUSED(released)
    const QString key = QStringLiteral("%1/%2").arg(messages).arg(ours);
    if (!current || key != currentKey) {
        // Frees the old history before building the next, so that two large documents are never
        // held together.
        current.reset();
        current = buildHistory(messages, ours);
        currentKey = key;
    }
    return *current;
}

void B8_build(benchmark::State &state, int messages, bool ours)
{
    for (auto _ : state) {
        std::unique_ptr<History> built = buildHistory(messages, ours);
        state.PauseTiming();
        // Tearing down a large document takes time too, so it happens while the clock is stopped.
        built.reset();
        state.ResumeTiming();
    }
}

void B9_repaint(benchmark::State &state, int messages, bool ours)
{
    // Fetched before the loop, which keeps a build that may be needed here out of the measured
    // time.
    QTextEdit *edit = history(messages, ours).edit;
    // repaint() paints at once, whereas update() would only queue a paint event for later.
    for (auto _ : state)
        edit->viewport()->repaint();
}

void B10_scrollPaint(benchmark::State &state, int messages, bool ours)
{
    QTextEdit *edit = history(messages, ours).edit;
    QScrollBar *bar = edit->verticalScrollBar();
    for (auto _ : state) {
        // One iteration covers two jumps and two paints, at the top and at the bottom, and leaves
        // the view at the end.
        bar->setValue(0);
        edit->viewport()->repaint();
        bar->setValue(bar->maximum());
        edit->viewport()->repaint();
    }
}

void B11_copy(benchmark::State &state, int messages, bool ours)
{
    QTextEdit *edit = history(messages, ours).edit;
    // Restoring this cursor drops the selection, so each iteration selects everything anew;
    // emptying the clipboard likewise releases the previous copy outside the measured time.
    const QTextCursor before = edit->textCursor();
    for (auto _ : state) {
        edit->selectAll();
        edit->copy();
        state.PauseTiming();
        QGuiApplication::clipboard()->clear();
        edit->setTextCursor(before);
        state.ResumeTiming();
    }
}

void B12_hover(benchmark::State &state, int messages, bool ours)
{
    QTextEdit *edit = history(messages, ours).edit;
    QWidget *viewport = edit->viewport();
    KivBench::hoverLastLines(state, viewport);
}

// Makes the protected paste handler callable, so B14 can hand over its data without going through
// the clipboard.
class OpenEditView : public KivRichTextEditView
{
public:
    using KivRichTextEditView::insertFromMimeData;
};

void B13_thumbnail_ours(benchmark::State &state)
{
    const QString path = photoFile(QStringLiteral("jpeg_q75"));
    OpenEditView view;
    view.resize(300, 200);
    QImage target(view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // An empty document and cache: the picture inserted for the first time.
        state.PauseTiming();
        view.clear();
        state.ResumeTiming();
        // A fresh copy for each pass keeps path unchanged, whatever the call does to its argument.
        QString name = path;
        view.insertImageThumb(name);
        // Asking for the size completes the layout within the timed part; render() then paints
        // into the image, which works although the view is never shown.
        view.document()->documentLayout()->documentSize();
        view.viewport()->render(&target);
    }
}

void B13_thumbnail_floor(benchmark::State &state)
{
    const QString path = photoFile(QStringLiteral("jpeg_q75"));
    const QSize full = QImageReader(path).size();
    // An eighth of each side: 4000 x 3000 becomes 500 x 375. It has to be set before read(), so
    // that the reader can scale while decoding.
    const QSize reduced = full / 8;
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setScaledSize(reduced);
        benchmark::DoNotOptimize(reader.read());
    }
}

// Made on the first call and kept until exit, so both B14 cases encode the same pictures. At four
// bytes per pixel each takes 48 MB, about 480 MB for the ten.
std::vector<QImage> &tenPhotos()
{
    static std::vector<QImage> photos;
    if (photos.empty()) {
        for (int i = 0; i < 10; ++i)
            photos.push_back(photoLikeImage(QSize(4000, 3000), quint32(100 + i)));
    }
    return photos;
}

void B14_paste10_ours(benchmark::State &state)
{
    QTemporaryDir temp;
    // Set for this case only and removed at the end. The folder is declared before the view and
    // therefore outlives it.
    qputenv("KIV_TEMP_DIR", temp.path().toUtf8());
    // Fetched ahead of the loop, because the first call renders all ten photographs.
    const std::vector<QImage> &photos = tenPhotos();
    OpenEditView view;
    view.resize(400, 300);
    view.show();
    int decodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The pasted content of an earlier pass is removed, and the events this causes are
        // handled, before the clock resumes.
        view.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        // The counter is global and keeps running, so the difference gives the decodes of this
        // pass; the last pass is the one reported.
        const int before = KivJpeg::decodeCount();
        for (const QImage &photo : photos) {
            QMimeData data;
            data.setImageData(photo);
            view.insertFromMimeData(&data);
        }
        view.document()->documentLayout()->documentSize();
        view.viewport()->repaint();
        decodes = KivJpeg::decodeCount() - before;
    }
    state.counters["decodes_per_picture"] = double(decodes) / double(photos.size());
    qunsetenv("KIV_TEMP_DIR");
}

void B14_paste10_encode(benchmark::State &state)
{
    QTemporaryDir temp;
    const std::vector<QImage> &photos = tenPhotos();
    for (auto _ : state) {
        for (const QImage &photo : photos) {
            // The X characters are replaced to give a unique name, and the file is deleted at the
            // end of each pass through the loop.
            QTemporaryFile file(temp.filePath(QStringLiteral("XXXXXX.jpg")));
            file.open();
            QImageWriter writer(&file, QByteArrayLiteral("JPG"));
            writer.write(photo);
            // Pushes buffered bytes out to the file, so that the write counts towards the time.
            file.flush();
        }
    }
    // Encoding alone decodes nothing. The reporter skips a counter whose baseline is zero, so no
    // ratio is printed for it.
    state.counters["decodes_per_picture"] = 0;
}

} // namespace

void registerChatBenchmarks()
{
    const int lengths[] = {1000, 10000, 50000};
    // The four cases that use history() are registered together for each length and side, so a
    // full run in this order builds six histories and not twenty-four.
    for (const int n : lengths) {
        // Gives names such as "B9_repaint_50k_ours", from which the reporter reads the length
        // before the "k" and the side after the last underscore.
        const std::string k = std::to_string(n / 1000) + "k_";
        for (const bool ours : {true, false}) {
            const std::string side = ours ? "ours" : "stock";
            benchmark::RegisterBenchmark(("B9_repaint_" + k + side).c_str(), B9_repaint, n, ours)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("B10_scrollpaint_" + k + side).c_str(), B10_scrollPaint, n, ours)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            // The iteration count is fixed, as a copy of the whole history is slow: three passes,
            // or one at 50000 messages.
            benchmark::RegisterBenchmark(("B11_copy_" + k + side).c_str(), B11_copy, n, ours)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(n >= 50000 ? 1 : 3);
            benchmark::RegisterBenchmark(("B12_hover_" + k + side).c_str(), B12_hover, n, ours)
                ->Unit(benchmark::kMicrosecond)->UseRealTime();
        }
    }
    // B8 builds its own histories and does not use the cached one, so it gains nothing from being
    // grouped with the cases above.
    for (const int n : lengths) {
        const std::string k = std::to_string(n / 1000) + "k_";
        for (const bool ours : {true, false}) {
            auto *b = benchmark::RegisterBenchmark(("B8_build_" + k + (ours ? "ours" : "stock")).c_str(), B8_build, n, ours)
                          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
            // The stock build of 50k messages takes minutes: measured once.
            if (n >= 50000)
                b->Repetitions(1);
        }
    }
    // "floor" here and "encode" below are the baseline sides; the part before them must match that
    // of the "ours" case to be paired.
    benchmark::RegisterBenchmark("B13_thumbnail_ours", B13_thumbnail_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B13_thumbnail_floor", B13_thumbnail_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B14_paste10_ours", B14_paste10_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("B14_paste10_encode", B14_paste10_encode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
